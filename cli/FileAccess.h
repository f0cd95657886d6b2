// The two kinds of file access that the record files' own reading and writing do not
// cover: creating a new data file for import, and reading a whole JSON document from a
// file or from standard input.
#pragma once

#include <cstddef>
#include <string>

#include "record/RecordFile.h"

namespace tavo::cli {

// True when nothing at all stands at the path (not even a broken link).
bool nothingAt(const std::string& path);

// Creates a new file of exactly the image's bytes; refuses a path at which something
// already stands. A file it created but could not fill is removed again.
FileResult createRecordFile(const std::string& path, const RecordImage& image);

// Reads every byte of a file (a pipe included) into `out`.
FileResult readWholeFile(const std::string& path, std::string& out);

// Reads every byte of standard input into `out`.
FileResult readStandardInput(std::string& out);

// A document named on the command line: "-" is standard input, any other name a file.
bool isStandardInput(const std::string& source);
FileResult readDocument(const std::string& source, std::string& out);
// The same for a document of at most `limit` bytes: a larger one is refused after at most
// one byte more than that was read, so that an endless source cannot exhaust memory.
FileResult readDocument(const std::string& source, std::size_t limit, std::string& out);
// How messages name it: standard input, or the path in quotes.
std::string documentName(const std::string& source);

}  // namespace tavo::cli
