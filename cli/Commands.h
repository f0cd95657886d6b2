// The commands of tavo-record and what they share. Each returns the program's exit status; results go to
// `out`, messages naming the file to `err`.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Output.h"
#include "cli/RecordKinds.h"
#include "record/RecordImage.h"

namespace tavo::cli {

enum ExitStatus : int {
    kSuccess = 0,
    kDifferent = 1,   // diff: the records differ
    kConflicts = 1,   // patch: a field holds neither the patch's old value nor its new one
    kBadInput = 2,    // bad usage, a bad name or value, a bad document
    kFileFailed = 3,  // a file could not be read or written
};

struct Streams {
    Output& out;
    std::ostream& err;
};

// Prints a message on the error stream, after whatever output went before it.
void report(Streams io, const std::string& message);

// Writes what is left of the output and returns `status`, or kFileFailed (with a message)
// when standard output could not take it.
int finish(Streams io, int status);

// The `==> path <==` line that tells the output of several files apart.
void fileHeader(Output& out, const std::string& path, bool first);

// `Name: a -> b` for every field whose bytes differ, each line after `prefix`; the number
// of such fields.
int listChanges(const RecordKind& kind, const RecordImage& a, const RecordImage& b, Output& out,
                std::string_view prefix = {});

// One line `Name = value` per shown field (every field with `all`), or one JSON document
// per file. A file that cannot be read is reported and the others are still shown.
int show(const RecordKind& kind, const std::vector<std::string>& files, bool all, bool json, Streams io);

// Stores every assignment into every file. Writes nothing unless every assignment is
// sound and every file could be read; with `dryRun`, lists the changes instead.
int set(const RecordKind& kind, const std::vector<std::string>& assignments,
        const std::vector<std::string>& files, bool dryRun, Streams io);

// The fields whose bytes differ, `Name: a -> b`, or with `asPatch` as a patch document.
int diff(const RecordKind& kind, const std::string& a, const std::string& b, bool asPatch, Streams io);

// Every field of the record as one JSON object.
int exportRecord(const RecordKind& kind, const std::string& file, Streams io);

// Writes the record that a JSON document describes over offset 0 of the file; with
// `create`, a file that does not exist yet is made, exactly the record's size.
int importRecord(const RecordKind& kind, const std::string& document, const std::string& file, bool create,
                 Streams io);

}  // namespace tavo::cli
