// The window model as every window keeps it: one suite, run on the in-memory window that
// most tests use and on the Qt window the program shows, so the two cannot drift apart.
// Each implementation has a driver that does what a user does (choose a command, use the
// close control, drop a file, answer the file dialog and the questions) and reads what the
// platform shows (the message, the focus, the question, the structure view).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "editor/RecordView.h"
#include "tests/support/FakeWindow.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"
#include "ui/QtWindow.h"

namespace tavo {
namespace {

// A path as the system writes it (\ between the parts on Windows): so a window gives paths.
std::string systemPath(std::string path) {
#ifdef _WIN32
    // `path` came in by value, so the caller's string stays as it was: "/tmp/a.mons" goes out as
    // "\tmp\a.mons". On other systems this step is left out and the text passes unchanged.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Both drivers build their window from this form, so a name or state changed here changes the
// tests that rest on it. It holds a box that starts checked beside one that starts clear, two
// option groups, and a label whose name serves as the wrong kind of control. The initial focus is
// txtOther although txtCode leads the tab order.
Form contractForm() {
    FormControl preset = checkBox("chkPreset", "Preset", {120, 1500, 1215, 255});
    preset.checked = true;
    FormControl greyed = button("cmdGrey", "Grey", {1500, 2400, 1215, 495});
    // Greyed by the form itself and not by a later call: the starting state that
    // CommandsGreyedByTheFormRunNothingUntilEnabled needs, for this button and for the menu entry
    // below.
    greyed.enabled = false;
    MenuEntry greyEntry{"mnuGrey", "&Grey"};
    greyEntry.enabled = false;
    return Form{
        .name = "frmContract",
        .caption = "Contract Editor",
        .client = {4500, 3600},
        .menus = {{"mnuFile", "&File",
                   {{"mnuOpen", "&Open..."}, greyEntry, separator("mnuLine"), {"mnuClose", "&Close"}}}},
        .controls = {label("Label1", "Code:", {120, 120, 855, 255}),
                     textBox("txtCode", {1080, 120, 615, 285}, "Label1"),
                     textBox("txtOther", {1080, 480, 615, 285}),
                     checkBox("chkPlain", "Plain", {120, 1200, 1215, 255}),
                     preset,
                     optionButton("optA", "A", {120, 1800, 975, 195}, "letters", "first letter"),
                     optionButton("optB", "B", {1080, 1800, 975, 195}, "letters", "second letter"),
                     optionButton("opt1", "1", {120, 2100, 975, 195}, "digits", "first digit"),
                     optionButton("opt2", "2", {1080, 2100, 975, 195}, "digits", "second digit"),
                     button("Command1", "Apply", {120, 2400, 1215, 495}),
                     greyed},
        .tabOrder = {"txtCode", "txtOther", "Command1"},
        .initialFocus = "txtOther",
    };
}

// What the user is left with after an error. The drivers hand it out in an optional that stays
// empty until something was reported.
struct Report {
    std::string message;
    std::string focus;  // the control that has the focus after the report

    // Lets EXPECT_EQ compare an optional<Report> with a Report in one step. An empty optional is
    // unequal to any Report, so a report that did not come fails the test as well.
    friend bool operator==(const Report&, const Report&) = default;
};

// A question as the user sees it.
struct Asked {
    std::string text;
    std::string proceed;
    std::string alternative;
    Question::Choice defaultChoice = Question::Choice::Cancel;

    friend bool operator==(const Asked&, const Asked&) = default;
};

// Turns each act of the user into a direct call on the in-memory window and reads the results from
// the lists that window keeps. The two drivers share no base class: the typed tests call them by
// member name, so a function added to one for a test has to exist in the other with the same
// meaning.
class FakeDriver {
public:
    explicit FakeDriver(const Form& form) : window_(form) {}

    WindowModel& window() { return window_; }
    // Nothing in memory has to become active, so the wait is over at once and the tests'
    // ASSERT_TRUE passes.
    bool settle() { return true; }
    // The command goes to the window whatever its state. Refusing a disabled one is therefore left
    // to the window, and that is what the tests on disabled commands measure.
    void choose(const std::string& command) { window_.fire(command); }
    void useCloseControl() { window_.requestClose(); }
    void dropFile(const std::string& path) { window_.dropFile(path); }
    // An empty optional stands for Cancel and an empty string for a dialog closed without a name.
    // Answers have to be queued before the window asks.
    void answerFileDialog(std::optional<std::string> answer) {
        window_.fileAnswers.push_back(std::move(answer));
    }
    std::vector<FileChoice> dialogs() const { return window_.dialogs; }
    std::optional<Report> lastReport() const {
        // back() on an empty vector is undefined, so the case without a report is answered first.
        if (window_.errors.empty()) return std::nullopt;
        return Report{window_.errors.back().message, window_.errors.back().focus};
    }
    void answerQuestion(Question::Choice choice) { window_.questionAnswers.push_back(choice); }
    std::optional<Asked> lastQuestion() const {
        if (window_.questions.empty()) return std::nullopt;
        const Question& q = window_.questions.back();
        return Asked{q.text, q.proceed, q.alternative, q.defaultChoice};
    }
    // Keys that type text into a box whose cursor stands at its end.
    void type(const std::string& box, const std::string& text) { window_.type(box, text); }
    // The title and the heading of the structure view; nothing while there is none.
    std::optional<std::pair<std::string, std::string>> view() const {
        // Without a view there is nothing to dereference; the empty result is what the test of the
        // record view expects before showRecordView.
        if (!window_.view) return std::nullopt;
        return std::pair{window_.view->title, window_.view->heading};
    }

private:
    testing::FakeWindow window_;
};

// Works the Qt window through actions, mouse, keys and events, with three hooks in place of the
// dialogs that would otherwise wait for a user. The hooks are set through free functions and hold
// `this`, so a driver has to stay at one address, and a second one alive at the same time would
// take over the hooks of the first.
class QtDriver {
public:
    explicit QtDriver(const Form& form) : window_(form) {
        ui::setFileChooser([this](QWidget*, const ui::OpenDialog& dialog) -> std::optional<QString> {
            // Recorded before the answer is looked up, so dialogs() also lists a dialog for which
            // the test queued no answer.
            dialogs_.push_back({dialog.title.toStdString(), dialog.folder.toStdString(), dialog.extension.toStdString()});
            // The filter's name follows from the extension: "MONS" has to come with "MONS files",
            // and an empty extension with an empty name.
            EXPECT_EQ(dialog.filesName, dialog.extension.isEmpty() ? QString() : dialog.extension + " files");
            // ADD_FAILURE marks the test as failed but does not leave the function. The empty
            // result then acts as a Cancel, so the test runs on and front() is not called on an
            // empty vector.
            if (answers_.empty()) {
                ADD_FAILURE() << "the test gave no answer for the file dialog";
                return std::nullopt;
            }
            // Copied out before the erase, which destroys the element. Taking from the front hands
            // the answers out in the order the test queued them.
            const auto answer = answers_.front();
            answers_.erase(answers_.begin());
            // Only Cancel ends here. An empty string goes on as a present but empty QString, so it
            // is left to the window to turn "no name" into no file.
            if (!answer) return std::nullopt;
            return QString::fromStdString(*answer);
        });
        ui::setMessageSink([this](QWidget*, const QString&, const QString& text) {
            // Keeps the latest message as UTF-8, so a euro sign compares equal to the bytes E2 82
            // AC in the test's literal. The title is not recorded.
            message_ = text.toUtf8().toStdString();
        });
        ui::setQuestionSink([this](QWidget*, const QString&, const Question& q) {
            // Stored before the answer is looked up, so lastQuestion() shows the question even
            // when the test forgot to queue an answer.
            question_ = Asked{q.text, q.proceed, q.alternative, q.defaultChoice};
            if (questionAnswers_.empty()) {
                ADD_FAILURE() << "the test gave no answer for the question";
                return Question::Choice::Cancel;
            }
            const Question::Choice answer = questionAnswers_.front();
            questionAnswers_.erase(questionAnswers_.begin());
            return answer;
        });
    }
    // The hooks hold `this`, and the body of a destructor runs while the members still exist, so
    // this is the last point at which to put others in their place. Afterwards the queues go first
    // and window_, declared first, goes last.
    ~QtDriver() { testing::installFailingDialogs(); }

    WindowModel& window() { return window_; }
    // The focus only moves in an active window.
    bool settle() { return QTest::qWaitForWindowActive(window_.widget()); }
    void choose(const std::string& command) {
        // A menu entry is found as an action and triggered; any other name is taken as a control
        // and clicked. In Qt a disabled action ignores trigger() and a disabled button ignores the
        // click, so both ways respect the enabled state.
        if (QAction* a = window_.action(command)) return a->trigger();
        QTest::mouseClick(window_.control(command), Qt::LeftButton);
    }
    void useCloseControl() { window_.widget()->close(); }
    // A drag of one local file over the window and its drop, then the events it leaves.
    void dropFile(const std::string& path) {
        // The events keep a bare pointer to this object, so it has to live until both have been
        // handled; on the stack it does.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QWidget* target = window_.widget();
        const QPoint at = target->rect().center();
        // QApplication passes a drop on to the widget that accepted the drag before it, so the
        // enter event has to be sent first. Without it the drop would reach no one.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Delivers what the drop may have put in the event queue, because the test reads the
        // handler's result as soon as this function returns.
        QApplication::processEvents();
    }
    void answerFileDialog(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
    std::vector<FileChoice> dialogs() const { return dialogs_; }
    std::optional<Report> lastReport() const {
        if (!message_) return std::nullopt;
        // Read when the test asks, not when the message appeared, so the focus has to have moved
        // by then. It is null while no widget has the focus, and the report then carries an empty
        // name.
        const QWidget* focus = QApplication::focusWidget();
        return Report{*message_, focus ? focus->objectName().toStdString() : std::string()};
    }
    void answerQuestion(Question::Choice choice) { questionAnswers_.push_back(choice); }
    std::optional<Asked> lastQuestion() const { return question_; }
    // The keys, sent to the focused box with its cursor at its end.
    void type(const std::string& box, const std::string& text) {
        auto* e = qobject_cast<QLineEdit*>(window_.control(box));
        // A failed ASSERT leaves this function but not the test that called it; the test goes on
        // and fails again at its own check of the text.
        ASSERT_NE(e, nullptr) << box;
        e->setFocus();
        // `false` moves the cursor without marking, which also drops a selection. With text still
        // selected, the first key would replace it instead of adding to it.
        e->end(false);
        // Real key events rather than setText(), so the box's own handling of its limit and of NUL
        // pictures takes part.
        QTest::keyClicks(e, ui::toQString(text));
    }
    std::optional<std::pair<std::string, std::string>> view() const {
        // recordView() is null until a view has been shown, so this check has to come before both
        // reads.
        if (!window_.recordView()) return std::nullopt;
        return std::pair{window_.recordView()->windowTitle().toStdString(),
                         window_.recordView()->heading()->text().toStdString()};
    }

private:
    ui::QtWindow window_;
    // Answers still to be given, the next one at the front.
    std::vector<std::optional<std::string>> answers_;
    std::vector<FileChoice> dialogs_;
    // Empty until the first message. That keeps "nothing was reported" apart from a report with an
    // empty text.
    std::optional<std::string> message_;
    std::vector<Question::Choice> questionAnswers_;
    std::optional<Asked> question_;
};

// Gives each test a new form and a new window. Tests reach the members through `this->` because
// the base depends on the template parameter, and gtest is written `::testing` because a plain
// `testing` finds tavo's own namespace first.
template <class Driver>
class WindowContract : public ::testing::Test {
protected:
    // form_ is declared before driver_, so it is ready when the driver is built from it and
    // outlives the driver at the end. Swapping the two declarations would hand the driver a form
    // that is not yet built.
    WindowContract() : form_(contractForm()), driver_(form_) {}
    WindowModel& window() { return driver_.window(); }

    Form form_;
    Driver driver_;
};

// gtest puts this name behind the suite's, as in WindowContract/FakeWindow, where it would
// otherwise number the types 0 and 1. A third driver would need a branch of its own, since
// whatever is not FakeDriver is called QtWindow.
struct DriverNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, FakeDriver> ? "FakeWindow" : "QtWindow";
    }
};

using Drivers = ::testing::Types<FakeDriver, QtDriver>;
// Runs each test below once per driver. A test may therefore use nothing but WindowModel and the
// functions both drivers have.
TYPED_TEST_SUITE(WindowContract, Drivers, DriverNames);

TYPED_TEST(WindowContract, TextBoxesHoldEveryByteEachOnItsOwn) {
    std::string all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The last text needs its length of 3: built from the literal alone it would stop at the first
    // NUL and be empty.
    const std::string texts[] = {"", "AB", all, std::string(300, '\xFF'), std::string("\0\0x", 3)};
    for (const std::string& t : texts) {
        // Both boxes are set before either is read, so boxes that shared their text would give
        // "other" for txtCode.
        this->window().setText("txtCode", t);
        this->window().setText("txtOther", "other");
        EXPECT_EQ(this->window().text("txtCode"), t);
        EXPECT_EQ(this->window().text("txtOther"), "other");
    }
}

// A limit cuts every longer text that is set, and the text the box holds when it is given;
// another box keeps any length.
TYPED_TEST(WindowContract, ALimitedBoxHoldsAtMostItsLimit) {
    WindowModel& w = this->window();
    w.setText("txtCode", "ABCDEFG");
    // The box holds seven characters at this moment, so the limit has to act on them at once and
    // not wait for the next setText().
    w.setTextLimit("txtCode", 4);
    EXPECT_EQ(w.text("txtCode"), "ABCD") << "the text it held";
    // The text of exactly four characters stays whole, and five NULs become four: a NUL counts
    // like any other character.
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"AB", "AB"},
        {"WXYZ", "WXYZ"},
        {"ABCDEF", "ABCD"},
        {std::string(5, '\0'), std::string(4, '\0')},
    };
    for (const auto& [set, held] : rows) {
        w.setText("txtCode", set);
        EXPECT_EQ(w.text("txtCode"), held) << set;
    }
    w.setText("txtOther", std::string(300, 'x'));
    EXPECT_EQ(w.text("txtOther"), std::string(300, 'x'));
    // The limit goes up from 4 to 6. Eight characters cut to six show that the old limit is gone,
    // as it would have left "ABCD".
    w.setTextLimit("txtCode", 6);
    w.setText("txtCode", "ABCDEFGH");
    EXPECT_EQ(w.text("txtCode"), "ABCDEF") << "a later limit takes the place of the earlier";
    for (const char* name : {"nothing", "Label1", "chkPlain", "Command1"})
        EXPECT_THROW(w.setTextLimit(name, 4), std::logic_error) << name;
}

// What the keys type into a box whose cursor stands at its end: nothing past its limit, and
// into a box that shows nothing but NUL pictures, in their place.
TYPED_TEST(WindowContract, TypingStopsAtTheLimitAndReplacesNulPictures) {
    struct Row {
        std::string before;
        std::string typed;
        std::string after;
    };
    const std::string nul(1, '\0');
    // With the limit at 4, "AB" and the keys CDEF give "ABCD": C and D fit, E and F are dropped.
    // Two NULs alone give way to FIRED, of which four letters fit. One real character changes
    // that: the NULs beside the A stay and use up the limit, so of "BC" only B finds room.
    const Row rows[] = {
        {"", "AB", "AB"},
        {"AB", "CDEF", "ABCD"},
        {"ABCD", "E", "ABCD"},
        {nul + nul + nul + nul, "FIRE", "FIRE"},
        {nul + nul, "FIRED", "FIRE"},
        {"A" + nul + nul, "B", "A" + nul + nul + "B"},
        {nul + "A" + nul, "BC", nul + "A" + nul + "B"},
    };
    this->window().setTextLimit("txtCode", 4);
    // The keys need a focused box and the focus needs an active window, so the window is shown and
    // awaited before the first row.
    this->window().show();
    ASSERT_TRUE(this->driver_.settle());
    for (const Row& row : rows) {
        this->window().setText("txtCode", row.before);
        this->driver_.type("txtCode", row.typed);
        EXPECT_EQ(this->window().text("txtCode"), row.after) << row.typed;
    }
    this->window().setText("txtOther", nul + nul);
    this->driver_.type("txtOther", "LONGER TEXT");
    EXPECT_EQ(this->window().text("txtOther"), "LONGER TEXT") << "a box without a limit";
}

TYPED_TEST(WindowContract, CheckBoxesStartAsTheFormSaysAndKeepWhatIsSet) {
    // Read before any set, so these two values can come from nowhere but the form.
    EXPECT_FALSE(this->window().checked("chkPlain"));
    EXPECT_TRUE(this->window().checked("chkPreset"));
    this->window().setChecked("chkPlain", true);
    this->window().setChecked("chkPreset", false);
    EXPECT_TRUE(this->window().checked("chkPlain"));
    EXPECT_FALSE(this->window().checked("chkPreset"));
}

TYPED_TEST(WindowContract, OptionGroupsAreExclusiveEachOnItsOwnAndCanBeCleared) {
    struct Step {
        const char* option;
        bool on;
        bool a, b, one, two;  // what the four buttons then show
    };
    // Each step acts on what the one before left. Choosing opt2 leaves optA on, optB then replaces
    // optA, and switching optB off empties its group. A Qt exclusive group does not by itself let
    // its checked button be unchecked, so that fourth step needs the window's help. Switching off
    // optA, already off, changes nothing.
    const Step steps[] = {
        {"optA", true, true, false, false, false},  {"opt2", true, true, false, false, true},
        {"optB", true, false, true, false, true},   {"optB", false, false, false, false, true},
        {"optA", false, false, false, false, true}, {"opt1", true, false, false, true, false},
    };
    for (const Step& s : steps) {
        this->window().setSelected(s.option, s.on);
        EXPECT_EQ(this->window().selected("optA"), s.a) << s.option << " " << s.on;
        EXPECT_EQ(this->window().selected("optB"), s.b) << s.option << " " << s.on;
        EXPECT_EQ(this->window().selected("opt1"), s.one) << s.option << " " << s.on;
        EXPECT_EQ(this->window().selected("opt2"), s.two) << s.option << " " << s.on;
    }
}

TYPED_TEST(WindowContract, RefusesUnknownNamesAndTheWrongKindOfControl) {
    WindowModel& w = this->window();
    // One name the form does not have and one of each kind that is not a text box. Reading and
    // writing both have to throw, since a silent default would hide a misspelt name.
    for (const char* name : {"nothing", "Label1", "chkPlain", "optA", "Command1"}) {
        EXPECT_THROW(w.text(name), std::logic_error) << name;
        EXPECT_THROW(w.setText(name, "x"), std::logic_error) << name;
    }
    for (const char* name : {"nothing", "txtCode", "optA", "Label1"}) {
        EXPECT_THROW(w.checked(name), std::logic_error) << name;
        EXPECT_THROW(w.setChecked(name, true), std::logic_error) << name;
    }
    for (const char* name : {"nothing", "txtCode", "chkPlain", "Label1"}) {
        EXPECT_THROW(w.selected(name), std::logic_error) << name;
        EXPECT_THROW(w.setSelected(name, true), std::logic_error) << name;
    }
    // Menu entries and buttons are commands; an option button or check box is not, although a user
    // can click it.
    for (const char* name : {"nothing", "txtCode", "chkPlain", "optA", "Label1"})
        EXPECT_THROW(w.onCommand(name, [] {}), std::logic_error) << name;
}

TYPED_TEST(WindowContract, ShowsHidesAndRaisesWhatIsShown) {
    WindowModel& w = this->window();
    EXPECT_FALSE(w.visible()) << "a new window waits to be shown";
    w.show();
    EXPECT_TRUE(w.visible());
    // Raising a shown window must not change whether it is visible.
    w.raise();
    EXPECT_TRUE(w.visible());
    w.hide();
    EXPECT_FALSE(w.visible());
    w.show();
    EXPECT_TRUE(w.visible());
}

TYPED_TEST(WindowContract, CommandsRunByNameOncePerChoice) {
    std::map<std::string, int> runs;
    for (const char* name : {"mnuOpen", "mnuClose", "Command1"})
        this->window().onCommand(name, [&runs, name] { ++runs[name]; });
    this->window().show();
    ASSERT_TRUE(this->driver_.settle());
    this->driver_.choose("mnuOpen");
    this->driver_.choose("Command1");
    this->driver_.choose("Command1");
    // mnuClose has a handler but is not chosen, so it has no entry at all: `++runs[name]` creates
    // one at the first run. The whole map is compared, so a command that ran under another's name
    // would show.
    EXPECT_EQ(runs, (std::map<std::string, int>{{"mnuOpen", 1}, {"Command1", 2}}));

    int later = 0;
    this->window().onCommand("Command1", [&later] { ++later; });
    this->driver_.choose("Command1");
    EXPECT_EQ(later, 1);
    EXPECT_EQ(runs["Command1"], 2) << "a later handler takes the place of the earlier";
}

TYPED_TEST(WindowContract, DisabledCommandsRunNothingUntilEnabledAgain) {
    std::map<std::string, int> runs;
    for (const char* name : {"mnuClose", "Command1"})
        this->window().onCommand(name, [&runs, name] { ++runs[name]; });
    this->window().show();
    ASSERT_TRUE(this->driver_.settle());
    for (const char* name : {"mnuClose", "Command1"}) {
        // Disabled after its handler was set. The second loop sets no handler again, so the first
        // one has to survive the time in which the command was off.
        this->window().setCommandEnabled(name, false);
        this->driver_.choose(name);
    }
    EXPECT_TRUE(runs.empty());
    for (const char* name : {"mnuClose", "Command1"}) {
        this->window().setCommandEnabled(name, true);
        this->driver_.choose(name);
    }
    EXPECT_EQ(runs, (std::map<std::string, int>{{"mnuClose", 1}, {"Command1", 1}}));
    for (const char* name : {"nothing", "txtCode", "Label1"})
        EXPECT_THROW(this->window().setCommandEnabled(name, false), std::logic_error) << name;
}

TYPED_TEST(WindowContract, CommandsGreyedByTheFormRunNothingUntilEnabled) {
    std::map<std::string, int> runs;
    for (const char* name : {"mnuGrey", "cmdGrey"})
        this->window().onCommand(name, [&runs, name] { ++runs[name]; });
    this->window().show();
    ASSERT_TRUE(this->driver_.settle());
    // Setting a handler must not enable a command the form greyed, so the choice still has to run
    // nothing here.
    for (const char* name : {"mnuGrey", "cmdGrey"}) this->driver_.choose(name);
    EXPECT_TRUE(runs.empty());
    for (const char* name : {"mnuGrey", "cmdGrey"}) {
        this->window().setCommandEnabled(name, true);
        this->driver_.choose(name);
    }
    EXPECT_EQ(runs, (std::map<std::string, int>{{"mnuGrey", 1}, {"cmdGrey", 1}}));
}

TYPED_TEST(WindowContract, QuestionGivesTheUsersAnswerAndShowsItsChoices) {
    using Choice = Question::Choice;
    struct Row {
        Question question;
        Choice answer;
    };
    // Several rows give an answer that differs from the default choice, such as default Proceed
    // with answer Cancel, so a window that simply returned the default would fail.
    const Row rows[] = {
        {{"\"a.mons\" has changed on disk. Overwrite it?", "Overwrite"}, Choice::Cancel},
        {{"Open it anyway? \xE2\x82\xAC", "Open"}, Choice::Proceed},
        {{"Go ahead?", "Go", Choice::Proceed}, Choice::Cancel},
        {{"Changed. Overwrite it?", "Overwrite", Choice::Cancel, "Reload"}, Choice::Alternative},
        {{"Changed again. Overwrite it?", "Overwrite", Choice::Alternative, "Reload"}, Choice::Proceed},
    };
    for (const Row& row : rows) {
        // Queued first because ask() comes back with the answer: once it has been called, the test
        // has no chance to give one.
        this->driver_.answerQuestion(row.answer);
        EXPECT_EQ(this->window().ask(row.question), row.answer) << row.question.text;
        const Question& q = row.question;
        EXPECT_EQ(this->driver_.lastQuestion(), (Asked{q.text, q.proceed, q.alternative, q.defaultChoice}));
    }
}

TYPED_TEST(WindowContract, CloseControlRunsTheHandlerInsteadOfClosing) {
    int asked = 0;
    // This handler counts and does not hide the window, so a window that is still visible
    // afterwards proves that the close itself was held back.
    this->window().onCloseRequest([&] { ++asked; });
    this->window().show();
    this->driver_.useCloseControl();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(this->window().visible()) << "only the handler closes";
}

TYPED_TEST(WindowContract, DroppedFileReachesTheHandlerOnce) {
    std::vector<std::string> dropped;
    this->window().show();
    this->driver_.dropFile("/tmp/before.mons");  // no handler yet: nothing happens
    this->window().onFileDropped([&](const std::string& path) { dropped.push_back(path); });
    // The name is split after \x9C because a hex escape takes in every hex digit that follows, and
    // the b and e of "ber" are hex digits.
    const std::vector<std::string> paths = {systemPath("/tmp/a.mons"),
                                            systemPath("/tmp/dir with space/\xC3\x9C" "ber.PRGR")};
    for (const std::string& path : paths) this->driver_.dropFile(path);
    // Comparing the whole list checks number and order too. A file kept from the drop before the
    // handler was set would stand first and fail here.
    EXPECT_EQ(dropped, paths);
}

TYPED_TEST(WindowContract, FileDialogIsTheOneAskedForAndGivesNothingForCancelOrNoName) {
    struct Row {
        FileChoice choice;
        std::optional<std::string> answer;
        std::optional<std::string> chosen;
    };
    // A cancelled dialog and one that returns an empty name both have to come out as no file;
    // otherwise a caller could try to open "".
    const Row rows[] = {
        {{"Open MONS File", "", "MONS"}, systemPath("/tmp/a.mons"), systemPath("/tmp/a.mons")},
        {{"Open PROJ File", "/tmp/some folder", "PROJ"}, systemPath("/tmp/some folder/\xC3\xA9.proj"),
         systemPath("/tmp/some folder/\xC3\xA9.proj")},
        {{"Open File", "/tmp", ""}, std::nullopt, std::nullopt},
        {{"Open PRGR File", "/tmp", "PRGR"}, "", std::nullopt},
    };
    std::vector<FileChoice> asked;
    for (const Row& row : rows) {
        this->driver_.answerFileDialog(row.answer);
        EXPECT_EQ(this->window().chooseFile(row.choice), row.chosen) << row.choice.title;
        asked.push_back(row.choice);
    }
    // Title, folder and extension must reach the dialog as the caller gave them, with one dialog
    // for each call.
    EXPECT_EQ(this->driver_.dialogs(), asked);
}

TYPED_TEST(WindowContract, ReportKeepsTheMessageAndFocusesTheNamedBox) {
    this->window().show();
    ASSERT_TRUE(this->driver_.settle());
    const std::string message = "Code: \"3x\" is not a whole number \xE2\x82\xAC";
    this->window().reportError(message, "txtCode");
    EXPECT_EQ(this->driver_.lastReport(), (Report{message, "txtCode"}));
    // A second report to another box shows that both the message and the focus follow the latest
    // call.
    this->window().reportError("Second", "txtOther");
    EXPECT_EQ(this->driver_.lastReport(), (Report{"Second", "txtOther"}));
    EXPECT_THROW(this->window().reportError("To nothing", "nothing"), std::logic_error);
}

TYPED_TEST(WindowContract, RecordViewIsMadeByShowAndOnlyThenUpdated) {
    const RecordView first{.title = "Contract Editor - Header", .heading = "File: /tmp/a.mons"};
    const RecordView second{.title = "Contract Editor - Header", .heading = "File: /tmp/\xC3\xA9.mons"};
    this->window().show();
    // The view handed over here has to be dropped, not kept for later: the next line still finds
    // none.
    this->window().updateRecordView(first);
    EXPECT_EQ(this->driver_.view(), std::nullopt) << "an update makes no view";
    this->window().showRecordView(first);
    EXPECT_EQ(this->driver_.view(), std::pair(first.title, first.heading));
    this->window().updateRecordView(second);
    EXPECT_EQ(this->driver_.view(), std::pair(second.title, second.heading));
}

}  // namespace
}  // namespace tavo
