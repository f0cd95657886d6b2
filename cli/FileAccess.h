// The file access that the record files' own reading and writing do not cover: creating a
// new data file for import and reading a whole document of bounded size from a file, a pipe
// or standard input. Tables, streams and lists of names are read by exchange/ByteReader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/ByteReader.h"
#include "record/RecordFile.h"

namespace tavo::cli {

// The file operations that set and import read and write their data files with: the
// system's, unless a test build of the program has put its own in place.
FileOps& fileOps();
void useFileOps(FileOps& ops);

// True when nothing at all stands at the path (not even a broken link).
bool nothingAt(const std::string& path);

// What tells one file from every other, whatever name it goes by: the device and the inode,
// on Windows the volume and the file index. Nothing when the path cannot be looked at.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
std::optional<FileIdentity> identityOf(const std::string& path);

// Creates a new file of exactly the image's bytes; refuses a path at which something
// already stands. A file it created but could not fill and flush is removed again.
FileResult createRecordFile(const std::string& path, const RecordImage& image);

// What reading a document came to. A document larger than its bound is bad input, not a
// failed file, so the two are told apart.
struct DocumentRead {
    enum Outcome { Read, TooLarge, Failed };
    Outcome outcome = Read;
    std::string message;  // for TooLarge and Failed: a sentence that names the document

    explicit operator bool() const { return outcome == Read; }
};

// Reads a whole document of at most `limit` bytes from an open descriptor: a file, a pipe,
// a device or standard input. It takes in at most limit + 1 bytes, the one more telling a
// larger document, so that an endless source is refused at once. `name` is the document as
// messages name it (documentName). The descriptor stays open.
DocumentRead readAtMost(int fd, std::size_t limit, const std::string& name, std::string& out);

// A document named on the command line: "-" is standard input (isStandardInput), any other
// name a file, which is opened for reading and closed again. Messages name it as
// documentName does.
using exchange::documentName;
using exchange::isStandardInput;
DocumentRead readDocument(const std::string& source, std::size_t limit, std::string& out);

// The buffered reader of tables, streams and lists of names, shared with the table window.
using exchange::ByteReader;

}  // namespace tavo::cli
