// How a window writes its record over its file beside other programs: one policy for the
// editors and the table window, with one set of questions in the same words.
//
// The window's changes are the fields in which its record differs from the bytes they are
// counted from: for Apply the bytes that the window last read from or wrote to the file, for
// Undo Apply and Redo Apply the other side of the step they take. The file's record is read
// again under the write's lock and compared with the bytes that the window last read from or
// wrote to it; while the file still holds them the changes are written over them at once
// (for Apply: the whole record). Otherwise the user is asked, and what the answer writes goes
// out only if the file still holds what the question was about: a file that changed again
// while the question was open is asked about again, with the fields it holds then.
//
// The changed-on-disk question offers, Write My Changes the default:
//   Write My Changes    the window's changes laid over the record the file holds now: the
//                       other program's changes to the other fields stay;
//   Reload              the window takes the file's record instead and writes nothing;
//   Write Whole Record  every field of the window's record, over the other program's changes;
//   Cancel              nothing.
// A file now shorter than the record, or one that may hold part of a write of the window's
// that failed, has no record to keep fields of: it is asked about with Write Whole Record and
// Cancel, Cancel the default.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/WindowModel.h"
#include "record/RecordFile.h"
#include "record/RecordImage.h"

namespace tavo {

using Asker = std::function<Question::Choice(const Question&)>;

struct WriteRequest {
    std::string path;
    std::string name;  // how the questions name the file: its path, or its name in a table
    std::string what;  // how they name the record: "the record in the editor"
    RecordImage record;  // the window's record
    std::vector<std::uint8_t> changesFrom;  // the record bytes that the window's changes are counted from
    std::vector<std::uint8_t> expected;  // the record bytes the window last read from or wrote to the file
    bool partWritten = false;  // the window's last write to the file failed part way
    // How the file is opened and what it must be (the table window: beneath its folder, and
    // only its kind's files); unset: `path`, as it is.
    std::optional<RecordTarget> target;
};

struct WriteReport {
    enum class Outcome {
        Written,      // the file holds `written`
        Cancelled,    // the user chose to write nothing
        Reload,       // the user chose the file's record instead; nothing was written
        Failed,       // nothing was written, or what was is put back; `message` says which
        PartWritten,  // a write failed part way and the file may hold part of it; `message`
    };
    Outcome outcome = Outcome::Cancelled;
    // Written: what the file now holds, the window's record or its changes laid over the file's.
    RecordImage written;
    // Written: the bytes that the write replaced, for Undo Apply to write back; nothing when
    // the file held fewer than the record's.
    std::optional<std::vector<std::uint8_t>> undo;
    // Failed and PartWritten: the sentence that names the file and says what happened. Written:
    // empty, or the sentence that says the flush or the close failed after every byte went out,
    // or that the journal of the write still stands.
    std::string message;
};

// One write of the policy: `record` over the file only while it still holds `held`, as
// RecordFile::writeRecordIfUnchanged writes it; the windows write through their journal
// (WindowJournal.h).
using GuardedWrite = std::function<WriteResult(const RecordTarget& target, const RecordImage& record,
                                               std::span<const std::uint8_t> held)>;

// The record that a request writes at once, without a question, while the file still holds
// request.expected: the window's changes laid over it.
RecordImage writtenAtOnce(const WriteRequest& request);

// Writes the request by the policy, each write by `write`. `first`, when given, is what came
// of writing writtenAtOnce(request) while the file held request.expected, which a batch of
// several files made already; the policy goes on from it.
WriteReport writeWithQuestions(const WriteRequest& request, const Asker& ask, const GuardedWrite& write,
                               std::optional<WriteResult> first = std::nullopt);

}  // namespace tavo
