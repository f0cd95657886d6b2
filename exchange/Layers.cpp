/*
 * Compares a base folder of record files with the folders of several mods laid over it, and merges
 * the mods into a new folder. Files are matched across folders by case-folded name and read whole,
 * then compared part by part, a part being one field or the rest of the file behind the record.
 * Layer 0 is the base and the mods follow in the order given, an index that the names, bytes and
 * folders share. The merge itself works in memory and gathers its conflicts and faults; writing is
 * a separate step, for which the target folder should first have passed refuseMergeFolder.
 */
#include "exchange/Layers.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "exchange/ByteReader.h"
#include "exchange/Csv.h"
#include "exchange/FieldValues.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/RecordFile.h"
#include "record/RecordImage.h"
#include "record/Utf8.h"

namespace tavo::exchange {
namespace {

// Folds ASCII letters alone, whatever the locale. The bytes of other UTF-8 characters pass
// unchanged, so a folded name is still valid UTF-8.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The order of the table's file names: letter case aside first, then byte by byte.
bool nameBefore(const std::string& a, const std::string& b) {
    // Compared as unsigned, so that the bytes of characters beyond ASCII sort after the ASCII ones
    // on every platform.
    const auto foldedLess = [](char x, char y) {
        return static_cast<unsigned char>(folded(x)) < static_cast<unsigned char>(folded(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), foldedLess)) return true;
    // Reached when a does not come first by folded letters. If b does not either, the two fold
    // alike and plain byte order decides: Map comes before map. Different names thus never tie,
    // which keeps the sorted order the same from run to run.
    return !std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), foldedLess) && a < b;
}

// The threads that read the layers' files, at most, and the files that make another one worth
// its start.
constexpr std::size_t kMaxThreads = 4;
// With 1024 files two threads read, the calling one included; below 1024 it reads alone.
constexpr std::size_t kFilesPerThread = 512;

// A bound on a data file read whole: far beyond any the game has.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

std::string cannotRead(const std::string& path, const std::string& reason) {
    return "Cannot read " + inQuotes(path) + ": " + reason + ".";
}

// FNV-1a over the bytes: a short mark that tells two rests of a file apart in a table.
std::string checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    // The highest byte goes first, so that the hexadecimal reads as the number would be written,
    // on any machine.
    const std::uint8_t be[8] = {static_cast<std::uint8_t>(h >> 56), static_cast<std::uint8_t>(h >> 48),
                                static_cast<std::uint8_t>(h >> 40), static_cast<std::uint8_t>(h >> 32),
                                static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                                static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h)};
    return toHex(be);
}

// Copies the record at the front of a file and leaves out the rest. The bytes must hold at least a
// whole record, which readWholeFile makes sure of.
RecordImage recordOf(const FileBytes& bytes, const RecordKind& kind) {
    RecordImage image(*kind.layout);
    image.replaceBytes(std::span(bytes).first(image.size()));
    return image;
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::ranges::equal(a, b);
}

}  // namespace

// Makes the key under which files of different folders, and the rows of a choices table, are
// matched.
std::string foldedName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = folded(c);
    return out;
}

// Walks the folder and its subfolders with a stack of its own instead of recursion. Names are
// relative to the folder and joined with /, and files whose name stands for no record kind are
// passed over. A top folder that cannot be read is a failure if no name was found in it; other
// folders that cannot be read become faults, and the walk goes on with the rest.
LayerListing listLayer(const std::string& folder) {
    namespace fs = std::filesystem;
    LayerListing out;
    const std::optional<fs::path> root = pathFromUtf8(folder);
    if (!root) {
        out.failure = "Cannot read the folder " + inQuotes(folder) + ": it names no folder.";
        return out;
    }
    std::vector<std::pair<fs::path, std::string>> pending{{*root, std::string()}};
    while (!pending.empty()) {
        // The entry is moved out before pop_back destroys it.
        const auto [path, prefix] = std::move(pending.back());
        pending.pop_back();
        const std::string shown = prefix.empty() ? folder : pathInFolder(folder, prefix);
        std::error_code error;
        fs::directory_iterator it(path, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const std::optional<std::string> leaf = utf8FromPath(it->path().filename());
            if (!leaf) continue;
            std::string name = prefix.empty() ? *leaf : prefix + "/" + *leaf;
            // A separate error for each entry: one that cannot be examined does not end the loop
            // over its folder. It counts as no folder, so its name may still be listed, and
            // reading it later tells what is wrong.
            std::error_code e;
            if (it->is_directory(e)) {
                // Linked folders are not entered, since a link to a folder above would make the
                // walk go round without end.
                if (!it->is_symlink(e)) pending.emplace_back(it->path(), std::move(name));
            } else if (kindNamedBy(*leaf)) {
                out.names.push_back(std::move(name));
            }
        }
        if (error) {
            const std::string why = "Cannot read the folder " + inQuotes(shown) + ": " + error.message() + ".";
            if (prefix.empty() && out.names.empty()) {
                out.failure = why;
                return out;
            }
            out.faults.push_back(why);
        }
    }
    return out;
}

// Reads a file under a shared lock, and gives nothing, with a sentence in why, unless it is a
// regular file that holds at least one whole record and at most kMaxFileBytes. Later code counts
// on that lower bound when it cuts fields and the rest out of the bytes.
std::optional<FileBytes> readWholeFile(FileOps& files, const std::string& path, const RecordKind& kind,
                                       std::string& why) {
    std::unique_ptr<OpenFile> file;
    if (FileOpResult opened = files.open(path, FileOps::Access::Read, file); !opened) {
        why = cannotRead(path, opened.reason);
        return std::nullopt;
    }
    FileStatus status;
    if (FileOpResult described = file->status(status); !described || status.type != FileType::Regular) {
        why = cannotRead(path, !described ? described.reason : "it is no regular file");
        return std::nullopt;
    }
    if (FileOpResult locked = file->lock(Lock::Shared, files.lockWait); !locked) {
        why = cannotRead(path, locked.reason);
        return std::nullopt;
    }
    // Room for one byte more than the status tells, so that a file read to its end in one call
    // needs no second one to learn that it ends there.
    const std::size_t size = static_cast<std::size_t>(std::min(status.size, kMaxFileBytes));
    // For a file of 1000 bytes and a smaller record the buffer has 1001. The size told by the
    // status is capped first, so a huge file does not ask for as much memory.
    FileBytes bytes(std::max(size, kind.layout->size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // A full buffer beyond the bound proves the file too large, so reading stops and the
            // test after the loop refuses it. Since only a buffer within the bound is doubled, it
            // never grows past twice kMaxFileBytes.
            if (bytes.size() > kMaxFileBytes) break;
            bytes.resize(bytes.size() * 2);  // the file grew since its status was taken
        }
        const FileOpResult got = file->readAt(have, std::span(bytes).subspan(have));
        if (!got) {
            why = cannotRead(path, got.reason);
            return std::nullopt;
        }
        have += got.count;
        // A call may return fewer bytes than asked for, so the loop goes on until the told size is
        // reached with room to spare, or until a call returns nothing.
        if (got.count == 0 || (have == status.size && have < bytes.size())) break;
    }
    if (FileOpResult closed = file->close(); !closed) {
        why = cannotRead(path, closed.reason);
        return std::nullopt;
    }
    if (have > kMaxFileBytes) {
        why = cannotRead(path, "it is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return std::nullopt;
    }
    if (have < kind.layout->size) {
        why = cannotRead(path, "it holds " + std::to_string(have) + " bytes, fewer than the " +
                                   std::to_string(kind.layout->size) + " of a " + std::string(kind.title) +
                                   " record");
        return std::nullopt;
    }
    // Cuts off the spare room; without this the unused zeros would count as part of the rest of
    // the file.
    bytes.resize(have);
    return bytes;
}

std::string_view statusName(LayerStatus status) {
    switch (status) {
    case LayerStatus::Unchanged: return "unchanged";
    case LayerStatus::Changed: return "changed";
    case LayerStatus::SameChange: return "same change";
    case LayerStatus::Conflict: return "conflict";
    case LayerStatus::New: return "new";
    case LayerStatus::Copy: return "copy";
    }
    return "unchanged";
}

std::string partName(LayerPart part) { return part ? part->name : std::string(kRestOfFile); }

// The last mod that has the file, or 0 if none does. The test runs before the decrement, so with
// three layers the loop looks at 2, then 1, and never at the base.
std::size_t LayerFile::winner() const {
    for (std::size_t layer = bytes.size(); layer-- > 1;)
        if (has(layer)) return layer;
    return 0;
}

// A null part means all that follows the record, which is empty when the file ends with it. A
// layer without the file gives an empty span too, so callers that must tell the two apart ask
// has() first.
std::span<const std::uint8_t> LayerFile::partBytes(std::size_t layer, LayerPart part) const {
    if (!has(layer)) return {};
    const std::span<const std::uint8_t> all = *bytes[layer];
    return part ? all.subspan(part->ref.offset(), part->ref.width()) : all.subspan(kind->layout->size);
}

// The base never changes anything. In a new file each part counts as changed by each mod that has
// the file, as there is nothing to compare with.
bool LayerFile::changes(std::size_t layer, LayerPart part) const {
    return layer > 0 && has(layer) && (isNew() || !sameBytes(partBytes(layer, part), partBytes(0, part)));
}

// The layers come in ascending order; mergeLayers relies on it when it takes the front as the
// first mod and the back as the last.
std::vector<std::size_t> LayerFile::changers(LayerPart part) const {
    std::vector<std::size_t> out;
    for (std::size_t layer = 1; layer < bytes.size(); ++layer)
        if (changes(layer, part)) out.push_back(layer);
    return out;
}

// Suppose the base holds 10. Mods with 12 and 10 make it Changed, as the second does not count; 12
// and 12 make it SameChange; 12 and 15 make it Conflict. In a new file the mods either agree,
// which is New, or conflict.
LayerStatus LayerFile::status(LayerPart part) const {
    // As changers() tells them, without making the list: this runs for every part of every file.
    std::size_t first = 0, count = 0;
    bool agree = true;
    for (std::size_t layer = 1; layer < bytes.size(); ++layer) {
        if (!changes(layer, part)) continue;
        // Comparing with the first changer is enough: if all equal it, they equal one another.
        if (count++ == 0)
            first = layer;
        else if (!sameBytes(partBytes(layer, part), partBytes(first, part)))
            agree = false;
    }
    if (count == 0) return LayerStatus::Unchanged;
    if (!agree) return LayerStatus::Conflict;
    if (isNew()) return LayerStatus::New;
    return count == 1 ? LayerStatus::Changed : LayerStatus::SameChange;
}

// The value as plain text, without the quotes that shown() adds. For a field it is the form that
// Assignment::make reads back; for the rest of a file it is a size and a checksum, which
// mergeLayers compares with the user's choice.
std::optional<std::string> LayerFile::cell(std::size_t layer, LayerPart part) const {
    if (!has(layer)) return std::nullopt;
    const std::span<const std::uint8_t> value = partBytes(layer, part);
    if (!part) return std::to_string(value.size()) + (value.size() == 1 ? " byte " : " bytes ") + checksum(value);
    switch (part->ref.valueKind()) {
    case ValueKind::Opaque: return toHex(value);
    case ValueKind::Byte: return std::to_string(value[0]);
    case ValueKind::Text: break;
    }
    return toText(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

std::optional<std::string> LayerFile::shown(std::size_t layer, LayerPart part) const {
    std::optional<std::string> value = cell(layer, part);
    if (value && part && part->ref.valueKind() == ValueKind::Text) value = '"' + *value + '"';
    return value;
}

// The pointers lead into the kind's own list of fields, so that list must outlive them. The null
// at the end stands for the rest of the file.
std::vector<LayerPart> LayerFile::parts() const {
    std::vector<LayerPart> out;
    for (const ValueField& field : kind->fields) out.push_back(&field);
    out.push_back(nullptr);
    return out;
}

// Lists all folders, matches their files by folded name, sorts them and then reads them. What goes
// wrong is gathered in faults, and the remaining files are still returned.
LayerSet readLayers(const std::string& base, const std::vector<std::string>& mods, FileOps& files) {
    LayerSet out;
    out.folders.push_back(base);
    out.folders.insert(out.folders.end(), mods.begin(), mods.end());
    const std::size_t layers = out.folders.size();

    // The files of the mods by folded name, in the order of their names; then the base's
    // counterparts, from a listing of the base (no file of it is opened that no mod has).
    std::vector<LayerListing> listings;
    // Each folder gets a listing, even one that failed, so that the index of a listing stays the
    // number of its layer.
    for (const std::string& folder : out.folders) {
        listings.push_back(listLayer(folder));
        LayerListing& listing = listings.back();
        if (!listing.failure.empty()) out.faults.push_back(listing.failure);
        out.faults.insert(out.faults.end(), listing.faults.begin(), listing.faults.end());
    }
    // Maps a folded name to an index and not to a pointer, because found moves its elements as it
    // grows. The sort below makes these indexes stale, so the map must not be used after it.
    std::unordered_map<std::string, std::size_t> byKey;
    std::vector<LayerFile> found;
    // Two names of one folder that fold alike: the game finds one of them; the first in the
    // table's order stands.
    const auto take = [](std::string& spelling, const std::string& name) {
        if (spelling.empty() || nameBefore(name, spelling)) spelling = name;
    };
    for (std::size_t layer = 1; layer < layers; ++layer) {
        for (const std::string& name : listings[layer].names) {
            std::string key = foldedName(name);
            auto [at, added] = byKey.try_emplace(key, found.size());
            if (added) {
                LayerFile file;
                file.key = std::move(key);
                file.kind = kindNamedBy(name);
                // One entry for each layer from the start; an empty name marks a layer that does
                // not have the file.
                file.names.resize(layers);
                file.bytes.resize(layers);
                found.push_back(std::move(file));
            }
            take(found[at->second].names[layer], name);
        }
    }
    std::string key;  // one buffer for the folded names of the base, most of which no mod has
    for (const std::string& name : listings[0].names) {
        key.assign(name);
        for (char& c : key) c = folded(c);
        // A base file that no mod has is dropped here, as nothing can change it.
        if (const auto at = byKey.find(key); at != byKey.end()) take(found[at->second].names[0], name);
    }
    // The first spelling there is: the base's if it has the file, otherwise that of the earliest
    // mod. Each file has at least one, as it was found through a mod.
    for (LayerFile& file : found)
        file.name = *std::ranges::find_if(file.names, [](const std::string& n) { return !n.empty(); });
    std::sort(found.begin(), found.end(),
              [](const LayerFile& a, const LayerFile& b) { return nameBefore(a.name, b.name); });

    // The files are read on a few threads at once, each taking the next file not yet taken:
    // most of the time goes to the system's calls, which run side by side.
    std::vector<std::vector<std::string>> faults(found.size());
    std::atomic<std::size_t> next{0};
    const auto readSome = [&] {
        // The atomic counter gives each index to exactly one thread, which alone writes that
        // file's bytes and its list of faults, so neither needs a lock. The FileOps object,
        // however, is shared, and must bear calls from several threads at once.
        for (std::size_t f; (f = next++) < found.size();) {
            LayerFile& file = found[f];
            for (std::size_t layer = 0; layer < layers; ++layer) {
                if (file.names[layer].empty()) continue;
                std::string why;
                file.bytes[layer] =
                    readWholeFile(files, pathInFolder(out.folders[layer], file.names[layer]), *file.kind, why);
                if (!file.bytes[layer]) faults[f].push_back(std::move(why));
            }
        }
    };
    // Helpers besides the calling thread, hence the - 1: 2048 files on a machine with eight cores
    // give 4 - 1 = 3. A concurrency of 0, which means unknown, counts as 1.
    const std::size_t helpers = found.size() < kFilesPerThread ? 0
                                : std::min<std::size_t>({kMaxThreads, found.size() / kFilesPerThread,
                                                         std::max(1u, std::thread::hardware_concurrency())}) - 1;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(readSome);
    readSome();
    // The results may be looked at only after all threads have ended.
    for (std::thread& thread : threads) thread.join();

    // A file that failed in any layer is left out entirely: with one layer missing, a changed file
    // could pass for a new one, or a mod's change go unseen. Going through the files in order also
    // keeps the faults in that order, whichever thread met them.
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (faults[f].empty())
            out.files.push_back(std::move(found[f]));
        else
            out.faults.insert(out.faults.end(), faults[f].begin(), faults[f].end());
    }
    return out;
}

// Lists what the mods do, file by file. The flag in a row tells a row for the whole file from one
// for its rest, since both carry a null part.
std::vector<LayerRow> changedRows(const LayerSet& layers) {
    std::vector<LayerRow> rows;
    for (std::size_t f = 0; f < layers.files.size(); ++f) {
        const LayerFile& file = layers.files[f];
        // A new file is one row, and a row for each part that its mods hold differently.
        if (file.isNew()) rows.push_back({f, nullptr, true, LayerStatus::New});
        for (std::size_t layer = 1; layer < file.bytes.size(); ++layer) {
            // One Copy row stands for the file, however many mods hold a copy.
            if (!file.isCopy(layer)) continue;
            rows.push_back({f, nullptr, true, LayerStatus::Copy});
            break;
        }
        for (const LayerPart part : file.parts()) {
            const LayerStatus status = file.status(part);
            // For a new file New is skipped because its own row covers it, so the only parts
            // listed are those in conflict.
            if (status != LayerStatus::Unchanged && status != LayerStatus::New) rows.push_back({f, part, false, status});
        }
    }
    return rows;
}

// Reads the user's decisions from a table with a header row. The columns may stand in any order
// among others. A faulty row is reported and passed over, while a table without the three columns
// is given up. Choices read before a failure stay in choices.
void readChoices(ByteReader& source, const std::string& table, MergeChoices& choices,
                 std::vector<std::string>& faults) {
    CsvReader reader(source, CsvLimits{1'000'000, 64});
    CsvRow row;
    std::string why;
    const auto fault = [&](std::size_t number, const std::string& sentence) {
        faults.push_back(table + ", row " + std::to_string(number) + ": " + sentence);
    };
    if (!reader.next(row, why)) {
        faults.push_back(table + ": " + (why.empty() ? "the table is empty." : why));
        return;
    }
    std::optional<std::size_t> file, field, value;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        for (auto [name, column] : {std::pair{"File", &file}, std::pair{"Field", &field}, std::pair{"Value", &value}})
            if (row.cells[c] == name && !*column) *column = c;
    }
    if (!file || !field || !value) {
        fault(row.number, "the header must name the columns File, Field and Value.");
        return;
    }
    std::map<std::pair<std::string, std::string>, std::size_t> rowOf;
    while (reader.next(row, why)) {
        // A row may be shorter than the header; the cells it lacks become empty, so the three
        // lookups stay in range. The row is never shortened.
        row.cells.resize(std::max({row.cells.size(), *file + 1, *field + 1, *value + 1}));
        // An empty value means no decision yet. It is skipped before the test for repeated rows,
        // so it cannot block a later row with a real choice.
        if (row.cells[*value].empty()) continue;
        std::string name = row.cells[*file];
        if (name.starts_with("./")) name.erase(0, 2);  // as tables write a name that looks like a formula
        // The key must be built as mergeLayers builds it, a folded file name and an exact part
        // name, or the choice will not be found.
        auto key = std::pair{foldedName(name), row.cells[*field]};
        // The first choice for a part stands, and the fault names the row it came from.
        if (const auto [at, added] = rowOf.try_emplace(key, row.number); !added) {
            fault(row.number, inQuotes(name) + ", " + key.second + " is chosen already in row " +
                                  std::to_string(at->second) + ".");
            continue;
        }
        choices.values[std::move(key)] = row.cells[*value];
    }
    // The loop also ends when a row cannot be read; a sentence in why tells that from the end of
    // the table.
    if (!why.empty()) faults.push_back(table + ": " + why);
    if (!source.failure().empty()) faults.push_back(source.failure());
}

// Starts each file from the base and replaces the parts that mods change. An unresolved conflict
// or a choice that cannot be used leaves the part at its starting value, yet the file may still be
// in the result, so look at conflicts and faults before writing it.
MergeResult mergeLayers(const LayerSet& layers, const MergeChoices& choices) {
    MergeResult out;
    std::map<std::pair<std::string, std::string>, bool> used;
    // Each choice starts as unused and is marked when a conflict consults it, even if its value is
    // then refused, so that one mistake is not reported twice.
    for (const auto& [where, value] : choices.values) used[where] = false;
    for (const LayerFile& file : layers.files) {
        std::size_t start = 0;  // the base, or for a new file the first mod that has it
        while (!file.has(start)) ++start;
        FileBytes merged = *file.bytes[start];
        RecordImage record = recordOf(merged, *file.kind);
        // The rest is kept apart from the record because a mod's rest may have another length,
        // while the record's size is fixed.
        FileBytes rest(merged.begin() + static_cast<std::ptrdiff_t>(record.size()), merged.end());
        for (const LayerPart part : file.parts()) {
            const std::vector<std::size_t> changed = file.changers(part);
            if (changed.empty()) continue;
            // The layer whose part the merge takes: the one change there is, or the user's choice.
            std::optional<std::size_t> from;
            // When all changers agree, any of them would do; the front is taken. A choice made for
            // such a part is not consulted and is reported at the end.
            if (file.status(part) != LayerStatus::Conflict) {
                from = changed.front();
            } else {
                const auto key = std::pair{file.key, partName(part)};
                if (const auto chosen = choices.values.find(key); chosen != choices.values.end()) {
                    used[key] = true;
                    if (part) {
                        std::string why;
                        // For a field the user may give any value that it can hold, not just one
                        // that a mod has, so the choice is parsed and written directly.
                        if (const auto assignment = Assignment::make(part->ref, chosen->second, why)) {
                            assignment->applyTo(record);
                            continue;
                        }
                        out.faults.push_back(inQuotes(file.name) + ", " + why);
                        continue;
                    }
                    // The rest of a file cannot be typed in, so the choice must equal the size and
                    // checksum that cell() gives for one of the mods changing it.
                    for (const std::size_t layer : changed)
                        if (file.cell(layer, part) == chosen->second) from = layer;
                    if (!from) {
                        out.faults.push_back(inQuotes(file.name) + ", " + partName(part) + ": " + inQuotes(chosen->second) +
                                             " is the rest of the file in no mod that changes it.");
                        continue;
                    }
                } else if (choices.prefer == MergeChoices::Prefer::First) {
                    from = changed.front();
                } else if (choices.prefer == MergeChoices::Prefer::Last) {
                    from = changed.back();
                } else {
                    out.conflicts.emplace_back(file.name, partName(part));
                    continue;
                }
            }
            const std::span<const std::uint8_t> value = file.partBytes(*from, part);
            if (part)
                record.writeFieldBytes(part->ref, value);
            else
                rest.assign(value.begin(), value.end());
        }
        merged.assign(record.bytes().begin(), record.bytes().end());
        merged.insert(merged.end(), rest.begin(), rest.end());
        // A file that ends up the same as the base's is left out, so the merged folder holds just
        // what differs from the base, and new files.
        if (file.isNew() || merged != *file.bytes[0]) out.files.push_back({file.name, std::move(merged)});
    }
    for (const auto& [where, taken] : used)
        if (!taken)
            out.faults.push_back(inQuotes(where.first) + ", " + where.second +
                                 ": the mods change it to no different values, so there is nothing to choose.");
    return out;
}

namespace {

namespace fs = std::filesystem;

// Where a path leads, as far as it exists, to tell whether two paths are one folder or one lies
// inside the other.
std::optional<fs::path> whereIs(const std::string& utf8) {
    const std::optional<fs::path> path = pathFromUtf8(utf8);
    if (!path) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(*path, error);
    if (error) return std::nullopt;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    return canonical;
}

// Compares whole path elements, so /mods/ab does not lie within /mods/a, though its text starts
// alike. Equal paths count as within. A trailing slash gives an empty last element, at which the
// loop stops.
bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end() && !o->empty(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

FileOpResult createWholeFile(FileOps& files, const std::string& path, std::span<const std::uint8_t> bytes) {
    std::unique_ptr<OpenFile> file;
    // CreateNew refuses a file that is already there, and a refusal returns at once. So the
    // removal below can only hit the file made here.
    if (FileOpResult opened = files.open(path, FileOps::Access::CreateNew, file); !opened) return opened;
    FileOpResult done = RecordFile::writeAll(*file, 0, bytes);
    if (done) done = file->flush();
    // Closed even after a failed write, and before the removal, as some systems do not remove an
    // open file. An error of closing counts only if nothing failed earlier, so the first reason is
    // the one told.
    if (FileOpResult closed = file->close(); done && !closed) done = closed;
    if (done) return done;
    // The failure stays the result even if the removal succeeds; a failed removal just adds its
    // reason.
    if (const FileOpResult removed = files.remove(path); !removed)
        done.reason += ". The unfinished file could not be removed: " + removed.reason;
    return done;
}

}  // namespace

// Gives the sentence that refuses the folder, or nothing when it may be used. A folder that does
// not exist yet is accepted.
std::optional<std::string> refuseMergeFolder(const std::string& into, const std::vector<std::string>& layers) {
    const std::string cannot = "Cannot merge into " + inQuotes(into) + ": ";
    const std::optional<fs::path> path = pathFromUtf8(into);
    const std::optional<fs::path> out = whereIs(into);
    if (!path || !out) return cannot + "it names no folder.";
    std::error_code error;
    const fs::file_status status = fs::status(*path, error);
    // A path that cannot be examined for another reason than being absent also enters here, and is
    // refused as no folder.
    if (status.type() != fs::file_type::not_found) {
        if (!fs::is_directory(status)) return cannot + "it is no folder.";
        const bool empty = fs::is_empty(*path, error);
        if (error) return cannot + error.message() + ".";
        if (!empty) return cannot + "it is not empty; give a new or an empty folder.";
    }
    for (const std::string& layer : layers) {
        const std::optional<fs::path> folder = whereIs(layer);
        // Tested both ways round, because a merge must not write into a folder it reads from, and
        // a layer must not end up inside the output. A layer whose place cannot be determined is
        // passed over.
        if (folder && (within(*out, *folder) || within(*folder, *out)))
            return cannot + "it is " + inQuotes(layer) + " or lies inside it or around it.";
    }
    return std::nullopt;
}

// Writes the files in order and stops at the first failure. Those written before it stay on the
// disk, and their number is in files. A file already present counts as a failure, so the folder
// should be new or empty.
MergeWritten writeMerge(FileOps& files, const std::string& into, const std::vector<MergedFile>& merged) {
    MergeWritten out;
    std::error_code error;
    // Folders that exist already are no error, and an empty merge still creates the folder. A name
    // that does not convert to a path is left for the creation of the file to report.
    if (const std::optional<fs::path> folder = pathFromUtf8(into)) fs::create_directories(*folder, error);
    if (error) {
        out.failure = "Cannot create the folder " + inQuotes(into) + ": " + error.message() + ".";
        return out;
    }
    for (const MergedFile& file : merged) {
        const std::string path = pathInFolder(into, file.name);
        // Names may contain subfolders, such as a/b, which must exist before the file can be
        // created.
        if (const std::optional<fs::path> at = pathFromUtf8(path)) fs::create_directories(at->parent_path(), error);
        if (error) {
            out.failure = "Cannot create the folder of " + inQuotes(path) + ": " + error.message() + ".";
            return out;
        }
        if (const FileOpResult created = createWholeFile(files, path, file.bytes); !created) {
            out.failure = "Cannot create " + inQuotes(path) + ": " + created.reason + ".";
            return out;
        }
        ++out.files;
    }
    return out;
}

}  // namespace tavo::exchange
