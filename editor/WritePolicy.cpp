/*
 * Writes a window's record over a file only while the file holds the bytes the window expects, and
 * asks the user when it holds others. Changes merge by field: those in which the window's record
 * differs from its starting bytes are laid over the bytes on disk. An answer that goes ahead sets
 * both the record to write and the bytes to expect, and the write is tried again until it goes
 * out, fails or the user stops it.
 */
#include "editor/WritePolicy.h"

#include <algorithm>
#include <span>
#include <utility>

#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo {
namespace {

using Choice = Question::Choice;

// Button captions that the text of the changed-on-disk question also names, so both take them from
// here.
constexpr const char* kWriteMine = "Write My Changes";
constexpr const char* kWriteWhole = "Write Whole Record";

RecordImage imageOf(const RecordLayout& layout, std::span<const std::uint8_t> bytes) {
    RecordImage image(layout);
    image.replaceBytes(bytes);
    return image;
}

// The fields in which `mine` differs from `since`, laid over `now`; both whole records.
RecordImage laidOver(const RecordImage& mine, std::span<const std::uint8_t> since, std::span<const std::uint8_t> now) {
    const RecordImage before = imageOf(mine.layout(), since);
    RecordImage merged = imageOf(mine.layout(), now);
    // With one-byte fields, since 10 20 30, mine 10 25 30 and now 11 20 30 give 11 25 30: only the
    // second field was changed here. Where both sides changed the same field, mine wins.
    for (const FieldRef& f : valueFields(mine.layout()))
        if (!std::ranges::equal(mine.fieldBytes(f), before.fieldBytes(f)))
            merged.writeFieldBytes(f, mine.fieldBytes(f));
    return merged;
}

// Whether the file that now holds `now` has a record of its own that the window could keep
// fields of or reload.
bool holdsOtherRecord(const WriteRequest& request, std::span<const std::uint8_t> now) {
    // A file shorter than the record lacks fields to merge with, and after a partial write its
    // bytes may be this window's own.
    return now.size() >= request.record.size() && !request.partWritten;
}

Question question(const WriteRequest& request, std::span<const std::uint8_t> now) {
    const std::string file = inQuotes(request.name);
    const std::string whole = " Write all of " + request.what + " over it?";
    // This case and the next are together the opposite of holdsOtherRecord and must stay so: there
    // Proceed is captioned as a whole write and does write the whole record. They offer no other
    // choice but Cancel, which is also the default. Testing the size first also keeps short
    // contents away from the field comparison below.
    if (now.size() < request.record.size())
        return {file + " now holds " + std::to_string(now.size()) + " bytes, fewer than the " +
                    std::to_string(request.record.size()) + " bytes of the record." + whole,
                kWriteWhole};
    if (request.partWritten)
        return {file + " may still hold part of the record from the write that failed." + whole, kWriteWhole};
    const RecordLayout& layout = request.record.layout();
    return {file + " has changed on disk since this window last read or wrote it." +
                " Fields that differ: " + differingFields(imageOf(layout, request.expected), imageOf(layout, now)) +
                "." + " " + kWriteMine +
                " writes over it only the fields that this window changes, and the other program's changes"
                " to the rest stay. Reload reads the file's record into this window and drops the values not"
                " yet written. " +
                kWriteWhole + " writes all of " + request.what + " over it, the other program's changes too.",
            kWriteMine, Choice::Proceed, "Reload", kWriteWhole};
}

// A choice that the question did not offer counts as Cancel.
Choice offered(const Question& question, Choice choice) {
    if (choice == Choice::Alternative && question.alternative.empty()) return Choice::Cancel;
    if (choice == Choice::Further && question.further.empty()) return Choice::Cancel;
    return choice;
}

}  // namespace

RecordImage writtenAtOnce(const WriteRequest& request) {
    // If changesFrom equals expected, each field comes out as the window has it; otherwise fields
    // the window did not change follow expected.
    return laidOver(request.record, request.changesFrom, request.expected);
}

WriteReport writeWithQuestions(const WriteRequest& request, const Asker& ask, const GuardedWrite& write,
                               std::optional<WriteResult> first) {
    const RecordImage& mine = request.record;
    // `written` starts as the window's record and is replaced only on success, because a merged
    // write can differ from it.
    WriteReport report{.written = mine};
    RecordImage toWrite = writtenAtOnce(request);
    // What the file must still hold for the write to go out: at first what the window last
    // read or wrote, after a question what the question was about.
    std::vector<std::uint8_t> held = request.expected;
    const RecordTarget target = request.target.value_or(RecordTarget::at(request.path));
    for (;;) {
        // `first` stands in for the first attempt when the caller has already made it. It must be
        // the result of writing writtenAtOnce(request), since toWrite is what gets reported as
        // written. The reset makes later rounds call `write`.
        WriteResult written = first ? std::move(*first) : write(target, toWrite, held);
        first.reset();
        if (written.changed) {
            std::vector<std::uint8_t> now = std::move(written.replaced);
            const Question asked = question(request, now);
            switch (offered(asked, ask(asked))) {
            case Choice::Cancel:
                report.outcome = WriteReport::Outcome::Cancelled;
                return report;
            case Choice::Alternative:
                report.outcome = WriteReport::Outcome::Reload;
                return report;
            case Choice::Proceed:
                // The merge starts again from the window's record rather than from the last
                // toWrite, so values from an earlier state of the file do not linger after a
                // second change on disk.
                toWrite = holdsOtherRecord(request, now) ? laidOver(mine, request.changesFrom, now) : mine;
                break;
            case Choice::Further:
                toWrite = mine;
                break;
            }
            // The next attempt expects exactly the bytes the user was asked about, so a change
            // made while the question was open leads to a new question.
            held = std::move(now);
            continue;
        }
        report.message = std::move(written.message);
        switch (written.outcome) {
        case WriteOutcome::Written:
        case WriteOutcome::MayNotBeOnDisk:
            // Every byte went out: the file holds the record as far as anyone can read it.
            break;
        case WriteOutcome::MayHoldPart:
            report.outcome = WriteReport::Outcome::PartWritten;
            return report;
        case WriteOutcome::Untouched:
        case WriteOutcome::Restored:
            report.outcome = WriteReport::Outcome::Failed;
            return report;
        }
        report.outcome = WriteReport::Outcome::Written;
        report.written = std::move(toWrite);
        // Undo is kept only when the replaced contents were exactly one record long.
        if (written.replaced.size() == mine.size()) report.undo = std::move(written.replaced);
        return report;
    }
}

}  // namespace tavo
