// A base folder beside the table window's table: for each file of the table, the base's record
// of the same name relative to its folder (letter case folded, as exchange/Layers.h matches the
// layers), so that the window marks the cells whose value differs from the base's, shows only
// the rows and columns that differ, and sets cells back to the base's values as edits.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/RecordTable.h"

namespace tavo {

class TableBase {
public:
    // Reads the base's counterpart of each file of the table (only those) through the table's
    // FileOps. False, with the reason in faults(), when the folder could not be listed; files
    // that could not be read are named in faults() and have no base.
    bool read(const RecordTable& table, const std::string& folder);
    bool active() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    const std::vector<std::string>& faults() const { return faults_; }

    // The base's text of a field cell, as the cell shows its own, where the base has the file
    // and its value differs from the cell's; nothing otherwise (and for the File column).
    std::optional<std::string> differing(const RecordTable& table, std::size_t row, std::size_t column) const;
    bool rowDiffers(const RecordTable& table, std::size_t row) const;
    bool columnDiffers(const RecordTable& table, std::size_t column) const;

private:
    std::string folder_;
    std::unordered_map<std::string, RecordImage> records_;  // by the folded name of the table's file
    std::vector<std::string> faults_;
};

}  // namespace tavo
