// Tables, streams and lists of names read a buffer at a time from a file, a pipe or standard
// input, so that a source of any size takes no more memory than the buffer and the piece in
// hand.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::exchange {

// A source named on the command line: "-" is standard input, any other name a file.
bool isStandardInput(const std::string& source);
// How messages name it: standard input, or the path in quotes.
std::string documentName(const std::string& source);

// A descriptor for reading a file; the path is UTF-8 on every system. Less than 0 on a
// failure, with errno saying which.
int openForReading(const std::string& path);
// Reads what the descriptor has, up to `size` bytes, and again when a signal broke the read
// off: the count of bytes, 0 at the end, less than 0 on a failure (errno says which).
ssize_t readSome(int fd, char* into, std::size_t size);

// A source read a buffer at a time. When the source fails, what it gives ends there (as at
// its end) and failure() says why; a reader of it asks failure() first, before it takes what
// it read last for the whole source.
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

    // Empty, or the sentence that says why the source could not be opened or read.
    const std::string& failure() const { return failure_; }

private:
    std::string_view peekMore(std::size_t least);  // peek, reading until there are enough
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

}  // namespace tavo::exchange
