// The write pass that every command changing many files shares. Such a command first reads
// every file and checks every change (its read pass), and only then writes, so that a bad
// value or an unreadable file leaves every file as it was.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"
#include "record/RecordImage.h"

namespace tavo::cli {

// One file of such a command: the record as the read pass found it, and the record to
// write in its place.
struct BatchFile {
    BatchFile(std::string filePath, const RecordLayout& layout)
        : path(std::move(filePath)), read(layout), next(layout) {}

    std::string path;
    RecordImage read;
    RecordImage next;

    bool changes() const { return !(read == next); }
};

// Writes each file whose record changes, in order; a file whose record stays the same is
// not written at all. Stops at the first file that cannot be written and says which files
// were written before it. Returns kSuccess or kFileFailed.
int writeBatch(const std::vector<BatchFile>& files, Streams io);

}  // namespace tavo::cli
