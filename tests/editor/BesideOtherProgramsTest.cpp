// The editors beside other programs, a wrong file and a failing disk, over the in-memory
// window: a file changed on disk since the editor read it is written only as the user says
// (the changes made here over the other program's record, or the whole record), a file
// named for another kind opens only when the user says so, Undo Apply walks back over the
// Applies, and a write that fails part way leaves the file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "record/Notation.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::contents;
using testing::FakeWindow;
using testing::WriteStep;
using Choice = Question::Choice;

constexpr std::size_t kSprite = 68;  // four characters, shown in txtSprite
constexpr std::size_t kDamage = 177;  // a byte, shown in txtDamage
constexpr std::size_t kProjSize = 256;

Bytes first(const Bytes& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size()))};
}

// `bytes` with the record replaced by `record`, the tail kept.
Bytes withRecord(Bytes bytes, const Bytes& record) {
    std::copy(record.begin(), record.end(), bytes.begin());
    return bytes;
}

class BesideOtherProgramsTest : public ::testing::Test {
protected:
    // The faults meet the file the editor writes, not the journal of its writes.
    BesideOtherProgramsTest() : editor_(projEditor(), windows_.factory(), files_) {
        files_.unfaulted = testing::isJournal;
        editor_.show();
    }

    FakeWindow& window() { return windows_.last(); }
    Bytes recordOfEditor() const { return {editor_.image().bytes().begin(), editor_.image().bytes().end()}; }

    // A PROJ file with a readable sprite and 44 bytes behind the record.
    std::string unit(unsigned seed = 1) {
        Bytes bytes = testing::randomBytes(300, seed);
        std::copy_n("SPRT", 4, bytes.begin() + kSprite);
        bytes[kDamage] = 10;
        return folder_.file("unit.proj", bytes);
    }
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire("mnuPROJ");
    }
    // Types a damage value and presses Apply.
    void applyDamage(const std::string& value) {
        window().setText("txtDamage", value);
        window().fire("Command1");
    }
    void expectNoQuestionOrError() {
        EXPECT_TRUE(window().questions.empty()) << window().questions.front().text;
        EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
    }

    testing::TempFolder folder_;
    testing::FaultyFileOps files_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
};

// What another program may have done to the file between Open and Apply, with every answer
// that writes or cancels: Write My Changes (the default where the file holds a record) lays the
// typed damage over the file's record, Write Whole Record writes the editor's record.
TEST_F(BesideOtherProgramsTest, ApplyAsksBeforeItWritesOverAFileChangedOnDisk) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        const char* asked;  // part of the question; nothing: Apply asks nothing
        bool holdsRecord;   // the file still holds a whole record, not part of a write
    };
    const std::vector<Case> cases = {
        {"nobody touched it", [](const std::string&) {}, nullptr, true},
        {"bytes behind the record only",
         [](const std::string& p) {
             testing::writeFile(p, withRecord(testing::randomBytes(300, 9), first(contents(p), kProjSize)));
         },
         nullptr, true},
        {"other record bytes",
         [](const std::string& p) {
             Bytes b = contents(p);
             b[3] ^= 1;
             testing::writeFile(p, b);
         },
         "has changed on disk since this window last read or wrote it.", true},
        {"a shorter file", [](const std::string& p) { testing::writeFile(p, first(contents(p), 100)); },
         "now holds 100 bytes, fewer than the 256 bytes of the record.", false},
        {"another file at the path",
         [this](const std::string& p) {
             fs::rename(folder_.file("other.proj", testing::randomBytes(300, 5)), p);
         },
         "has changed on disk", true},
    };
    for (const Choice answer : {Choice::Cancel, Choice::Proceed, Choice::Further}) {
        for (const Case& c : cases) {
            if (answer == Choice::Further && !c.holdsRecord) continue;  // not offered
            SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(static_cast<int>(answer)));
            const std::string path = unit();
            openFile(path);
            const Bytes opened = recordOfEditor();
            c.change(path);
            const Bytes changed = contents(path);
            window().questions.clear();
            window().questionAnswers = {answer};

            applyDamage("77");

            EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
            if (!c.asked) {
                EXPECT_TRUE(window().questions.empty());
                window().questionAnswers.clear();
            } else {
                ASSERT_EQ(window().questions.size(), 1u);
                const Question& q = window().questions[0];
                EXPECT_NE(q.text.find("\"" + path + "\" " + c.asked), std::string::npos) << q.text;
                if (c.holdsRecord) {
                    EXPECT_TRUE(q.text.ends_with(" Write Whole Record writes all of the record in the editor over"
                                                 " it, the other program's changes too."))
                        << q.text;
                    EXPECT_EQ(q.proceed, "Write My Changes");
                    EXPECT_EQ(q.defaultChoice, Choice::Proceed);
                    EXPECT_EQ(q.alternative, "Reload");
                    EXPECT_EQ(q.further, "Write Whole Record");
                } else {
                    EXPECT_TRUE(q.text.ends_with(" Write all of the record in the editor over it?")) << q.text;
                    EXPECT_EQ(q.proceed, "Write Whole Record");
                    EXPECT_EQ(q.defaultChoice, Choice::Cancel);
                    EXPECT_TRUE(q.alternative.empty());
                    EXPECT_TRUE(q.further.empty());
                }
            }
            if (c.asked && answer == Choice::Cancel) {
                EXPECT_EQ(contents(path), changed) << "cancel writes nothing";
                EXPECT_EQ(recordOfEditor(), opened);
                EXPECT_EQ(window().text("txtDamage"), "77") << "the editor keeps what was typed";
                EXPECT_FALSE(window().enabled("mnuUndoApply"));
            } else {
                // Write My Changes over a record: the typed damage over the file's record.
                const bool mine = c.asked && c.holdsRecord && answer == Choice::Proceed;
                Bytes expected = mine ? first(changed, kProjSize) : opened;
                expected[kDamage] = 77;
                EXPECT_EQ(recordOfEditor(), expected);
                Bytes file = changed;
                if (file.size() < kProjSize) file.resize(kProjSize);
                EXPECT_EQ(contents(path), withRecord(file, expected));
                const auto sprite = expected.begin() + kSprite;
                EXPECT_EQ(window().text("txtSprite"), std::string(sprite, sprite + 4))
                    << "a field taken from the file shows it";
                EXPECT_EQ(window().enabled("mnuUndoApply"), changed.size() >= kProjSize)
                    << "what a short file held cannot be put back";
            }
        }
    }
}

// A change by another program while the question is open: the write looks once more just
// before it writes and asks again, naming the fields that differ then; Write My Changes keeps
// both changes of the other program. The same for Write Whole Record, which then writes the
// editor's record over the newest change only when the user says so again.
TEST_F(BesideOtherProgramsTest, AChangeWhileTheQuestionIsOpenIsAskedAboutAgain) {
    for (const Choice answer : {Choice::Proceed, Choice::Further}) {
        SCOPED_TRACE(answer == Choice::Proceed ? "Write My Changes" : "Write Whole Record");
        const std::string path = unit();
        openFile(path);
        const Bytes opened = recordOfEditor();
        Bytes changed = contents(path);
        changed[3] ^= 1;
        testing::writeFile(path, changed);
        Bytes again = changed;
        std::copy_n("OTHR", 4, again.begin() + kSprite);
        // The other program writes again while the first question is open.
        files_.beforeOpen = [&](const std::string&, FileOps::Access) {
            if (window().questions.size() == 1 && contents(path) == changed) testing::writeFile(path, again);
        };
        window().questions.clear();
        window().questionAnswers = {answer, answer};

        applyDamage("77");

        files_.beforeOpen = nullptr;
        ASSERT_EQ(window().questions.size(), 2u);
        EXPECT_NE(window().questions[0].text.find(" Fields that differ: Raw000. "), std::string::npos)
            << window().questions[0].text;
        EXPECT_NE(window().questions[1].text.find(" Fields that differ: Raw000, Sprite. "), std::string::npos)
            << window().questions[1].text;
        EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
        Bytes expected = answer == Choice::Proceed ? first(again, kProjSize) : opened;
        expected[kDamage] = 77;
        EXPECT_EQ(contents(path), withRecord(again, expected));
        EXPECT_EQ(window().text("txtSprite"), answer == Choice::Proceed ? "OTHR" : "SPRT");
    }
}

TEST_F(BesideOtherProgramsTest, AFileThatVanishedGivesTheFailureMessage) {
    const std::string path = unit();
    openFile(path);
    fs::remove(path);
    applyDamage("77");
    EXPECT_TRUE(window().questions.empty());
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message,
              "Cannot write \"" + path + "\": " + testing::missingFileReason() + ".");
    EXPECT_FALSE(fs::exists(path));
}

// After each Apply the editor remembers what it wrote, so the next Apply asks nothing.
TEST_F(BesideOtherProgramsTest, ApplyAfterApplyAsksNothing) {
    const std::string path = unit();
    openFile(path);
    applyDamage("1");
    applyDamage("2");
    expectNoQuestionOrError();
    EXPECT_EQ(contents(path)[kDamage], 2);
}

TEST_F(BesideOtherProgramsTest, UndoApplyWalksBackOverTheAppliesToWhatOpenRead) {
    const std::string path = unit();
    const Bytes original = contents(path);
    EXPECT_FALSE(window().enabled("mnuUndoApply"));
    openFile(path);
    EXPECT_FALSE(window().enabled("mnuUndoApply"));
    applyDamage("1");
    const Bytes afterFirst = contents(path);
    applyDamage("2");
    EXPECT_TRUE(window().enabled("mnuUndoApply"));

    window().fire("mnuUndoApply");
    EXPECT_EQ(contents(path), afterFirst);
    EXPECT_EQ(window().text("txtDamage"), "1") << "loaded as Open loads";
    EXPECT_EQ(recordOfEditor(), first(afterFirst, kProjSize));
    EXPECT_TRUE(window().enabled("mnuUndoApply"));

    window().fire("mnuUndoApply");
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(window().text("txtDamage"), "10");
    EXPECT_FALSE(window().enabled("mnuUndoApply")) << "back at what Open read";
    expectNoQuestionOrError();

    // Undo wrote what Open read; an Apply from here asks nothing and can be undone again.
    applyDamage("3");
    EXPECT_TRUE(window().enabled("mnuUndoApply"));
    expectNoQuestionOrError();

    // Open starts a new history.
    openFile(path);
    EXPECT_FALSE(window().enabled("mnuUndoApply"));
}

// Undo Apply over a file that another program changed asks; Write My Changes puts back only
// what the last Apply changed, and the other program's sprite stays through the Undo Apply
// after it too, which asks nothing: the file holds what the editor wrote.
TEST_F(BesideOtherProgramsTest, UndoApplyAsksWhenTheFileChangedInBetween) {
    const std::string path = unit();
    const Bytes original = contents(path);
    openFile(path);
    applyDamage("1");
    applyDamage("2");
    Bytes changed = contents(path);
    changed[kSprite] = 'X';
    changed[290] ^= 0xff;
    testing::writeFile(path, changed);

    window().questionAnswers = {Choice::Cancel};
    window().fire("mnuUndoApply");
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_NE(window().questions[0].text.find("Fields that differ: Sprite. "), std::string::npos)
        << window().questions[0].text;
    EXPECT_NE(window().questions[0].text.find(
                  " Write Whole Record writes all of the record from before the last Apply over it"),
              std::string::npos)
        << window().questions[0].text;
    EXPECT_EQ(contents(path), changed);
    EXPECT_EQ(window().text("txtDamage"), "2");
    EXPECT_TRUE(window().enabled("mnuUndoApply"));

    window().questionAnswers = {Choice::Proceed};
    window().fire("mnuUndoApply");
    Bytes expected = changed;
    expected[kDamage] = 1;
    EXPECT_EQ(contents(path), expected) << "the damage from before the last Apply over the other program's record";
    EXPECT_EQ(window().text("txtSprite"), "XPRT");

    window().fire("mnuUndoApply");
    EXPECT_EQ(window().questions.size(), 2u) << "the file holds what the editor wrote: no question";
    expected = original;
    expected[kSprite] = 'X';
    EXPECT_EQ(first(contents(path), kProjSize), first(expected, kProjSize));
    EXPECT_FALSE(window().enabled("mnuUndoApply"));

    // Redo Apply goes forth over the same steps, the sprite still kept.
    window().fire("mnuRedoApply");
    window().fire("mnuRedoApply");
    EXPECT_EQ(window().questions.size(), 2u);
    expected = changed;
    expected[kDamage] = 2;
    EXPECT_EQ(contents(path), expected);
    EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
}

// Writes that fail: the file ends as it was before the Apply, the editor keeps its record,
// and the message says what the file holds.
TEST_F(BesideOtherProgramsTest, AFailedWriteLeavesTheFileAsItWasAndSaysSo) {
    const std::string eio = "Input/output error";
    struct Case {
        const char* name;
        std::vector<WriteStep> steps;
        std::string message;  // after the quoted path
    };
    const std::vector<Case> cases = {
        {"no progress", {WriteStep::noProgress()}, ": the system wrote none of the bytes asked for."},
        {"ten bytes, then an error", {WriteStep::upTo(10), WriteStep::fails(eio)},
         ": Input/output error. The file is as it was before."},
        {"part, then no progress", {WriteStep::upTo(100), WriteStep::noProgress()},
         ": the system wrote none of the bytes asked for. The file is as it was before."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = unit();
        const Bytes original = contents(path);
        openFile(path);
        window().errors.clear();
        files_.writes.assign(c.steps.begin(), c.steps.end());

        applyDamage("77");

        ASSERT_EQ(window().errors.size(), 1u);
        EXPECT_EQ(window().errors[0].message, "Cannot write \"" + path + "\"" + c.message);
        EXPECT_EQ(contents(path), original);
        EXPECT_EQ(recordOfEditor(), first(original, kProjSize));
        EXPECT_FALSE(window().enabled("mnuUndoApply"));

        // The disk works again: Apply goes through without a question.
        window().fire("Command1");
        EXPECT_EQ(contents(path)[kDamage], 77);
        EXPECT_EQ(window().errors.size(), 1u);
    }
}

TEST_F(BesideOtherProgramsTest, AWriteThatCannotBePutBackSaysTheEditorStillHoldsTheRecord) {
    const std::string path = unit();
    openFile(path);
    files_.writes = {WriteStep::upTo(200), WriteStep::fails("Input/output error"),
                     WriteStep::fails("Input/output error")};
    applyDamage("77");
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message,
              "Cannot write \"" + path +
                  "\": Input/output error. The file may now hold part of the new record. "
                  "The editor still holds the whole record, so Apply can be tried again.");

    // The file is no longer what the editor read: trying again asks, saying why, and
    // overwriting mends it.
    window().questionAnswers = {Choice::Proceed};
    window().fire("Command1");
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_EQ(window().questions[0].text, "\"" + path +
                                              "\" may still hold part of the record from the write that failed. "
                                              "Write all of the record in the editor over it?");
    EXPECT_EQ(window().questions[0].proceed, "Write Whole Record");
    EXPECT_EQ(window().questions[0].defaultChoice, Choice::Cancel);
    EXPECT_EQ(first(contents(path), kProjSize), recordOfEditor());
    EXPECT_EQ(recordOfEditor()[kDamage], 77);
}

// A flush that fails after every byte went out: the file holds the new record, so the editor
// says so and then counts it as written; the next Apply asks nothing, and Undo Apply puts the
// record that Open read back.
TEST_F(BesideOtherProgramsTest, AFailedFlushIsReportedAndTheWriteStillCounts) {
    const std::string path = unit();
    const Bytes original = contents(path);
    openFile(path);
    files_.flushFailure = "Input/output error";
    applyDamage("77");
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message,
              "Cannot write \"" + path + "\": Input/output error. The data may not have reached the disk.");
    EXPECT_EQ(contents(path)[kDamage], 77);
    EXPECT_EQ(recordOfEditor()[kDamage], 77);
    EXPECT_TRUE(window().enabled("mnuUndoApply"));

    files_.flushFailure.reset();
    window().errors.clear();
    applyDamage("78");
    expectNoQuestionOrError();
    EXPECT_EQ(contents(path)[kDamage], 78);
    window().fire("mnuUndoApply");
    window().fire("mnuUndoApply");
    expectNoQuestionOrError();
    EXPECT_EQ(contents(path), original);
}

// A lock of another program's on the file (here, through a handle of this one), until the
// handle goes.
std::unique_ptr<OpenFile> lockedByAnother(const std::string& path, Lock kind) {
    std::unique_ptr<OpenFile> other;
    const auto access = kind == Lock::Shared ? FileOps::Access::Read : FileOps::Access::ReadWrite;
    EXPECT_TRUE(systemFileOps().open(path, access, other));
    EXPECT_TRUE(other && other->lock(kind, std::chrono::milliseconds(0)));
    return other;
}

// Another program holds the file locked: Apply waits for no lock, Open only for a writer's.
// What cannot have its lock says so and changes nothing, and Apply goes through once the
// other program lets go.
TEST_F(BesideOtherProgramsTest, AFileLockedByAnotherProgramIsReportedAndLeftAlone) {
    files_.lockWait = std::chrono::milliseconds(10);
    const std::string path = unit();
    const Bytes original = contents(path);
    openFile(path);
    {
        const auto reader = lockedByAnother(path, Lock::Shared);
        applyDamage("77");
    }
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message,
              "Cannot write " + inQuotes(path) + ": another program is reading or writing it.");
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(recordOfEditor(), first(original, kProjSize));
    EXPECT_FALSE(window().enabled("mnuUndoApply"));

    const std::string otherPath = folder_.file("other.proj", testing::randomBytes(300, 2));
    window().errors.clear();
    {
        const auto writer = lockedByAnother(otherPath, Lock::Exclusive);
        openFile(otherPath);
    }
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message,
              "Cannot read " + inQuotes(otherPath) + ": another program is writing it.");
    EXPECT_EQ(editor_.path(), path);

    window().errors.clear();
    window().fire("Command1");
    expectNoQuestionOrError();
    EXPECT_EQ(contents(path)[kDamage], 77);
}

// An Open that meets a fault of open, status, lock or read: the message names the file and gives
// the reason, and the editor keeps its file, its record, the boxes as typed and its history,
// so that the next Apply goes to its own file without a question.
TEST_F(BesideOtherProgramsTest, AnOpenThatFailsKeepsTheEditorsFileAndRecord) {
    for (const testing::ReadFault& fault : testing::readFaults(kProjSize)) {
        SCOPED_TRACE(fault.name);
        const std::string path = unit();
        openFile(path);
        applyDamage("77");
        window().setText("txtSprite", "TYPD");
        const Bytes record = recordOfEditor();
        const Bytes held = contents(path);
        const Bytes other = testing::randomBytes(300, 2);
        const std::string otherPath = folder_.file("other.proj", other);
        window().errors.clear();
        const int writesBefore = files_.writeCalls;
        fault.inject(files_);

        openFile(otherPath);

        ASSERT_EQ(window().errors.size(), 1u);
        EXPECT_EQ(window().errors[0].message,
                  "Cannot read " + inQuotes(otherPath) + ": " + fault.reason + ".");
        EXPECT_EQ(editor_.path(), path);
        EXPECT_EQ(recordOfEditor(), record);
        EXPECT_EQ(window().text("txtSprite"), "TYPD") << "no load ran";
        EXPECT_EQ(window().text("txtDamage"), "77");
        EXPECT_TRUE(window().enabled("mnuUndoApply"));
        EXPECT_EQ(files_.writeCalls, writesBefore);
        EXPECT_EQ(contents(otherPath), other);
        EXPECT_EQ(contents(path), held);

        files_ = testing::FaultyFileOps();  // the disk works again
        window().errors.clear();
        applyDamage("78");
        expectNoQuestionOrError();
        Bytes expected = held;
        std::copy_n("TYPD", 4, expected.begin() + kSprite);
        expected[kDamage] = 78;
        EXPECT_EQ(contents(path), expected);
    }
}

// Values in the boxes that Apply has not written: Undo Apply asks before it drops them, Cancel
// the default; cancelled, it writes nothing and the boxes keep them. A box whose text Apply
// would store as the record holds it (a leading zero) holds nothing unapplied.
TEST_F(BesideOtherProgramsTest, UndoApplyAsksBeforeItDropsValuesThatWereNeverApplied) {
    struct Case {
        const char* what;
        const char* box;
        const char* typed;
        bool asks;
    };
    const Case cases[] = {
        {"a typed number", "txtDamage", "55", true},
        {"a number that Apply refuses", "txtDamage", "5x", true},
        {"a typed text", "txtSprite", "ABCD", true},
        {"the same number with a leading zero", "txtDamage", "02", false},
        {"the text the record holds", "txtSprite", "SPRT", false},
    };
    for (const bool undo : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (undo ? ", undo" : ", cancel"));
            const std::string path = unit();
            openFile(path);
            applyDamage("1");
            applyDamage("2");
            const Bytes applied = contents(path);
            window().setText(c.box, c.typed);
            window().questions.clear();
            window().questionAnswers = {undo ? Choice::Proceed : Choice::Cancel};

            window().fire("mnuUndoApply");

            EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
            if (!c.asks) {
                EXPECT_TRUE(window().questions.empty());
                window().questionAnswers.clear();
            } else {
                ASSERT_EQ(window().questions.size(), 1u);
                const Question& q = window().questions[0];
                EXPECT_EQ(q.text,
                          "Some boxes hold values that Apply has not written. Undo Apply drops them and "
                          "shows the record from before the last Apply. Undo Apply anyway?");
                EXPECT_EQ(q.proceed, "Undo Apply");
                EXPECT_TRUE(q.alternative.empty());
                EXPECT_EQ(q.defaultChoice, Choice::Cancel);
            }
            if (c.asks && !undo) {
                EXPECT_EQ(contents(path), applied) << "cancel writes nothing";
                EXPECT_EQ(window().text(c.box), c.typed) << "and keeps what was typed";
                EXPECT_FALSE(window().enabled("mnuRedoApply"));
            } else {
                EXPECT_EQ(contents(path)[kDamage], 1);
                EXPECT_EQ(window().text("txtDamage"), "1");
                EXPECT_EQ(window().text("txtSprite"), "SPRT");
                EXPECT_TRUE(window().enabled("mnuRedoApply"));
            }
        }
    }
}

// What Apply stores of its own accord is no edit of the user's: a record whose passability,
// healing and target bytes Apply would store otherwise (3 shows checked and is stored as 10)
// is undone to without a question about the boxes.
TEST(UnappliedValuesTest, WhatApplyStoresOfItsOwnAccordIsNoEdit) {
    testing::TempFolder folder;
    testing::FakeWindows windows;
    RecordEditor editor(monsEditor(), windows.factory());
    editor.show();
    FakeWindow& window = windows.last();
    Bytes odd = testing::randomBytes(576, 8);
    odd[136] = 3;  // Shallow
    const std::string path = folder.file("unit.mons", odd);
    window.fileAnswers.push_back(path);
    window.fire("mnuMONS");
    window.fire("Command1");
    ASSERT_EQ(contents(path)[136], 10);
    // Another program puts the odd record back and Apply writes its whole record over it, so
    // that Undo Apply brings the odd record back twice.
    testing::writeFile(path, odd);
    window.questionAnswers = {Choice::Further};
    window.fire("Command1");
    window.fire("mnuUndoApply");
    EXPECT_EQ(contents(path), odd);
    EXPECT_TRUE(window.checked("chkShallow"));
    window.fire("mnuUndoApply");
    EXPECT_EQ(contents(path), odd);
    EXPECT_EQ(window.questions.size(), 1u) << "only the changed file was asked about";
    EXPECT_TRUE(window.errors.empty());
}

// Redo Apply writes again, one after the other, what each Undo Apply took back, with the same
// questions as Undo Apply; it is enabled only while there is something to redo, and an Apply or
// an Open leaves nothing to redo.
TEST_F(BesideOtherProgramsTest, RedoApplyWritesAgainWhatUndoApplyTookBack) {
    const std::string path = unit();
    const Bytes original = contents(path);
    openFile(path);
    EXPECT_FALSE(window().enabled("mnuRedoApply"));
    applyDamage("1");
    const Bytes afterFirst = contents(path);
    applyDamage("2");
    const Bytes afterSecond = contents(path);
    EXPECT_FALSE(window().enabled("mnuRedoApply")) << "nothing undone yet";
    window().fire("mnuUndoApply");
    window().fire("mnuUndoApply");
    EXPECT_EQ(contents(path), original);
    EXPECT_TRUE(window().enabled("mnuRedoApply"));

    window().fire("mnuRedoApply");
    EXPECT_EQ(contents(path), afterFirst);
    EXPECT_EQ(window().text("txtDamage"), "1") << "loaded as Open loads";
    EXPECT_TRUE(window().enabled("mnuUndoApply"));
    window().fire("mnuRedoApply");
    EXPECT_EQ(contents(path), afterSecond);
    EXPECT_EQ(recordOfEditor(), first(afterSecond, kProjSize));
    EXPECT_FALSE(window().enabled("mnuRedoApply")) << "everything redone";
    expectNoQuestionOrError();

    // Values that Apply has not written, then a file that another program changed: each is
    // asked about, and cancelled writes nothing.
    window().fire("mnuUndoApply");
    window().setText("txtDamage", "9");
    window().questionAnswers = {Choice::Cancel};
    window().fire("mnuRedoApply");
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_EQ(window().questions[0].text,
              "Some boxes hold values that Apply has not written. Redo Apply drops them and shows the record "
              "that the last Undo Apply took back. Redo Apply anyway?");
    EXPECT_EQ(window().text("txtDamage"), "9");
    Bytes changed = contents(path);
    EXPECT_EQ(first(changed, kProjSize), first(afterFirst, kProjSize));
    changed[kSprite] = 'Y';
    testing::writeFile(path, changed);
    window().questionAnswers = {Choice::Proceed, Choice::Cancel};
    window().fire("mnuRedoApply");
    ASSERT_EQ(window().questions.size(), 3u);
    EXPECT_TRUE(window().questions[2].text.ends_with(" Write Whole Record writes all of the record that the last"
                                                     " Undo Apply took back over it, the other program's changes too."))
        << window().questions[2].text;
    EXPECT_EQ(window().questions[2].alternative, "Reload");
    EXPECT_EQ(contents(path), changed);
    EXPECT_TRUE(window().enabled("mnuRedoApply"));
    window().questionAnswers = {Choice::Proceed, Choice::Proceed};
    window().fire("mnuRedoApply");
    Bytes redone = afterSecond;
    redone[kSprite] = 'Y';
    EXPECT_EQ(first(contents(path), kProjSize), first(redone, kProjSize)) << "the other program's sprite stays";
    EXPECT_EQ(window().text("txtDamage"), "2");
    EXPECT_EQ(window().text("txtSprite"), "YPRT");

    // A new Apply, and an Open, leave nothing to redo.
    window().fire("mnuUndoApply");
    EXPECT_TRUE(window().enabled("mnuRedoApply"));
    applyDamage("3");
    EXPECT_FALSE(window().enabled("mnuRedoApply"));
    window().fire("mnuUndoApply");
    EXPECT_TRUE(window().enabled("mnuRedoApply"));
    openFile(path);
    EXPECT_FALSE(window().enabled("mnuRedoApply"));
    EXPECT_FALSE(window().enabled("mnuUndoApply"));
    EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
}

// Reload, chosen in the changed-on-disk question of Apply or Undo Apply: the editor takes the
// file's record as Open would, dropping what the boxes held and its history, and writes
// nothing; the next Apply goes over the reloaded record without a question.
TEST_F(BesideOtherProgramsTest, ReloadLoadsTheOtherProgramsRecordAndWritesNothing) {
    struct Case {
        const char* command;
        const char* typed;  // into txtDamage before the command; nothing: no edit
    };
    const Case cases[] = {{"Command1", "77"}, {"mnuUndoApply", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string path = unit();
        openFile(path);
        applyDamage("1");
        Bytes changed = contents(path);
        std::copy_n("OTHR", 4, changed.begin() + kSprite);
        changed[kDamage] = 99;
        testing::writeFile(path, changed);
        if (c.typed) window().setText("txtDamage", c.typed);
        window().questions.clear();
        window().questionAnswers = {Choice::Alternative};
        const int writes = files_.writeCalls;

        window().fire(c.command);

        ASSERT_EQ(window().questions.size(), 1u);
        EXPECT_EQ(window().questions[0].alternative, "Reload");
        EXPECT_EQ(files_.writeCalls, writes) << "Reload writes nothing";
        EXPECT_EQ(contents(path), changed);
        EXPECT_EQ(recordOfEditor(), first(changed, kProjSize));
        EXPECT_EQ(window().text("txtSprite"), "OTHR");
        EXPECT_EQ(window().text("txtDamage"), "99");
        EXPECT_FALSE(window().enabled("mnuUndoApply")) << "a new history";
        EXPECT_FALSE(window().enabled("mnuRedoApply"));
        EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;

        window().questions.clear();
        applyDamage("5");
        expectNoQuestionOrError();
        Bytes expected = changed;
        expected[kDamage] = 5;
        EXPECT_EQ(contents(path), expected);
    }
}

// The changed-on-disk question names the fields whose bytes differ between what the editor
// last read or wrote and what the file holds, by their layout names in file order, ten at
// the most, and offers Write My Changes, Reload and Write Whole Record; a file now too short
// for the record is asked only whether to write the whole record.
TEST(ChangedFieldsTest, TheQuestionNamesTheFieldsThatDiffer) {
    std::vector<std::size_t> everyByte(kProjSize);
    for (std::size_t i = 0; i < kProjSize; ++i) everyByte[i] = i;
    struct Case {
        const char* what;
        const EditorDefinition& editor;
        const char* file;
        std::vector<std::size_t> flipped;  // the bytes that another program changes
        std::string named;
    };
    const Case cases[] = {
        {"one text", projEditor(), "a.proj", {kSprite + 2}, "Sprite"},
        {"two bytes of one text", projEditor(), "a.proj", {kSprite, kSprite + 3}, "Sprite"},
        {"a number and an opaque byte, in file order", projEditor(), "a.proj", {kDamage, 3},
         "Raw000, Damage"},
        {"every byte", projEditor(), "a.proj", everyByte,
         "Raw000, Raw064, Sprite, Raw072, DetEff, Effect, Raw088, Type, Raw096, Chance1 and 14 more"},
        {"members of spawn entries", prgrEditor(), "a.prgr", {96 + 32 * 11 + 9, 96 + 32 * 2 + 1},
         "Spawn3.Name, Spawn12.FirstNum"},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FakeWindows windows;
        RecordEditor editor(c.editor, windows.factory());
        editor.show();
        FakeWindow& window = windows.last();
        const std::string path = folder.file(c.file, testing::randomBytes(c.editor.layout->size + 10, 6));
        window.fileAnswers.push_back(path);
        window.fire(c.editor.openCommand);
        Bytes changed = contents(path);
        for (const std::size_t at : c.flipped) changed[at] ^= 0x5A;
        testing::writeFile(path, changed);
        window.questionAnswers = {Choice::Cancel};

        window.fire("Command1");

        ASSERT_EQ(window.questions.size(), 1u);
        const Question& q = window.questions[0];
        EXPECT_EQ(q.text, inQuotes(path) + " has changed on disk since this window last read or wrote it." +
                              " Fields that differ: " + c.named + "." +
                              " Write My Changes writes over it only the fields that this window changes, and the"
                              " other program's changes to the rest stay. Reload reads the file's record into this"
                              " window and drops the values not yet written. Write Whole Record writes all of the"
                              " record in the editor over it, the other program's changes too.");
        EXPECT_EQ(q.proceed, "Write My Changes");
        EXPECT_EQ(q.alternative, "Reload");
        EXPECT_EQ(q.further, "Write Whole Record");
        EXPECT_EQ(q.defaultChoice, Choice::Proceed);
        EXPECT_EQ(contents(path), changed);
    }

    testing::FakeWindows windows;
    RecordEditor editor(projEditor(), windows.factory());
    editor.show();
    FakeWindow& window = windows.last();
    const std::string path = folder.file("short.proj", testing::randomBytes(kProjSize, 7));
    window.fileAnswers.push_back(path);
    window.fire("mnuPROJ");
    testing::writeFile(path, first(contents(path), 100));
    window.questionAnswers = {Choice::Cancel};
    window.fire("Command1");
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text.find("Fields"), std::string::npos) << window.questions[0].text;
    EXPECT_TRUE(window.questions[0].alternative.empty()) << "no record to reload";
    EXPECT_TRUE(window.questions[0].further.empty()) << "nor one to keep fields of";
}

// The kind question, for the dialog and for a drop, in the PROJ and the MONS editor.
TEST(OpenByKindTest, AFileNamedForAnotherKindOpensOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* name;
        bool asks;
    };
    const Case cases[] = {{"unit.MONS", true},  {"unit.prgr", true}, {"unit.Prgr", true},
                          {"unit.proj", false}, {"unit.PROJ", false}, {"unit.dat", false},
                          {"unit", false},      {"unit.mons.bak", false}};
    testing::TempFolder folder;
    for (const bool byDrop : {false, true}) {
        for (const bool answer : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (byDrop ? " dropped" : " chosen") +
                             (answer ? ", open" : ", cancel"));
                testing::FakeWindows windows;
                RecordEditor editor(projEditor(), windows.factory());
                editor.show();
                FakeWindow& window = windows.last();
                const std::string path = folder.file(c.name, testing::randomBytes(300, 3));
                window.questionAnswers = {answer ? Choice::Proceed : Choice::Cancel};
                if (byDrop) {
                    window.dropFile(path);
                } else {
                    window.fileAnswers.push_back(path);
                    window.fire("mnuPROJ");
                }
                const bool opened = !c.asks || answer;
                EXPECT_EQ(editor.path(), opened ? path : "");
                EXPECT_EQ(window.questions.size(), c.asks ? 1u : 0u);
                if (c.asks) {
                    const Question& q = window.questions[0];
                    std::string kind = fs::path(c.name).extension().string().substr(1);
                    for (char& ch : kind)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    EXPECT_EQ(q.text, "\"" + path + "\" is named as a " + kind +
                                          " file. Open it in the PROJ Editor anyway?");
                    EXPECT_EQ(q.proceed, "Open");
                    EXPECT_EQ(q.defaultChoice, Question::Choice::Cancel);
                }
                EXPECT_TRUE(window.errors.empty());
            }
        }
    }
}

// The MONS editor on a PRGR file: cancelling keeps it from writing its passability bytes there.
TEST(OpenByKindTest, AMonsEditorCancelledOnAPrgrFileKeepsItsOwnFile) {
    testing::TempFolder folder;
    testing::FakeWindows windows;
    RecordEditor editor(monsEditor(), windows.factory());
    editor.show();
    FakeWindow& window = windows.last();
    const std::string mons = folder.file("unit.mons", testing::randomBytes(576, 1));
    const std::string prgr = folder.file("group.PRGR", testing::randomBytes(576, 2));
    window.fileAnswers.push_back(mons);
    window.fire("mnuMONS");
    window.questionAnswers = {Choice::Cancel};
    window.dropFile(prgr);
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(editor.path(), mons);
    EXPECT_TRUE(window.questions[0].text.ends_with("a PRGR file. Open it in the MONS Editor anyway?"));
}

}  // namespace
}  // namespace tavo
