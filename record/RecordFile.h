// Moves one record between offset 0 of a data file and a RecordImage. Each call opens the
// file, makes its one transfer and closes it again. Neither call ever creates, truncates
// or shortens a file; the bytes behind the record are neither read nor changed.
#pragma once

#include <string>
#include <utility>

#include "record/RecordImage.h"

namespace tavo {

// Success, or failure with a sentence a person can read: the file's name and the reason.
struct FileResult {
    bool ok = true;
    std::string message;

    static FileResult success() { return {}; }
    static FileResult failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

namespace RecordFile {

// Replaces every byte of the image with bytes 0 to N-1 of the file, N the layout's size.
// Refuses anything that is not a regular file (without blocking on a FIFO or device) and a
// file shorter than N; on failure the image is left as it was.
FileResult readRecord(const std::string& path, RecordImage& image);

// Writes the N bytes of the image over bytes 0 to N-1 of an existing regular file and
// flushes them to the disk before it reports success.
FileResult writeRecord(const std::string& path, const RecordImage& image);

}  // namespace RecordFile
}  // namespace tavo
