// The file access that the record files' own reading and writing do not cover: what stands at
// a path and which file it is, creating a new data file for import, and reading a whole
// document of bounded size from a file, a pipe or standard input. Tables, streams and lists
// of names are read by exchange/ByteReader.h. Every call goes through the FileOps it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "exchange/ByteReader.h"
#include "record/RecordFile.h"

namespace tavo::cli {

// True when nothing at all stands at the path (not even a broken link).
bool nothingAt(FileOps& files, const std::string& path);

// FileIdentity and identityIn are record/FileOps.h's.
// The identity of the file that the path names, links followed, from the status of a handle
// on it. Nothing when it cannot be opened for reading or its handle tells none.
std::optional<FileIdentity> identityOf(FileOps& files, const std::string& path);

// Creates a new file of exactly the image's bytes, opened as the target says (beneath its
// folder, when it says so; its kind and identity are not looked at: a new file's name is the
// one given, as no link is followed to create it); refuses a path at which something already
// stands. A file it created but could not fill and flush is removed again.
FileResult createRecordFile(FileOps& files, const RecordTarget& target, const RecordImage& image);

// What reading a document came to. A document larger than its bound is bad input, not a
// failed file, so the two are told apart.
struct DocumentRead {
    enum Outcome { Read, TooLarge, Failed };
    Outcome outcome = Read;
    std::string message;  // for TooLarge and Failed: a sentence that names the document

    explicit operator bool() const { return outcome == Read; }
};

// A whole document of at most `limit` bytes named on the command line: "-" is standard input
// (isStandardInput), any other name a file, a pipe or a device (exchange::openSource), which
// is opened for reading and closed again. It takes in at most limit + 1 bytes, the one more
// telling a larger document, so that an endless source is refused at once. Messages name it
// as documentName does.
using exchange::documentName;
using exchange::isStandardInput;
DocumentRead readDocument(FileOps& files, const std::string& source, std::size_t limit, std::string& out);

// The buffered reader of tables, streams and lists of names, shared with the table window.
using exchange::ByteReader;

}  // namespace tavo::cli
