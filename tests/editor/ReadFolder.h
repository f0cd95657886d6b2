// A table of a folder's files read at once, as the table window's reader reads them a file at
// a time off the user-interface thread: the listing, then each file, a row for each that
// reads and an unread entry with its reason for each that does not.
#pragma once

#include <memory>
#include <string>

#include "editor/RecordTable.h"
#include "record/RecordImage.h"

namespace tavo::testing {

inline void readFolder(RecordTable& table, const std::string& folder, bool subfolders) {
    table.reset(folder);
    const std::shared_ptr<const OpenFolder> within = holdFolder(table.files(), folder);
    const FolderListing listing = listFolder(table.kind(), folder, subfolders);
    if (!listing.failure.empty()) table.addUnread(folder, listing.failure);
    for (const auto& [name, why] : listing.unread) table.addUnread(name, why);
    RecordImage image(*table.kind().layout);
    for (const std::string& name : listing.names) {
        if (const FileResult read = readTableFile(table.kind(), folder, name, image, table.files(), within); !read)
            table.addUnread(name, read.message);
        else
            table.addRecord(name, image.bytes());
    }
}

}  // namespace tavo::testing
