// Mods over a base game. A layer is a folder of data files; the base comes first, then the
// mods in the order the game loads them. Files match by their path relative to each folder,
// letter case folded as Windows folds it for these names (A-Z as a-z), so that a mod's
// "Units/orc1.mons" stands for the base's "units/ORC1.MONS". The last mod that has a file
// wins it whole, as the game loads it; nothing of the other mods' files survives.
//
// The model reads only the files that some mod has and the base's counterpart of each, every
// one whole (the record and the bytes behind it), once. For each such file it tells, per
// value field and for the bytes behind the record ("the rest of the file"), what each layer
// holds, which layer wins and what the mods did to it; and it merges the mods field by field
// into one new mod. Plain C++20 on the record core: tavo-record and the table window share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/FileOps.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {

using FileBytes = std::vector<std::uint8_t>;

// The name under which files of the layers match: A-Z folded to a-z, every other byte as it is.
std::string foldedName(std::string_view name);

// The data files of a folder and every folder below it (links to folders not followed): those
// whose extension names a kind, relative to the folder with / between the parts, in the order
// the system lists them. `failure` says why the folder itself could not be listed.
struct LayerListing {
    std::vector<std::string> names;
    std::vector<std::string> faults;  // a sentence for each subfolder that could not be listed
    std::string failure;
};
LayerListing listLayer(const std::string& folder);

// Reads a whole data file: the record and every byte behind it, under a shared lock, refusing
// anything that is not a regular file and a file shorter than the kind's record. Nothing, with
// a sentence that names the file in `why`, when it cannot be read.
std::optional<FileBytes> readWholeFile(FileOps& files, const std::string& path, const RecordKind& kind,
                                       std::string& why);

// What the mods did to one part of a file (a value field or the rest of the file).
enum class LayerStatus {
    Unchanged,   // no mod holds another value than the base
    Changed,     // one mod changes it
    SameChange,  // several mods change it, all to one value
    Conflict,    // mods change it to different values: all but the winner's change are lost
    New,         // the base has no such file; every mod that has it holds the same value
    Copy,        // (of a whole file) a mod's file is byte for byte the base's: it changes nothing
                 // but hides the changes of the mods before it
};
// "unchanged", "changed", "same change", "conflict", "new", "copy".
std::string_view statusName(LayerStatus status);

// The part of a file: a value field, or nullptr for the bytes behind the record.
using LayerPart = const ValueField*;
inline constexpr std::string_view kRestOfFile = "(rest of file)";
inline constexpr std::string_view kWholeFile = "(whole file)";
// The part's name as tables write it: the field's name, or kRestOfFile.
std::string partName(LayerPart part);

// One file across the layers. Layer 0 is the base, 1 to N the mods in their order.
struct LayerFile {
    std::string key;   // foldedName of the relative path
    std::string name;  // the relative path as the base spells it, else the first mod that has it
    const RecordKind* kind = nullptr;
    std::vector<std::string> names;               // as each layer spells it, empty where it has none
    std::vector<std::optional<FileBytes>> bytes;  // each layer's whole file, nothing where it has none

    bool has(std::size_t layer) const { return bytes[layer].has_value(); }
    bool isNew() const { return !has(0); }
    // The layer whose file the game loads: the last mod that has it (0 when none does).
    std::size_t winner() const;
    // A mod's file that is byte for byte the base's.
    bool isCopy(std::size_t layer) const { return layer > 0 && has(0) && has(layer) && *bytes[layer] == *bytes[0]; }
    // The bytes of a part in a layer's file; empty where the layer has no file.
    std::span<const std::uint8_t> partBytes(std::size_t layer, LayerPart part) const;
    // Whether a mod changes a part: it has the file and its part differs from the base's (or
    // the base has no such file).
    bool changes(std::size_t layer, LayerPart part) const;
    // The mods that change a part, in their order.
    std::vector<std::size_t> changers(LayerPart part) const;
    LayerStatus status(LayerPart part) const;
    // The part's value in a layer as a table's cell writes it (a text in the text notation,
    // a number in decimal, an opaque field in hexadecimal; the rest of the file as its length and
    // a checksum of its bytes, "40 bytes 1f0c..."), or nothing where the layer has no file.
    std::optional<std::string> cell(std::size_t layer, LayerPart part) const;
    // The same as show prints it: texts in quotes.
    std::optional<std::string> shown(std::size_t layer, LayerPart part) const;
    // Every part in file order: the value fields, then the rest of the file.
    std::vector<LayerPart> parts() const;
};

// The layers read: the folders as given, and every file that some mod has, in the order of the
// table's file names (of `name`). Whatever could not be read is named in `faults`; a file of
// which a layer's copy could not be read is left out. Many files are read on a few threads at
// once, so `files` must take calls from several threads, as the system's operations do.
struct LayerSet {
    std::vector<std::string> folders;  // the base, then the mods
    std::vector<LayerFile> files;
    std::vector<std::string> faults;

    std::size_t modCount() const { return folders.size() - 1; }
};
LayerSet readLayers(const std::string& base, const std::vector<std::string>& mods, FileOps& files);

// One line of the table of what the mods change: a part of a file that some mod changes; or a
// whole file, new (then a line follows for each of its parts that its mods hold differently) or
// with the Copy status (the mods whose file is a copy are those with isCopy).
struct LayerRow {
    std::size_t file = 0;  // in LayerSet::files
    LayerPart part = nullptr;
    bool wholeFile = false;  // the row of a file that some mod copies
    LayerStatus status = LayerStatus::Unchanged;
};
std::vector<LayerRow> changedRows(const LayerSet& layers);

// What the user chose for the parts that mods change to different values.
struct MergeChoices {
    enum class Prefer { None, First, Last };
    Prefer prefer = Prefer::None;  // the first or the last mod's change wins every conflict
    // A value for a part of a file, by the file's folded name and the part's name, as a table's
    // cell writes it; it stands over `prefer`.
    std::map<std::pair<std::string, std::string>, std::string> values;
};

class ByteReader;
// Reads the values of a resolution table into `choices.values`: a CSV table whose header names
// File, Field and Value in any order among other columns (the table that `layers --csv` writes,
// its Value column filled in). A row whose Value is empty chooses nothing. Adds a sentence that
// names the table and the row for each fault to `faults`; `table` is the table's name.
void readChoices(ByteReader& source, const std::string& table, MergeChoices& choices,
                 std::vector<std::string>& faults);

// A merged mod: the files that differ from the base, each whole, by the name the merge writes.
struct MergedFile {
    std::string name;
    FileBytes bytes;
};
struct MergeResult {
    std::vector<MergedFile> files;
    // The file's name and the part's for each part left in conflict; a merge with any writes nothing.
    std::vector<std::pair<std::string, std::string>> conflicts;
    // A sentence for each chosen value that the part cannot take or that names no part in
    // conflict; a merge with any writes nothing.
    std::vector<std::string> faults;
};
// Starts each file from the base's (for a new file, from the first mod's that has it) and lays
// every mod's changes over it in order, part by part.
MergeResult mergeLayers(const LayerSet& layers, const MergeChoices& choices);

// Why `into` cannot take a merge of these layers' folders: something other than a folder stands
// there, a folder that is not empty, or one that is a layer or lies inside one or around one.
// Nothing when it can.
std::optional<std::string> refuseMergeFolder(const std::string& into, const std::vector<std::string>& layers);

// Writes the merged files into `into`, made when it does not exist, with the folders below it
// that they need: each file created new (nothing may stand at its path), filled and flushed
// through `files`, and removed again when it could not be finished. Stops at the first file
// that fails, with its sentence in `failure`; `files` counts those written before it.
struct MergeWritten {
    std::size_t files = 0;
    std::string failure;
};
MergeWritten writeMerge(FileOps& files, const std::string& into, const std::vector<MergedFile>& merged);

}  // namespace tavo::exchange
