// The editors beside other programs, a wrong file and a failing disk, over the in-memory
// window: a file changed on disk since the editor read it is overwritten only when the user
// says so, a file named for another kind opens only when the user says so, Undo Apply walks
// back over the Applies, and a write that fails part way leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "editor/frmProj.h"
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
    BesideOtherProgramsTest() : editor_(projEditor(), windows_.factory(), files_) { editor_.show(); }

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

// What another program may have done to the file between Open and Apply, with both answers.
TEST_F(BesideOtherProgramsTest, ApplyAsksBeforeItOverwritesAFileChangedOnDisk) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        const char* asked;  // part of the question; nothing: Apply asks nothing
    };
    const std::vector<Case> cases = {
        {"nobody touched it", [](const std::string&) {}, nullptr},
        {"bytes behind the record only",
         [](const std::string& p) {
             testing::writeFile(p, withRecord(testing::randomBytes(300, 9), first(contents(p), kProjSize)));
         },
         nullptr},
        {"other record bytes",
         [](const std::string& p) {
             Bytes b = contents(p);
             b[3] ^= 1;
             testing::writeFile(p, b);
         },
         "has changed on disk since the editor last read or wrote it."},
        {"a shorter file", [](const std::string& p) { testing::writeFile(p, first(contents(p), 100)); },
         "now holds 100 bytes, fewer than the 256 bytes of the record."},
        {"another file at the path",
         [this](const std::string& p) {
             fs::rename(folder_.file("other.proj", testing::randomBytes(300, 5)), p);
         },
         "has changed on disk"},
    };
    for (const bool overwrite : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwrite" : ", cancel"));
            const std::string path = unit();
            openFile(path);
            const Bytes opened = recordOfEditor();
            c.change(path);
            const Bytes changed = contents(path);
            window().questions.clear();
            window().questionAnswers = {overwrite};

            applyDamage("77");

            EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
            if (!c.asked) {
                EXPECT_TRUE(window().questions.empty());
                window().questionAnswers.clear();
            } else {
                ASSERT_EQ(window().questions.size(), 1u);
                const Question& q = window().questions[0];
                EXPECT_NE(q.text.find("\"" + path + "\" " + c.asked), std::string::npos) << q.text;
                EXPECT_TRUE(q.text.ends_with(" Overwrite it with the record in the editor?")) << q.text;
                EXPECT_EQ(q.proceed, "Overwrite");
                EXPECT_EQ(q.defaultChoice, Question::Choice::Cancel);
            }
            if (c.asked && !overwrite) {
                EXPECT_EQ(contents(path), changed) << "cancel writes nothing";
                EXPECT_EQ(recordOfEditor(), opened);
                EXPECT_EQ(window().text("txtDamage"), "77") << "the editor keeps what was typed";
                EXPECT_FALSE(window().enabled("mnuUndoApply"));
            } else {
                Bytes expected = opened;
                expected[kDamage] = 77;
                EXPECT_EQ(recordOfEditor(), expected);
                Bytes file = changed;
                if (file.size() < kProjSize) file.resize(kProjSize);
                EXPECT_EQ(contents(path), withRecord(file, expected));
                EXPECT_EQ(window().enabled("mnuUndoApply"), changed.size() >= kProjSize)
                    << "what a short file held cannot be put back";
            }
        }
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

    window().questionAnswers = {false};
    window().fire("mnuUndoApply");
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_NE(window().questions[0].text.find("Overwrite it with the record from before the last Apply?"),
              std::string::npos)
        << window().questions[0].text;
    EXPECT_EQ(contents(path), changed);
    EXPECT_EQ(window().text("txtDamage"), "2");
    EXPECT_TRUE(window().enabled("mnuUndoApply"));

    window().questionAnswers = {true};
    window().fire("mnuUndoApply");
    Bytes expected = original;
    expected[kDamage] = 1;
    expected[290] = changed[290];
    EXPECT_EQ(contents(path), expected) << "the record from before the last Apply, the new tail kept";
    EXPECT_EQ(window().text("txtSprite"), "SPRT");

    window().fire("mnuUndoApply");
    EXPECT_EQ(window().questions.size(), 2u) << "the file holds what the editor wrote: no question";
    EXPECT_EQ(first(contents(path), kProjSize), first(original, kProjSize));
    EXPECT_FALSE(window().enabled("mnuUndoApply"));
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
    window().questionAnswers = {true};
    window().fire("Command1");
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_EQ(window().questions[0].text, "\"" + path +
                                              "\" may still hold part of the record from the write that failed. "
                                              "Overwrite it with the record in the editor?");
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
                window.questionAnswers = {answer};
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
    window.questionAnswers = {false};
    window.dropFile(prgr);
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(editor.path(), mons);
    EXPECT_TRUE(window.questions[0].text.ends_with("a PRGR file. Open it in the MONS Editor anyway?"));
}

}  // namespace
}  // namespace tavo
