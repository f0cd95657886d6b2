// The editor frame over a small record and window: the load and apply rule of every
// binding kind, and Open, Apply and Close with their failures.
#include <gtest/gtest.h>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::FakeWindow;

// A 16-byte record with one field of each use.
constexpr FieldSpec kTestFields[] = {
    fixedText("Raw00", 0, 2), fixedText("Code", 2, 4), byteField("Count", 6), byteField("Heal", 7),
    byteField("Pass", 8),     byteField("Target", 9),  byteField("M1", 10),   byteField("M2", 11),
    byteField("Later", 12),   fixedText("Raw13", 13, 3),
};
// The ten fields cover all sixteen bytes without a gap: 2 for Raw00, 4 for Code, seven single
// bytes from Count to Later, and 3 for Raw13. Raw00 and Raw13 have no binding, so a change to them
// in a saved file is a fault.
constexpr RecordLayout TestRecord{"TestRecord", kTestFields, 16};
static_assert(checkLayout(TestRecord).ok());

// Plain enumerators of type size_t, so that they index a Bytes value without a cast. They repeat
// the offsets of kTestFields by hand; a field moved there has to be moved here too.
enum Offset : std::size_t { Code = 2, Count = 6, Heal = 7, Pass = 8, Target = 9, M1 = 10, M2 = 11, Later = 12 };

// The control names are the link between this form, kTestBindings and the strings in the tests, so
// a rename has to reach all three. The three options share the group "target", and their captions
// 80 and D0 are the stored values 128 and 208 in hexadecimal.
const Form frmTest{
    .name = "frmTest",
    .caption = "Test Editor",
    .client = {3000, 3000},
    .menus = {{"mnuFile", "&File", {{"mnuOpen", "&Open..."}, separator("mnuLine"), {"mnuClose", "&Close"}}}},
    .controls = {label("Label1", "Code:", {0, 0, 600, 255}), textBox("txtCode", {600, 0, 615, 285}, "Label1"),
                 label("Label2", "Count:", {0, 300, 600, 255}), textBox("txtCount", {600, 300, 615, 285}, "Label2"),
                 checkBox("chkHeal", "Heal", {0, 600, 900, 255}), checkBox("chkPass", "Pass", {0, 900, 900, 255}),
                 checkBox("chkSwitch", "Switch", {0, 1200, 900, 255}),
                 optionButton("opt0", "0", {0, 1500, 500, 195}, "target", "none"),
                 optionButton("opt1", "80", {500, 1500, 500, 195}, "target", "some"),
                 optionButton("opt2", "D0", {1000, 1500, 500, 195}, "target", "all"),
                 textBox("txtMarks", {0, 1800, 735, 285}),
                 [] {
                     // This box is given no label as txtCode and txtCount are, so its title is set
                     // by hand; the lambda allows that inside the initializer.
                     FormControl c = textBox("txtLater", {0, 2100, 375, 285});
                     c.title = "Later box:";
                     return c;
                 }(),
                 button("Command1", "Apply", {1500, 2400, 1215, 495})},
};

// Options and values of the choice pair up by position: opt0 is 0, opt1 is 128, opt2 is 208. The
// on and off values of Pass, 10 and 255, are both nonzero, and a byte such as 3 is neither, which
// is what tells the two load rules apart. chkSwitch appears here only as the condition on chkPass.
const std::vector<FieldBinding> kTestBindings = {
    text("txtCode", TestRecord, "Code"),
    number("txtCount", TestRecord, "Count"),
    flag("chkHeal", TestRecord, "Heal", 204, 0, LoadRule::CheckedIfOn),
    onlyWhenChecked(flag("chkPass", TestRecord, "Pass", 10, 255, LoadRule::CheckedIfNotOff), "chkSwitch"),
    choice({"opt0", "opt1", "opt2"}, TestRecord, "Target", {0, 128, 208}),
    display("txtMarks", TestRecord, {"M1", "M2"}),
    number("txtLater", TestRecord, "Later"),
};

// The temporary folder and the windows are declared before the editor, so they are built before it
// takes the window factory and destroyed after it.
class RecordEditorTest : public ::testing::Test {
protected:
    // The switch starts checked so that the Pass binding takes part in Apply; a test that wants
    // the byte left alone clears the switch itself.
    RecordEditorTest() : editor_(definition(), windows_.factory()) {
        editor_.show();
        window().setChecked("chkSwitch", true);
    }

    static EditorDefinition definition() {
        EditorDefinition d{&frmTest, &TestRecord, &kTestBindings, "mnuOpen"};
        return d;
    }
    FakeWindow& window() { return windows_.last(); }

    // A record with every shown field at a plain value, opaque bytes random.
    static Bytes record(unsigned seed = 1) {
        // Random bytes go in first and the known values over them, so Raw00 and Raw13 hold bytes
        // that a comparison of the whole file would miss if Apply disturbed them. The same seed
        // gives the same record.
        Bytes b = testing::randomBytes(16, seed);
        const char* code = "WXYZ";
        std::copy(code, code + 4, b.begin() + Code);
        b[Count] = 5;
        b[Heal] = 204;
        b[Pass] = 255;
        b[Target] = 128;
        b[M1] = 25;
        b[M2] = 5;
        b[Later] = 9;
        return b;
    }
    // Calls with the default name write the same path, so a test can replace the file's contents
    // and open it again; a test that needs two files at once passes a second name.
    std::string fileWith(const Bytes& bytes, const std::string& name = "test.dat") const {
        return folder_.file(name, bytes);
    }
    // The answer has to be queued before the menu command fires, because the editor asks for the
    // file while the command runs.
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire("mnuOpen");
    }
    void pressApply() { window().fire("Command1"); }

    testing::TempFolder folder_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
};

// One editor serves all rows, so each Open also has to replace what the row before left in the
// controls.
TEST_F(RecordEditorTest, LoadFollowsTheRuleOfEachKind) {
    struct Row {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        std::function<void(FakeWindow&)> expect;
    };
    // A row changes one byte of the plain record and checks the control it feeds. The text with a
    // NUL is built with an explicit length, since a plain literal would end at "WX".
    const Row rows[] = {
        {"number", Count, 0, [](FakeWindow& w) { EXPECT_EQ(w.text("txtCount"), "0"); }},
        {"number", Count, 255, [](FakeWindow& w) { EXPECT_EQ(w.text("txtCount"), "255"); }},
        {"text keeps NULs", Code + 2, 0, [](FakeWindow& w) { EXPECT_EQ(w.text("txtCode"), std::string("WX\0Z", 4)); }},
        {"text keeps spaces", Code + 3, ' ', [](FakeWindow& w) { EXPECT_EQ(w.text("txtCode"), "WXY "); }},
        {"on value checks", Heal, 204, [](FakeWindow& w) { EXPECT_TRUE(w.checked("chkHeal")); }},
        {"other than on clears", Heal, 7, [](FakeWindow& w) { EXPECT_FALSE(w.checked("chkHeal")); }},
        {"off value clears", Pass, 255, [](FakeWindow& w) { EXPECT_FALSE(w.checked("chkPass")); }},
        {"other than off checks", Pass, 3, [](FakeWindow& w) { EXPECT_TRUE(w.checked("chkPass")); }},
        {"on value checks too", Pass, 10, [](FakeWindow& w) { EXPECT_TRUE(w.checked("chkPass")); }},
        {"choice selects", Target, 208,
         [](FakeWindow& w) {
             EXPECT_FALSE(w.selected("opt0"));
             EXPECT_FALSE(w.selected("opt1"));
             EXPECT_TRUE(w.selected("opt2"));
         }},
        {"display 25 5", M1, 25, [](FakeWindow& w) { EXPECT_EQ(w.text("txtMarks"), "255"); }},
        {"display 2 55", M1, 2,
         [](FakeWindow& w) { EXPECT_EQ(w.text("txtMarks"), "25") << "M2 stays 5 in this row"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starting from a fresh record keeps the byte of an earlier row out of this one.
        Bytes bytes = record();
        bytes[row.offset] = row.value;
        openFile(fileWith(bytes));
        row.expect(window());
    }
    // The display joins the decimal numbers with nothing between them, so 2 and 55 read "255" just
    // as 25 and 5 do. Two zero bytes give "00": a zero is shown, not left out.
    Bytes bytes = record();
    bytes[M1] = 2;
    bytes[M2] = 55;
    openFile(fileWith(bytes));
    EXPECT_EQ(window().text("txtMarks"), "255");
    bytes[M1] = bytes[M2] = 0;
    openFile(fileWith(bytes));
    EXPECT_EQ(window().text("txtMarks"), "00");
}

// Apply is checked against the whole file, so a rule that stores the right byte but touches a
// neighbour fails as well.
TEST_F(RecordEditorTest, ApplyFollowsTheRuleOfEachKind) {
    struct Row {
        const char* what;
        std::size_t loadOffset;  // byte set in the file before Open
        std::uint8_t loadValue;
        std::function<void(FakeWindow&)> edit;
        std::size_t offset;  // where to look after Apply
        // The bytes expected from offset on, one or several; the display row lists M1 and M2
        // together, 25 and 5.
        std::vector<std::uint8_t> stored;
    };
    // No edit by the user: these rows show that loading and applying alone can change a byte, such
    // as Heal going from 7 to 0.
    const auto none = [](FakeWindow&) {};
    const Row rows[] = {
        {"text filled with spaces", Code, 'W', [](FakeWindow& w) { w.setText("txtCode", "AB"); }, Code,
         {'A', 'B', ' ', ' '}},
        {"number", Count, 5, [](FakeWindow& w) { w.setText("txtCount", "007"); }, Count, {7}},
        {"CheckedIfOn over 7 stores off", Heal, 7, none, Heal, {0}},
        {"CheckedIfOn kept on", Heal, 204, none, Heal, {204}},
        {"CheckedIfNotOff over 3 stores on", Pass, 3, none, Pass, {10}},
        {"CheckedIfNotOff cleared by the user", Pass, 3, [](FakeWindow& w) { w.setChecked("chkPass", false); },
         Pass, {255}},
        {"switch clear leaves the byte", Pass, 3,
         [](FakeWindow& w) {
             // Clearing chkPass would store 255 if the switch were checked; with the switch clear,
             // the loaded 3 has to survive.
             w.setChecked("chkSwitch", false);
             w.setChecked("chkPass", false);
         },
         Pass, {3}},
        {"choice stores the selected value", Target, 128, [](FakeWindow& w) { w.setSelected("opt2", true); },
         Target, {208}},
        {"display is never read back", M1, 25, [](FakeWindow& w) { w.setText("txtMarks", "99"); }, M1, {25, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row that clears the switch would otherwise affect the rows after it, because Open
        // does not restore a control without a binding.
        window().setChecked("chkSwitch", true);
        Bytes bytes = record();
        bytes[row.loadOffset] = row.loadValue;
        const std::string path = fileWith(bytes);
        openFile(path);
        row.edit(window());
        pressApply();
        // The message is evaluated only when the assertion fails, so front() is not reached on an
        // empty list.
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;

        Bytes expected = bytes;
        // The two check boxes rewrite their byte in any row, whatever the row is about: a Heal
        // other than 204 loads unchecked and is stored as 0, a Pass other than 255 loads checked
        // and is stored as 10.
        if (bytes[Heal] != 204) expected[Heal] = 0;
        if (window().checked("chkSwitch") && bytes[Pass] != 255) expected[Pass] = 10;
        // The row's own bytes go in last because they overrule the general rule: where the user
        // clears chkPass, 3 first becomes 10 above and then 255 here.
        std::copy(row.stored.begin(), row.stored.end(), expected.begin() + static_cast<long>(row.offset));
        EXPECT_EQ(testing::contents(path), expected);
        // The image in memory has to match the file after Apply, since a later Apply starts from
        // it.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), editor_.image().bytes().begin()));
    }
}

// A text box holds no more characters than its field, a number box any number of digits;
// after Apply every box keeps what was typed, and only the display shows what the file now
// holds.
TEST_F(RecordEditorTest, BoxesHoldTheirFieldAndKeepWhatWasTypedThroughApply) {
    const std::string path = fileWith(record());
    openFile(path);
    // Six characters go into a box for a field of four, and the last two are dropped on entry, not
    // at Apply.
    window().setText("txtCode", "ABCDEF");
    EXPECT_EQ(window().text("txtCode"), "ABCD");
    window().setText("txtCount", "0000000007");
    EXPECT_EQ(window().text("txtCount"), "0000000007");
    // Shorter than the field, so that the text typed, "AB", and the text stored, "AB" with two
    // spaces, can be told apart after Apply.
    window().setText("txtCode", "AB");
    pressApply();
    ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    EXPECT_EQ(window().text("txtCode"), "AB") << "as typed, though stored filled with spaces";
    EXPECT_EQ(window().text("txtCount"), "0000000007");
    EXPECT_EQ(testing::contents(path)[Count], 7);
    EXPECT_EQ(editor_.image().readText(*TestRecord.ref("Code")), "AB  ");
}

TEST_F(RecordEditorTest, ChoiceOutsideTheValuesKeepsTheGroupAndTheByte) {
    Bytes odd = record();
    // 85 is none of the choice's values 0, 128 and 208.
    odd[Target] = 85;

    // No option selected yet: 85 survives Apply.
    const std::string path = fileWith(odd);
    openFile(path);
    EXPECT_FALSE(window().selected("opt0") || window().selected("opt1") || window().selected("opt2"));
    pressApply();
    EXPECT_EQ(testing::contents(path)[Target], 85);

    // After a file that selected "80", the odd value leaves "80" selected and Apply stores 128.
    openFile(fileWith(record(), "other.dat"));
    EXPECT_TRUE(window().selected("opt1"));
    // A value that matches no option leaves the selection as it is. So the option from the other
    // file, opt1, is still selected, and Apply writes its 128 over the 85.
    openFile(path);
    EXPECT_TRUE(window().selected("opt1"));
    pressApply();
    EXPECT_EQ(testing::contents(path)[Target], 128);
}

TEST_F(RecordEditorTest, CancelledDialogChangesNothing) {
    window().fileAnswers.push_back(std::nullopt);
    window().fire("mnuOpen");
    EXPECT_TRUE(editor_.path().empty());
    // Equal to a newly made image, so nothing was loaded.
    EXPECT_EQ(editor_.image(), RecordImage(TestRecord));

    const std::string first = fileWith(record());
    openFile(first);
    window().setText("txtCount", "42");
    // A dialog can end with no answer or with an empty path; both count as cancelled.
    for (const std::optional<std::string>& cancel : {std::optional<std::string>(), std::optional<std::string>("")}) {
        window().fileAnswers.push_back(cancel);
        window().fire("mnuOpen");
    }
    EXPECT_EQ(editor_.path(), first);
    EXPECT_EQ(window().text("txtCount"), "42");
    // Apply shows that the path and the edit both outlived the cancelled dialogs: the 42 lands in
    // the first file.
    pressApply();
    EXPECT_EQ(testing::contents(first)[Count], 42);
    EXPECT_TRUE(window().errors.empty());
}

TEST_F(RecordEditorTest, CloseAndShowKeepEverything) {
    const std::string path = fileWith(record());
    openFile(path);
    window().setText("txtCode", "QQ");
    window().setChecked("chkSwitch", false);
    window().setSelected("opt0", true);

    window().fire("mnuClose");
    EXPECT_FALSE(window().visible());
    editor_.show();
    EXPECT_TRUE(window().visible());
    // Close hides the window and show brings the same one back; a second window would have lost
    // the edits checked below.
    EXPECT_EQ(windows_.made.size(), 1u);
    EXPECT_EQ(window().text("txtCode"), "QQ");
    EXPECT_FALSE(window().checked("chkSwitch"));
    EXPECT_TRUE(window().selected("opt0"));
    EXPECT_EQ(editor_.path(), path);

    window().requestClose();
    EXPECT_FALSE(window().visible()) << "the title bar's close control hides like Close";
    editor_.show();
    editor_.show();
    // Of the four calls of show so far, counting the constructor's, only the last found the window
    // visible, hence one raise.
    EXPECT_EQ(window().raised, 1) << "showing a visible editor raises it";

    pressApply();
    EXPECT_EQ(testing::contents(path)[Code], 'Q');
}

TEST_F(RecordEditorTest, ApplyingTwiceWritesTheSameBytes) {
    const std::string path = fileWith(record());
    openFile(path);
    window().setText("txtCount", "200");
    pressApply();
    // The boxes keep what was typed, so the second Apply stores the same values over the same
    // record and must change nothing.
    const Bytes once = testing::contents(path);
    pressApply();
    EXPECT_EQ(testing::contents(path), once);
}

TEST_F(RecordEditorTest, ApplyBeforeAnyOpenWritesNothing) {
    // Both number boxes hold valid numbers, which leaves the missing file as the one thing to
    // report.
    window().setText("txtCount", "1");
    window().setText("txtLater", "1");
    pressApply();
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_NE(window().errors[0].message.find("No file is open"), std::string::npos);
    EXPECT_EQ(editor_.image(), RecordImage(TestRecord));
}

TEST_F(RecordEditorTest, FailedReadKeepsThePathAndTheImageTogether) {
    const std::string good = fileWith(record());
    openFile(good);
    const RecordImage before = editor_.image();
    window().setText("txtCount", "77");

    // Three bytes cannot fill the sixteen of the record, so the read fails after the dialog has
    // already given a new path. The editor must not take that path while it still shows the old
    // record.
    const std::string shortFile = fileWith(Bytes(3, 1), "short.dat");
    openFile(shortFile);
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_NE(window().errors[0].message.find(shortFile), std::string::npos);
    EXPECT_EQ(editor_.path(), good);
    EXPECT_EQ(editor_.image(), before);
    EXPECT_EQ(window().text("txtCount"), "77") << "no load ran";

    // The pending 77 goes to the file that is still open, and the short file stays as it was.
    pressApply();
    EXPECT_EQ(testing::contents(good)[Count], 77);
    EXPECT_EQ(testing::contents(shortFile), Bytes(3, 1));
}

TEST_F(RecordEditorTest, FailedWriteKeepsTheImage) {
    const std::string path = fileWith(record());
    openFile(path);
    const RecordImage before = editor_.image();
    // With the file gone the write has to fail. Apply must not create it anew, and the image must
    // keep the old Count of 5 instead of the 1 that never reached the disk.
    std::filesystem::remove(path);
    window().setText("txtCount", "1");
    pressApply();
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_NE(window().errors[0].message.find(path), std::string::npos);
    EXPECT_EQ(editor_.image(), before);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RecordEditorTest, OpenReplacesEditsButNotUnboundControls) {
    const std::string path = fileWith(record());
    openFile(path);
    window().setText("txtCode", "EDIT");
    window().setChecked("chkHeal", false);
    window().setChecked("chkSwitch", false);
    openFile(path);
    EXPECT_EQ(window().text("txtCode"), "WXYZ");
    EXPECT_TRUE(window().checked("chkHeal"));
    EXPECT_FALSE(window().checked("chkSwitch")) << "a control without a binding keeps its state";
}

TEST_F(RecordEditorTest, DialogStartsInTheFolderOfTheRememberedFile) {
    openFile(fileWith(record()));
    window().fileAnswers.push_back(std::nullopt);
    window().fire("mnuOpen");
    // The first dialog had no remembered file and so no folder; the second starts where the opened
    // file lies.
    ASSERT_EQ(window().dialogFolders.size(), 2u);
    EXPECT_EQ(window().dialogFolders[0], "");
    EXPECT_EQ(window().dialogFolders[1], folder_.path().string());
}

// File > Open asks for a dialog titled for the editor's kind that lists the kind's files
// first; an editor of no kind asks for all files.
TEST(RecordEditorOpen, TheDialogIsTitledForTheKindAndListsItsFilesFirst) {
    // The definition is held by reference, so the local one below is declared before the table of
    // cases that refers to it.
    struct Case {
        const EditorDefinition& definition;
        FileChoice asked;
    };
    const EditorDefinition test{&frmTest, &TestRecord, &kTestBindings, "mnuOpen"};
    const Case cases[] = {
        {monsEditor(), {"Open MONS File", "", "MONS"}},
        {projEditor(), {"Open PROJ File", "", "PROJ"}},
        {prgrEditor(), {"Open PRGR File", "", "PRGR"}},
        {test, {"Open File", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.title);
        testing::FakeWindows windows;
        RecordEditor editor(c.definition, windows.factory());
        editor.show();
        // Cancelling ends the command once the dialog has been asked for; no file is needed to see
        // how it was asked.
        windows.last().fileAnswers.push_back(std::nullopt);
        windows.last().fire(c.definition.openCommand);
        EXPECT_EQ(windows.last().dialogs, std::vector<FileChoice>{c.asked});
    }
}

TEST(RecordEditorSteps, SpecialStepRunsAfterTheBindingsAndBeforeTheWrite) {
    testing::TempFolder folder;
    testing::FakeWindows windows;
    EditorDefinition d{&frmTest, &TestRecord, &kTestBindings, "mnuOpen"};
    std::string seenCode;
    // The step sees the code already filled to four characters, which shows that the bindings ran
    // first. The 255 it puts into M2 can reach the file only from here, because a display is not
    // read back, so finding it there shows that the write came after.
    d.afterApply = [&](const WindowModel& w, RecordImage& image) {
        seenCode = image.readText(*TestRecord.ref("Code"));
        if (!w.text("txtCode").empty()) image.writeByte(*TestRecord.ref("M2"), 255);
    };
    RecordEditor editor(d, windows.factory());
    editor.show();
    const std::string path = folder.file("t.dat", Bytes(16, 0));
    windows.last().fileAnswers.push_back(path);
    windows.last().fire("mnuOpen");
    windows.last().setText("txtCode", "NEW");
    windows.last().fire("Command1");
    EXPECT_EQ(seenCode, "NEW ");
    EXPECT_EQ(testing::contents(path)[M2], 255);
    EXPECT_EQ(windows.last().text("txtMarks"), "0255") << "the display shows what the file now holds";
    EXPECT_EQ(windows.last().text("txtCode"), "NEW") << "the box keeps what was typed";
}

// A wrong binding is refused when it is made, before any window exists: an unknown field, a text
// over a byte field, a number over a text field, two options with one value, and a display of no
// fields.
TEST(FieldBindingTable, RefusesUnknownFieldsAndWrongKinds) {
    EXPECT_THROW(text("txtX", TestRecord, "Nothing"), std::invalid_argument);
    EXPECT_THROW(text("txtX", TestRecord, "Count"), std::invalid_argument);
    EXPECT_THROW(number("txtX", TestRecord, "Code"), std::invalid_argument);
    EXPECT_THROW(choice({"a", "b"}, TestRecord, "Target", {1}), std::invalid_argument);
    EXPECT_THROW(display("txtX", TestRecord, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tavo
