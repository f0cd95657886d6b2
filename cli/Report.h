// What every command of tavo-record shares about its results: the exit status, the two
// streams, and the lines that report a file, a change or a failure.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Output.h"
#include "record/FileOps.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

enum ExitStatus : int {
    kSuccess = 0,
    kDifferent = 1,   // diff: the records differ
    kConflicts = 1,   // patch: a field holds neither the patch's old value nor its new one
    kBadInput = 2,    // bad usage, a bad name or value, a bad document
    kFileFailed = 3,  // a file could not be read or written
};

// Results go to `out`, messages naming the file to `err`; every file, table, stream and
// document is opened through `files`, which the program's start chooses once.
struct Streams {
    Output& out;
    std::ostream& err;
    FileOps& files;
};

// Prints a message on the error stream, after whatever output went before it.
void report(Streams io, const std::string& message);

// The last message of a command that refused its input before it wrote any file; returns
// `status`.
int nothingWritten(Streams io, int status, std::string_view because = {});

// The faults of a command's read pass: each reported up to a cap, the rest counted, so that
// a hostile table or stream cannot flood the terminal. The worst status of them is kept.
class Faults {
public:
    static constexpr std::size_t kShown = 100;

    explicit Faults(Streams io) : io_(io) {}

    void add(const std::string& message, int status);
    // Whether the next fault added is shown; past kShown only their number is told.
    bool showsNext() const { return count_ < kShown; }
    // The status of the worst fault, kSuccess when there was none.
    int status() const { return status_; }
    // Says how many more there were than were shown, if any.
    void sayHowManyMore();
    // Says how many more there were, then that nothing was written; returns status().
    int nothingWritten();
    // The read pass ends early: says how many more faults there were, then `message`, then
    // that nothing was written; returns the worse of status() and `status`.
    int stop(const std::string& message, int status);

private:
    Streams io_;
    std::size_t count_ = 0;
    int status_ = kSuccess;
};

// A whole document of at most `limit` bytes (readDocument); nothing when it cannot be read,
// with the message reported and `status` set: kBadInput for one too large, else kFileFailed.
std::optional<std::string> readWhole(const std::string& source, std::size_t limit, Streams io, int& status);

// Writes what is left of the output and returns `status`, or kFileFailed (with a message)
// when standard output could not take it.
int finish(Streams io, int status);

// A file's name as standard output shows it: escaped as messages escape it (inQuotes), so
// that no byte of it reaches the terminal as a control character, but neither quoted nor cut.
std::string shownName(std::string_view path);

// The `==> path <==` line that tells the output of several files apart, its name shownName's.
void fileHeader(Output& out, const std::string& path, bool first);

// `Name: a -> b` for every field whose bytes differ, each line after `prefix`; the number
// of such fields.
int listChanges(const RecordKind& kind, const RecordImage& a, const RecordImage& b, Output& out,
                std::string_view prefix = {});

}  // namespace tavo::cli
