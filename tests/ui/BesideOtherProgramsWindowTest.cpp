// The PROJ editor on its real window beside other programs, a wrong file and a failing disk:
// the questions come as modal boxes titled with the editor's caption, Undo Apply is an Edit
// menu entry that is enabled only while there is something to undo, and a failed write says
// what the file holds. The question box itself has the question's default, and Escape cancels.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "editor/frmProj.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/EditorWindowTest.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::contents;
using testing::WriteStep;
using Choice = Question::Choice;

// Offset in the record of the one byte that the box txtDamage shows.
constexpr std::size_t kDamage = 177;
// The editor's record is the first 256 bytes of the file. The tests' files hold 300, so 44 bytes
// stand behind it.
constexpr std::size_t kProjSize = 256;

// Drives the editor's window on files in a folder that lasts for one test. A test opens a file,
// changes it or sets a fault, fills answers_ before the action that asks, and then compares
// questions_, messages_, the boxes and the bytes on disk.
class ProjWindowBesideOthersTest : public testing::EditorWindowTest {
protected:
    ProjWindowBesideOthersTest() : EditorWindowTest(projEditor()) {}

    // Calling this again with the same name puts the same starting bytes back, so the rounds of a
    // loop do not affect one another. Damage is set to 10 so that the box starts from a known
    // text.
    std::string unit(const std::string& name = "unit.proj") {
        Bytes bytes = testing::randomBytes(300, 4);
        bytes[kDamage] = 10;
        return folder_.file(name, bytes);
    }
    void applyDamage(const char* value) {
        type("txtDamage", value);
        clickApply();
    }
    QAction* undo() const { return qt_->action("mnuUndoApply"); }
    // A copy of the record as the editor holds it in memory, to set against the file's first 256
    // bytes.
    Bytes record() const { return {editor_.image().bytes().begin(), editor_.image().bytes().end()}; }

    testing::TempFolder folder_;
};

TEST_F(ProjWindowBesideOthersTest, ApplyAsksInABoxBeforeItWritesOverAChangedFile) {
    // `change` turns the file's bytes into what the other program leaves, and `asked` is the text
    // that follows the quoted path in the question.
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> change;
        const char* asked;
        const char* proceed;
        bool proceedIsDefault;
    };
    // Flipping a bit of byte 0 leaves the damage byte alone, so both changes can stand and writing
    // is the default. With 255 bytes the file is one short of a record, so only a whole record is
    // offered, and not as the default.
    const std::vector<Case> cases = {
        {"other bytes", [](Bytes b) { b[0] ^= 1; return b; }, "has changed on disk", "Write My Changes", true},
        {"shorter", [](const Bytes& b) { return Bytes(b.begin(), b.begin() + 255); }, "now holds 255 bytes",
         "Write Whole Record", false},
    };
    for (const bool writes : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writes ? ", write" : ", cancel"));
            const std::string path = unit();
            // The file is opened before it is changed, so that the editor has the earlier bytes to
            // compare with.
            open(path);
            const Bytes changed = c.change(contents(path));
            testing::writeFile(path, changed);
            questions_.clear();
            // Apply asks while it runs, so the answer has to be in place before the click.
            answers_ = {writes ? Choice::Proceed : Choice::Cancel};

            applyDamage("77");

            ASSERT_EQ(questions_.size(), 1u);
            EXPECT_EQ(questions_[0].title, "PROJ Editor");
            EXPECT_TRUE(questions_[0].text.startsWith(QString::fromStdString("\"" + path + "\" " + c.asked)))
                << questions_[0].text.toStdString();
            EXPECT_EQ(questions_[0].proceed, c.proceed);
            EXPECT_EQ(questions_[0].proceedIsDefault, c.proceedIsDefault);
            EXPECT_TRUE(messages_.isEmpty());
            if (writes) {
                // A file of 300 bytes keeps its length and its tail, while the one of 255 grows to
                // the 256 of a whole record.
                EXPECT_EQ(contents(path).size(), std::max(changed.size(), kProjSize));
                EXPECT_EQ(contents(path)[kDamage], 77);
                EXPECT_EQ(contents(path)[0], changed[0])
                    << "the other program's byte stays (the short file's is the editor's too)";
            } else {
                // Cancel leaves both sides alone: the other program's bytes in the file and the
                // typed value in the box, ready for another try.
                EXPECT_EQ(contents(path), changed);
                EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "77");
            }
        }
    }

    // The path now names another file: the same question.
    const std::string path = unit();
    open(path);
    // The rename puts a different file at the open path. It has the same length, 300 bytes, so its
    // size alone does not give it away.
    fs::rename(folder_.file("other.proj", testing::randomBytes(300, 8)), path);
    const Bytes other = contents(path);
    questions_.clear();
    answers_ = {Choice::Cancel};
    applyDamage("5");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(contents(path), other);
}

TEST_F(ProjWindowBesideOthersTest, AFileNamedForAnotherKindIsOpenedOnlyWhenTheUserSaysSo) {
    const std::string neutral = unit("unit.bin");
    // Choosing a file and dropping one must lead to the same question, so both run through the
    // same checks with both answers.
    for (const bool byDrop : {false, true}) {
        for (const bool answer : {false, true}) {
            SCOPED_TRACE(std::string(byDrop ? "dropped" : "chosen") + (answer ? ", open" : ", cancel"));
            // Each round starts from the neutral file again; otherwise a PRGR file opened in the
            // round before would hide what Cancel does.
            open(neutral);
            ASSERT_EQ(editor_.path(), neutral);
            EXPECT_TRUE(questions_.empty()) << "a neutral name opens without a question";
            // The bytes are those of the neutral file, so only the name can raise the question.
            // Its mixed case shows that "Prgr" is recognised as PRGR.
            const std::string prgr = unit("group.Prgr");
            answers_ = {answer ? Choice::Proceed : Choice::Cancel};
            if (byDrop)
                EXPECT_TRUE(dropFile(qt_->widget(), prgr));
            else
                open(prgr);
            ASSERT_EQ(questions_.size(), 1u);
            EXPECT_EQ(questions_[0].title, "PROJ Editor");
            EXPECT_EQ(questions_[0].text.toStdString(),
                      "\"" + prgr + "\" is named as a PRGR file. Open it in the PROJ Editor anyway?");
            EXPECT_EQ(questions_[0].proceed, "Open");
            EXPECT_FALSE(questions_[0].proceedIsDefault);
            // After Cancel the editor still has the neutral file open.
            EXPECT_EQ(editor_.path(), answer ? prgr : neutral);
            questions_.clear();
        }
    }
}

TEST_F(ProjWindowBesideOthersTest, UndoApplyGoesBackOverTwoAppliesWithAChangedFileBetween) {
    const std::string path = unit();
    const Bytes original = contents(path);
    open(path);
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(undo()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Damage goes from 10 to 1 to 2, which leaves two steps to take back.
    applyDamage("1");
    applyDamage("2");
    EXPECT_TRUE(undo()->isEnabled());

    // Another program changes the record: Undo asks; cancelled, nothing changes.
    Bytes changed = contents(path);
    // Inverting all bits makes sure that byte 5 differs, and it lies outside the damage byte that
    // the undo writes.
    changed[5] ^= 0xff;
    testing::writeFile(path, changed);
    // One answer for each of the next two triggers: the first is cancelled, the second goes ahead.
    answers_ = {Choice::Cancel, Choice::Proceed};
    undo()->trigger();
    EXPECT_EQ(contents(path), changed);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "2");
    // The cancelled undo has used up no step, so this one takes back the same Apply, from 2 to 1.
    undo()->trigger();
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_EQ(questions_[1].title, "PROJ Editor");
    EXPECT_EQ(contents(path)[kDamage], 1);
    EXPECT_EQ(contents(path)[5], changed[5]) << "Write My Changes keeps the other program's byte";
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "1");

    undo()->trigger();
    // Undo puts back the bytes that Apply changed and not the old record as a whole, so the end
    // result is the original with the other program's byte 5.
    Bytes undone = original;
    undone[5] = changed[5];
    EXPECT_EQ(contents(path), undone);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "10");
    EXPECT_FALSE(undo()->isEnabled());
    // Still two: the undo before took in the other program's byte, so the last one finds the file
    // as expected and does not ask.
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ProjWindowBesideOthersTest, AFailedWriteSaysTheFileIsAsItWas) {
    // `steps` are the faults for the next write calls, and `said` is the message's text after the
    // quoted path.
    struct Case {
        std::vector<WriteStep> steps;
        std::string said;
    };
    // In the first case no byte reaches the file. In the second, 10 bytes are written before the
    // failure and have to be put back; both steps are used up by then, so the write that restores
    // them goes through.
    const std::vector<Case> cases = {
        {{WriteStep::noProgress()}, ": the system wrote none of the bytes asked for."},
        {{WriteStep::upTo(10), WriteStep::fails("Input/output error")},
         ": Input/output error. The file is as it was before."},
    };
    for (const Case& c : cases) {
        const std::string path = unit();
        const Bytes original = contents(path);
        open(path);
        messages_.clear();
        // Set after the file is open and right before Apply, since the steps are used up by
        // whichever write calls come next.
        files_.writes.assign(c.steps.begin(), c.steps.end());
        applyDamage("77");
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(titles_.back(), "PROJ Editor");
        EXPECT_EQ(messages_[0].toStdString(), "Cannot write \"" + path + "\"" + c.said);
        EXPECT_EQ(contents(path), original);
        // The typed 77 must not stay in the editor's record either: a failed Apply changes neither
        // the file nor the record, and leaves nothing to undo.
        EXPECT_EQ(record(), Bytes(original.begin(), original.begin() + kProjSize));
        EXPECT_FALSE(undo()->isEnabled());
    }
}

// On the real window: Undo Apply over a typed value asks first, Redo Apply writes again what
// it took back, and Reload in a changed file's question shows the other program's record and
// writes nothing.
TEST_F(ProjWindowBesideOthersTest, UndoRedoAndReloadOnTheRealWindow) {
    const std::string path = unit();
    const Bytes original = contents(path);
    open(path);
    applyDamage("1");
    QAction* redo = qt_->action("mnuRedoApply");
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(redo->isEnabled());

    // Typed but not applied. The file is unchanged, so the question that follows is about losing
    // this value.
    type("txtDamage", "55");
    answers_ = {Choice::Cancel};
    undo()->trigger();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].title, "PROJ Editor");
    EXPECT_EQ(questions_[0].proceed, "Undo Apply");
    EXPECT_FALSE(questions_[0].proceedIsDefault);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "55");
    EXPECT_EQ(contents(path)[kDamage], 1);

    answers_ = {Choice::Proceed};
    // The same undo, now confirmed, drops the typed 55 and writes back the 10 from before the
    // Apply.
    undo()->trigger();
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "10");
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(contents(path)[kDamage], 1);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "1");
    EXPECT_FALSE(redo->isEnabled());
    // Redo found no typed value to lose and the file as the undo had left it, so it added no
    // question to the two from the undos.
    EXPECT_EQ(questions_.size(), 2u);

    Bytes changed = contents(path);
    // The other program changes the very field that is typed into next, so the question has to
    // name Damage.
    changed[kDamage] = 99;
    testing::writeFile(path, changed);
    type("txtDamage", "77");
    // Alternative is the choice behind the Reload button.
    answers_ = {Choice::Alternative};
    clickApply();
    ASSERT_EQ(questions_.size(), 3u);
    EXPECT_EQ(questions_[2].alternative, "Reload");
    EXPECT_TRUE(questions_[2].text.contains(" Fields that differ: Damage. "))
        << questions_[2].text.toStdString();
    EXPECT_EQ(contents(path), changed);
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "99");
    // Reload drops the history: the Apply that was redone above can no longer be undone.
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_TRUE(messages_.isEmpty());
}

// The changed-on-disk question on the real window, in the words the table window uses too:
// Write My Changes, the default, writes the typed damage over the other program's record,
// whose effect the box then shows; the box typed into keeps what was typed.
TEST_F(ProjWindowBesideOthersTest, WriteMyChangesKeepsTheOtherProgramsField) {
    const std::string path = unit();
    open(path);
    Bytes changed = contents(path);
    std::copy_n("OTHR", 4, changed.begin() + 84);  // Effect
    testing::writeFile(path, changed);
    std::vector<Question> asked;
    QString title;
    // This sink keeps whole questions, with their default and further choices, and answers with
    // the default, as pressing Enter would. It refers to locals of this test, so it must not be
    // called after the test ends.
    ui::setQuestionSink([&](QWidget*, const QString& t, const Question& q) {
        title = t;
        asked.push_back(q);
        return q.defaultChoice;
    });
    // The leading zero must not make the number octal: 077 has to be written as 77, not as 63.
    type("txtDamage", "077");
    clickApply();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(title, "PROJ Editor");
    EXPECT_EQ(asked[0].text, "\"" + path + "\" has changed on disk since this window last read or wrote it."
                             " Fields that differ: Effect. Write My Changes writes over it only the fields that"
                             " this window changes, and the other program's changes to the rest stay. Reload reads"
                             " the file's record into this window and drops the values not yet written. Write Whole"
                             " Record writes all of the record in the editor over it, the other program's changes"
                             " too.");
    EXPECT_EQ(asked[0].proceed, "Write My Changes");
    EXPECT_EQ(asked[0].defaultChoice, Choice::Proceed);
    EXPECT_EQ(asked[0].alternative, "Reload");
    EXPECT_EQ(asked[0].further, "Write Whole Record");
    // The comparison covers the whole file, so the tail behind the record has to stay as well.
    Bytes expected = changed;
    expected[kDamage] = 77;
    EXPECT_EQ(contents(path), expected);
    EXPECT_EQ(widget<QLineEdit>("txtEffect")->text(), "OTHR");
    EXPECT_EQ(widget<QLineEdit>("txtDamage")->text(), "077") << "as typed";
    EXPECT_TRUE(messages_.isEmpty());
}

// The real box: its title, text and buttons, the question's default the box's; Escape
// cancels, and each other button gives its own choice.
TEST(QuestionBoxTest, HasTheQuestionsDefaultAndEscapeCancels) {
    // Without a sink, askQuestion shows the real box, which is what this test is about.
    ui::setQuestionSink({});
    // The values are the text, the proceed caption, the default choice, and the captions of the
    // alternative and further buttons. With no default given, Enter must cancel.
    const Question twoChoices{"Overwrite it?", "Overwrite"};
    const Question threeChoices{"Changed. Overwrite it?", "Overwrite", Choice::Cancel, "Reload"};
    const Question fourChoices{"Changed.", "Write My Changes", Choice::Proceed, "Reload", "Write Whole Record"};
    // Finds the button by the caption a user sees. If none matches, the failure is recorded and
    // the box is left for the timer's code below to close.
    const auto press = [](const char* caption) {
        return [caption](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == caption) return b->click();
            ADD_FAILURE() << "no button " << caption;
        };
    };
    struct Case {
        const char* name;
        // Held by reference, so the questions above must outlive the cases.
        const Question& question;
        std::function<void(QMessageBox*)> act;
        Choice expected;
    };
    // The key goes to the box and not to a button, so the box's own default and escape buttons
    // decide what happens.
    const auto key = [](Qt::Key k) { return [k](QMessageBox* box) { QTest::keyClick(box, k); }; };
    const auto cancel = [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); };
    const std::vector<Case> cases = {
        {"Escape", twoChoices, key(Qt::Key_Escape), Choice::Cancel},
        {"Enter", twoChoices, key(Qt::Key_Return), Choice::Cancel},
        {"Overwrite", twoChoices, press("Overwrite"), Choice::Proceed},
        {"Escape of three", threeChoices, key(Qt::Key_Escape), Choice::Cancel},
        {"Enter of three", threeChoices, key(Qt::Key_Return), Choice::Cancel},
        {"Overwrite of three", threeChoices, press("Overwrite"), Choice::Proceed},
        {"Reload", threeChoices, press("Reload"), Choice::Alternative},
        {"Cancel of three", threeChoices, cancel, Choice::Cancel},
        {"Escape of four", fourChoices, key(Qt::Key_Escape), Choice::Cancel},
        {"Enter of four", fourChoices, key(Qt::Key_Return), Choice::Proceed},
        {"Reload of four", fourChoices, press("Reload"), Choice::Alternative},
        {"Write Whole Record", fourChoices, press("Write Whole Record"), Choice::Further},
        {"Cancel of four", fourChoices, cancel, Choice::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set from within the box's event loop, to prove that the checks ran.
        bool seen = false;
        // The checks stop at their first fatal failure; the box is closed after them in every
        // case, so that a failure cannot leave the test waiting on it.
        const auto check = [&](QMessageBox* box) {
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "PROJ Editor");
            EXPECT_EQ(box->text().toStdString(), c.question.text);
            QStringList captions;
            // Cancel is a standard button whose caption is not the question's, so it is left out
            // here and checked by its role below.
            for (const QAbstractButton* b : box->buttons())
                if (b != box->button(QMessageBox::Cancel)) captions << b->text();
            captions.sort();
            QStringList offered;
            for (const std::string& caption : {c.question.proceed, c.question.alternative, c.question.further})
                if (!caption.empty()) offered << QString::fromStdString(caption);
            // Both lists are sorted, so the order in which the box lists its buttons does not
            // matter.
            offered.sort();
            EXPECT_EQ(captions, offered);
            ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
            // The questions here default to either Cancel or Proceed, so the other branch needs to
            // compare only with the proceed caption.
            if (c.question.defaultChoice == Choice::Cancel)
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
            else
                EXPECT_EQ(box->defaultButton()->text().toStdString(), c.question.proceed);
            EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
            // Comes last because it normally closes the box, after which there is nothing left to
            // check.
            c.act(box);
        };
        // askQuestion blocks until the box is closed, so the checks are queued beforehand and run
        // in the box's own event loop. The captured locals are still alive then.
        QTimer::singleShot(0, [&] {
            check(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            // The active window is looked up again because the action has normally closed the box
            // already.
            if (QWidget* still = QApplication::activeModalWidget()) still->close();
        });
        EXPECT_EQ(ui::askQuestion(nullptr, "PROJ Editor", c.question), c.expected);
        // Without this, a case that expects Cancel could pass though no box was ever examined.
        EXPECT_TRUE(seen);
    }
    // The sink is shared by the whole process, so the real box is replaced again before other
    // tests run; there, nobody would answer it.
    testing::installFailingDialogs();
}

}  // namespace
}  // namespace tavo
