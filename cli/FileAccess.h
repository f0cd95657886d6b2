// The file access that the record files' own reading and writing do not cover: creating a
// new data file for import, reading a whole document of bounded size from a file, a pipe or
// standard input, and reading a table, a stream or a list of names a piece at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A document named on the command line: "-" is standard input, any other name a file,
// which is opened for reading and closed again.
bool isStandardInput(const std::string& source);
DocumentRead readDocument(const std::string& source, std::size_t limit, std::string& out);
// How messages name it: standard input, or the path in quotes.
std::string documentName(const std::string& source);

// A source read a buffer at a time, so that a table, a stream or a list of names of any size
// takes no more memory than the buffer and the piece in hand. When the source fails, what it
// gives ends there (as at its end) and failure() says why; a reader of it asks failure()
// first, before it takes what it read last for the whole source.
class ByteReader {
public:
    static constexpr std::size_t kBufferSize = std::size_t{64} << 10;

    // Reads the source named on the command line: "-" is standard input, any other name a
    // file, opened here and closed with the reader.
    explicit ByteReader(const std::string& source);
    // Reads a text in memory as the whole source (for tests and fuzz targets), `piece` bytes
    // at a time as a pipe may give them, or all at once; the text must outlive the reader.
    struct InMemory {
        std::string_view text;
        std::size_t piece = 0;
    };
    explicit ByteReader(InMemory source);
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The bytes read and not yet taken: at least `least` of them (at most kBufferSize), unless
    // the source ends first; empty at its end.
    std::string_view peek(std::size_t least = 1);
    // Takes the first `n` bytes of what peek gave.
    void take(std::size_t n) { ready_.remove_prefix(n); }

    // What reading a line came to: TooLong for a line longer than its limit, which is then
    // read no further.
    enum class Line { Read, End, TooLong };
    // The next line without its `end` byte (which is taken) into `out`; the last line of the
    // source needs no end, and an empty one there is none.
    Line line(std::string& out, std::size_t limit, char end = '\n');

    // Empty, or the sentence that says why the source could not be opened or read.
    const std::string& failure() const { return failure_; }

private:
    void fill();  // reads once more behind what is ready

    int fd_ = -1;
    bool owned_ = false;  // opened here, closed with the reader
    bool ended_ = false;  // nothing more comes
    std::string name_;
    std::vector<char> buffer_;
    std::string_view ready_;    // read, not yet taken: in buffer_, or in the text in memory
    std::string_view pending_;  // of a text in memory: what comes after ready_
    std::size_t piece_ = 0;
    std::string failure_;
};

}  // namespace tavo::cli
