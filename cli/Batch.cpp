#include "cli/Batch.h"

#include "record/RecordFile.h"

namespace tavo::cli {

int writeBatch(const std::vector<BatchFile>& files, Streams io) {
    std::size_t written = 0;
    for (const BatchFile& f : files) {
        if (!f.changes()) continue;
        if (WriteResult result = RecordFile::writeRecord(f.path, f.next); !result) {
            report(io, result.message);
            if (written > 0) {
                const std::string before = written == 1 ? " file before it was" : " files before it were";
                report(io, "The " + std::to_string(written) + before +
                               " written; it and the files after it were not.");
            }
            return kFileFailed;
        }
        ++written;
    }
    return kSuccess;
}

}  // namespace tavo::cli
