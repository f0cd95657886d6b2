/*
 * Loads the records of a second folder that match a table's files and compares them with the table
 * cell by cell. Reading fills a map from folded file name to record image, and the comparisons
 * look up each row's file there, so they find nothing until a read has succeeded. The row and
 * column checks repeat the single-cell comparison and stop at the first difference.
 */
#include "editor/TableBase.h"

#include <unordered_set>

#include "exchange/Layers.h"

namespace tavo {

bool TableBase::read(const RecordTable& table, const std::string& folder) {
    folder_.clear();
    records_.clear();
    faults_.clear();
    const exchange::LayerListing listing = exchange::listLayer(folder);
    if (!listing.failure.empty()) {
        faults_.push_back(listing.failure);
        return false;
    }
    faults_ = listing.faults;
    std::unordered_set<std::string> wanted;
    for (std::size_t record = 0; record < table.recordCount(); ++record)
        wanted.insert(exchange::foldedName(table.recordName(record)));
    for (const std::string& name : listing.names) {
        std::string key = exchange::foldedName(name);
        // Skips names the table lacks, a name that folds to a key already loaded, and files of
        // another kind, so that every stored image has the table's layout.
        if (!wanted.contains(key) || records_.contains(key) || kindNamedBy(name) != &table.kind()) continue;
        std::string why;
        const std::optional<exchange::FileBytes> bytes =
            exchange::readWholeFile(table.files(), pathInFolder(folder, name), table.kind(), why);
        if (!bytes) {
            faults_.push_back(std::move(why));
            continue;
        }
        RecordImage image(*table.kind().layout);
        // Only the leading bytes that make up the record are kept; what follows them in a longer
        // file takes no part in comparisons.
        image.replaceBytes(std::span(*bytes).first(image.size()));
        records_.emplace(std::move(key), std::move(image));
    }
    // Set last because a non-empty folder is what makes the base active; after a failed listing it
    // stays empty.
    folder_ = folder;
    return true;
}

std::optional<std::string> TableBase::differing(const RecordTable& table, std::size_t row, std::size_t column) const {
    if (column == 0 || !active()) return std::nullopt;
    const auto base = records_.find(exchange::foldedName(table.fileName(row)));
    if (base == records_.end()) return std::nullopt;
    std::string value = table.cellOf(base->second, column);
    if (value == table.cell(row, column)) return std::nullopt;
    return value;
}

bool TableBase::rowDiffers(const RecordTable& table, std::size_t row) const {
    for (std::size_t column = 1; column < table.columnCount(); ++column)
        if (differing(table, row, column)) return true;
    return false;
}

bool TableBase::columnDiffers(const RecordTable& table, std::size_t column) const {
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        if (differing(table, row, column)) return true;
    return false;
}

}  // namespace tavo
