// merge: one new mod made of several, field by field. Each file starts from the base's and takes
// every mod's changes in order; where mods change a field to different values the merge writes
// nothing unless the user chose (--prefer, --resolve). Only OUT is written, a new or empty
// folder, and only with the files that differ from the base.
#include "cli/Command.h"
#include "exchange/ByteReader.h"
#include "exchange/Layers.h"
#include "record/Notation.h"

namespace tavo::cli {
namespace {

// Checks everything it can before the first byte is written: the target folder, the layers, the
// table of choices, then the merge itself, which is built in memory. Each stage collects its
// faults and ends the run if there are any, so a later stage works only on input that passed the
// earlier ones. Only exchange::writeMerge touches the target folder, and a failure there can leave
// some files behind, which the messages then count.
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
        // The target folder is checked against the base as well as the mods, and before the layers
        // are read, so that a bad --into is refused early.
        std::vector<std::string> layers{base_};
        layers.insert(layers.end(), mods_.begin(), mods_.end());
        if (const std::optional<std::string> refused = exchange::refuseMergeFolder(into_, layers)) {
            report(io, *refused);
            return nothingWritten(io, kBadInput);
        }
        const exchange::LayerSet set = exchange::readLayers(base_, mods_, io.files);
        Faults faults(io);
        for (const std::string& fault : set.faults) faults.add(fault, kFileFailed);
        // Unlike the layers command, which lists what it could read, a merge stops at any read
        // fault: a result built without an unread file could lack a mod's changes.
        if (faults.status() != kSuccess) return faults.nothingWritten();

        exchange::MergeChoices choices;
        // Without --prefer the string is empty and the choice is None; IsMember in define lets no
        // word but first and last through.
        choices.prefer = prefer_ == "first"  ? exchange::MergeChoices::Prefer::First
                         : prefer_ == "last" ? exchange::MergeChoices::Prefer::Last
                                             : exchange::MergeChoices::Prefer::None;
        if (!resolve_.empty()) {
            exchange::ByteReader source(resolve_, io.files);
            std::vector<std::string> bad;
            exchange::readChoices(source, exchange::documentName(resolve_), choices, bad);
            // The same list holds faults of content and of reading, so the source is asked, after
            // readChoices has used it, whether it failed: that gives kFileFailed instead of
            // kBadInput.
            for (const std::string& fault : bad) faults.add(fault, source.failure().empty() ? kBadInput : kFileFailed);
            if (faults.status() != kSuccess) return faults.nothingWritten();
        }
        exchange::MergeResult merged = exchange::mergeLayers(set, choices);
        for (const std::string& fault : merged.faults) faults.add(fault, kBadInput);
        if (faults.status() != kSuccess) return faults.nothingWritten();
        // Conflicts are looked at only once the merge has no faults. Any that the choices left
        // open stop the run with a status of their own, so a caller can tell them from bad input.
        if (!merged.conflicts.empty()) {
            for (const auto& [name, part] : merged.conflicts)
                faults.add("Conflict: " + inQuotes(name) + ", " + part + ": mods change it to different values.",
                           kConflicts);
            return faults.nothingWritten();
        }
        const exchange::MergeWritten written = exchange::writeMerge(io.files, into_, merged.files);
        const std::string count = std::to_string(written.files) + (written.files == 1 ? " file" : " files");
        // If writing fails after 3 files, the failure is reported and then that 3 files were
        // written before it; those files stay in the folder. With 0 files the usual
        // nothing-written ending is used instead.
        if (!written.failure.empty()) {
            report(io, written.failure);
            if (written.files == 0) return nothingWritten(io, kFileFailed);
            report(io, count + (written.files == 1 ? " was" : " were") + " written into " + inQuotes(into_) +
                           " before it.");
            return kFileFailed;
        }
        io.out << count << " written into " << inQuotes(into_) << ".\n";
        return finish(io, kSuccess);
    }

private:
    std::string base_, into_, prefer_, resolve_;
    std::vector<std::string> mods_;
};

}  // namespace

std::unique_ptr<Command> mergeCommand() { return std::make_unique<Merge>(); }

}  // namespace tavo::cli
