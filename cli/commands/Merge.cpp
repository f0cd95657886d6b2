// merge: one new mod made of several, field by field. Each file starts from the base's and takes
// every mod's changes in order; where mods change a field to different values the merge writes
// nothing unless the user chose (--prefer, --resolve). Only OUT is written, a new or empty
// folder, and only with the files that differ from the base.
#include <filesystem>

#include "cli/Command.h"
#include "cli/FileAccess.h"
#include "exchange/ByteReader.h"
#include "exchange/Layers.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

namespace fs = std::filesystem;

// The folder a path names, as far as it exists, to tell whether two paths are one folder or one
// lies inside the other.
std::optional<fs::path> whereIs(const std::string& utf8) {
    const std::optional<fs::path> path = pathFromUtf8(utf8);
    if (!path) return std::nullopt;
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(*path, error), error);
    if (error) return std::nullopt;
    return canonical;
}

bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (o->empty()) break;  // a trailing separator
        else if (i == inner.end() || *i != *o) return false;
    return true;
}

// Creates a new file of exactly these bytes, as import creates a data file: refuses a path at
// which anything stands, flushes, and removes what it could not finish.
FileResult createWholeFile(FileOps& files, const std::string& path, std::span<const std::uint8_t> bytes) {
    std::unique_ptr<OpenFile> file;
    if (FileOpResult opened = files.open(path, FileOps::Access::CreateNew, file); !opened)
        return FileResult::failure("Cannot create " + inQuotes(path) + ": " + opened.reason + ".");
    FileOpResult done = RecordFile::writeAll(*file, 0, bytes);
    if (done) done = file->flush();
    if (FileOpResult closed = file->close(); done && !closed) done = closed;
    if (done) return FileResult::success();
    std::string message = "Cannot create " + inQuotes(path) + ": " + done.reason + ".";
    if (const FileOpResult removed = files.remove(path); !removed)
        message += " The unfinished file could not be removed: " + removed.reason + ".";
    return FileResult::failure(message);
}

class Merge : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* merge = program.add_subcommand(
            "merge", "Merge mods field by field over the base into a new mod folder, OUT.");
        merge->add_option("BASE", base_, "the base game's folder")->required();
        merge->add_option("MOD", mods_, "the mods' folders, in the order the game loads them")->required();
        merge->add_option("--into", into_, "the new mod's folder: one that does not exist yet, or an empty one")
            ->required();
        merge->add_option("--prefer", prefer_, "where mods change a field to different values, take the first or "
                                               "the last mod's change")
            ->transform(CLI::IsMember({"first", "last"}));
        merge->add_option("--resolve", resolve_,
                          "a CSV table of File, Field and Value (layers --csv --conflicts with its Value column "
                          "filled in) that chooses the value of each field in conflict; it stands over --prefer");
        return *merge;
    }

    int run(Streams io) override {
        if (const std::optional<std::string> refused = refuseInto()) {
            report(io, *refused);
            return nothingWritten(io, kBadInput);
        }
        const exchange::LayerSet set = exchange::readLayers(base_, mods_, io.files);
        Faults faults(io);
        for (const std::string& fault : set.faults) faults.add(fault, kFileFailed);
        if (faults.status() != kSuccess) return faults.nothingWritten();

        exchange::MergeChoices choices;
        choices.prefer = prefer_ == "first"  ? exchange::MergeChoices::Prefer::First
                         : prefer_ == "last" ? exchange::MergeChoices::Prefer::Last
                                             : exchange::MergeChoices::Prefer::None;
        if (!resolve_.empty()) {
            exchange::ByteReader source(resolve_, io.files);
            std::vector<std::string> bad;
            exchange::readChoices(source, documentName(resolve_), choices, bad);
            for (const std::string& fault : bad) faults.add(fault, source.failure().empty() ? kBadInput : kFileFailed);
            if (faults.status() != kSuccess) return faults.nothingWritten();
        }
        exchange::MergeResult merged = exchange::mergeLayers(set, choices);
        for (const std::string& fault : merged.faults) faults.add(fault, kBadInput);
        if (faults.status() != kSuccess) return faults.nothingWritten();
        if (!merged.conflicts.empty()) {
            for (const auto& [name, part] : merged.conflicts)
                faults.add("Conflict: " + inQuotes(name) + ", " + part + ": mods change it to different values.",
                           kConflicts);
            return faults.nothingWritten();
        }
        return finish(io, write(merged, io));
    }

private:
    // Why OUT cannot take the merge: something other than a folder stands there, a folder that is
    // not empty, or one that is the base or a mod or lies inside one.
    std::optional<std::string> refuseInto() const {
        const std::string cannot = "Cannot merge into " + inQuotes(into_) + ": ";
        const std::optional<fs::path> out = whereIs(into_);
        if (!out) return cannot + "it names no folder.";
        std::error_code error;
        const fs::file_status status = fs::symlink_status(*pathFromUtf8(into_), error);
        if (status.type() != fs::file_type::not_found) {
            if (!fs::is_directory(status) && !fs::is_symlink(status)) return cannot + "it is no folder.";
            if (!fs::is_empty(*pathFromUtf8(into_), error) || error)
                return cannot + (error ? error.message() + "." : "it is not empty; give a new or an empty folder.");
        }
        for (const std::string& layer : [&] {
                 std::vector<std::string> all{base_};
                 all.insert(all.end(), mods_.begin(), mods_.end());
                 return all;
             }()) {
            const std::optional<fs::path> folder = whereIs(layer);
            if (folder && (within(*out, *folder) || within(*folder, *out)))
                return cannot + "it is " + inQuotes(layer) + " or lies inside it or around it.";
        }
        return std::nullopt;
    }

    int write(const exchange::MergeResult& merged, Streams io) const {
        std::size_t written = 0;
        const auto stop = [&](const std::string& message) {
            report(io, message);
            report(io, written == 0 ? std::string("Nothing was written.")
                                    : std::to_string(written) + (written == 1 ? " file was" : " files were") +
                                          " written into " + inQuotes(into_) + " before it.");
            return kFileFailed;
        };
        for (const exchange::MergedFile& file : merged.files) {
            const std::string path = pathInFolder(into_, file.name);
            std::error_code error;
            if (const std::optional<fs::path> at = pathFromUtf8(path))
                fs::create_directories(at->parent_path(), error);
            if (error) return stop("Cannot create the folder of " + inQuotes(path) + ": " + error.message() + ".");
            if (FileResult created = createWholeFile(io.files, path, file.bytes); !created)
                return stop(created.message);
            ++written;
        }
        io.out << std::to_string(written) << (written == 1 ? " file" : " files") << " written into "
               << inQuotes(into_) << ".\n";
        return kSuccess;
    }

    std::string base_, into_, prefer_, resolve_;
    std::vector<std::string> mods_;
};

}  // namespace

std::unique_ptr<Command> mergeCommand() { return std::make_unique<Merge>(); }

}  // namespace tavo::cli
