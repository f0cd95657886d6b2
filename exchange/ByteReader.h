// Tables, streams and lists of names read a buffer at a time from a file, a pipe or standard
// input, so that a source of any size takes no more memory than the buffer and the piece in
// hand. Every source is opened and read through a FileOps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/FileOps.h"

namespace tavo::exchange {

// A source named on the command line: "-" is standard input, any other name a file.
bool isStandardInput(const std::string& source);
// How messages name it: standard input, or the path in quotes.
std::string documentName(const std::string& source);

// Opens a source named on the command line for reading from start to end: standard input
// for "-", else whatever stands at the path (FileOps::Access::ReadStream), which must not be
// a folder. Nothing when it is open in `out`; else the sentence that says why it is not,
// naming it as documentName does.
std::optional<std::string> openSource(FileOps& files, const std::string& source, std::unique_ptr<OpenFile>& out);

// A source read a buffer at a time. When the source fails, what it gives ends there (as at
// its end) and failure() says why; a reader of it asks failure() first, before it takes what
// it read last for the whole source.
class ByteReader {
public:
    static constexpr std::size_t kBufferSize = std::size_t{64} << 10;

    // Reads the source named on the command line (openSource): "-" is standard input, any
    // other name a file, opened here through `files` and closed with the reader.
    ByteReader(const std::string& source, FileOps& files);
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
    std::string_view peek(std::size_t least = 1) {
        // Mostly the bytes are there already: a reader peeks several times a cell.
        if (ready_.size() >= least) return ready_;
        return peekMore(least);
    }
    // Takes the first `n` bytes of what peek gave.
    void take(std::size_t n) { ready_.remove_prefix(n); }

    // What reading a line came to: TooLong for a line longer than its limit, which is then
    // read no further.
    enum class Line { Read, End, TooLong };
    // The next line without its `end` byte (which is taken) into `out`; the last line of the
    // source needs no end, and an empty one there is none.
    Line line(std::string& out, std::size_t limit, char end = '\n');
    // The same line, where it lies whole in the bytes at hand, as a view of them that holds
    // until the reader is next used (most lines of a stream: no copy is made); else gathered
    // into `room`, which `out` then views.
    Line line(std::string_view& out, std::string& room, std::size_t limit, char end = '\n');

    // Empty, or the sentence that says why the source could not be opened or read.
    const std::string& failure() const { return failure_; }

private:
    std::string_view peekMore(std::size_t least);  // peek, reading until there are enough
    void fill();  // reads once more behind what is ready
    Line gather(std::string& out, std::size_t limit, char end);

    std::unique_ptr<OpenFile> file_;  // none for a text in memory
    std::uint64_t offset_ = 0;        // of the file: how many bytes were read from it
    bool ended_ = false;              // nothing more comes
    std::string name_;
    std::vector<char> buffer_;
    std::string_view ready_;    // read, not yet taken: in buffer_, or in the text in memory
    std::string_view pending_;  // of a text in memory: what comes after ready_
    std::size_t piece_ = 0;
    std::string failure_;
};

}  // namespace tavo::exchange
