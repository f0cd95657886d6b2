// The program's editors and its main window, over in-memory windows: one editor per kind,
// created on first use; entries without an action do nothing; Quit and the close control
// end the program without touching an editor; files named at the start, or dropped onto the
// main window, open in the editors of their kinds, folders in the table windows, and an
// editor hands a file named for another kind over to that kind's editor when the user says
// so.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "editor/Program.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

// One byte of value and three bytes of text fill the 4-byte record exactly, so a test can tell
// files apart by their first byte alone: {11, 'a', 'b', 'c'} must show "11" in txtValue.
constexpr FieldSpec kTinyFields[] = {byteField("Value", 0), fixedText("Raw1", 1, 3)};
constexpr RecordLayout TinyRecord{"TinyRecord", kTinyFields, 4};

// The smallest form these tests need: one box to show the value, one entry to open a file and one
// to close the window. The tests fire the entries and read the box by these names, so a rename
// here must be followed there.
const Form frmTiny{
    .name = "frmTiny",
    .caption = "Tiny Editor",
    .client = {1500, 1500},
    .menus = {{"mnuFile", "File", {{"mnuOpen", "Open..."}, {"mnuClose", "Close"}}}},
    .controls = {textBox("txtValue", {0, 0, 615, 285}), button("Command1", "Apply", {0, 600, 1215, 495})},
};
const std::vector<FieldBinding> kTinyBindings = {number("txtValue", TinyRecord, "Value")};
// Holds pointers to the form, the layout and the bindings, which is why those are constants at
// namespace scope. No kind is set here; the tests that ask about a file of another kind set one
// through kindEditor.
const EditorDefinition kTinyEditor{&frmTiny, &TinyRecord, &kTinyBindings, "mnuOpen"};

// The order of the members matters: program_ is built from the factory of windows_ and its quit
// callback counts in quits_, so both are declared before it and are destroyed after it.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : program_(windows_.factory(), [this] { ++quits_; }) {
        program_.addEditor(Kind::Proj, kTinyEditor);
        program_.start();
    }
    // Relies on the main window being the first one the program makes. Editors are made later, so
    // windows_.last() is the main window only until an entry has been chosen.
    testing::FakeWindow& main() { return *windows_.made.front(); }

    testing::FakeWindows windows_;
    int quits_ = 0;
    Program program_;
};

TEST_F(ProgramTest, StartsOnTheMainWindowAlone) {
    ASSERT_EQ(windows_.made.size(), 1u);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(program_.editor(Kind::Proj), nullptr) << "no editor exists before its entry is chosen";
}

// Closing only hides the editor. The path and the typed "9", which was never applied, must both be
// there when the entry shows it again.
TEST_F(ProgramTest, AnEntryShowsItsOneEditor) {
    main().fire("mnuPROJ");
    ASSERT_EQ(windows_.made.size(), 2u);
    testing::FakeWindow& editor = windows_.last();
    EXPECT_TRUE(editor.visible());

    testing::TempFolder folder;
    const std::string path = folder.file("p.dat", {1, 2, 3, 4});
    // The answer is queued before the entry fires, because the fake window takes it as the file
    // the user picks in the dialog.
    editor.fileAnswers.push_back(path);
    editor.fire("mnuOpen");
    editor.setText("txtValue", "9");
    editor.fire("mnuClose");
    EXPECT_FALSE(editor.visible());

    main().fire("mnuPROJ");
    main().fire("mnuPROJ");
    EXPECT_EQ(windows_.made.size(), 2u) << "the same editor, not a second one";
    EXPECT_TRUE(editor.visible());
    // The entry is chosen three times in this test: the first makes the editor, the second shows
    // the hidden one, and only the third finds it visible. A count of 1 therefore also proves that
    // showing a hidden window is not counted as raising it.
    EXPECT_EQ(editor.raised, 1) << "the second choice, with the editor visible, raises it";
    EXPECT_EQ(editor.text("txtValue"), "9");
    EXPECT_EQ(program_.editor(Kind::Proj)->path(), path);
}

TEST_F(ProgramTest, EntriesWithoutAnEditorDoNothing) {
    for (const char* entry : {"mnuUNIT", "mnuSTLI", "mnuLPGR", "mnuCORE"})
        EXPECT_FALSE(main().hasHandler(entry)) << entry;
    main().fire("mnuMONS");  // no MONS editor in this program
    EXPECT_EQ(windows_.made.size(), 1u);
    EXPECT_TRUE(main().errors.empty());
}

// The typed 200 is never applied, so the file must still hold 5, 6, 7, 8 afterwards. Ending the
// program is only a call of the callback here, so the same program can be ended twice and the
// count goes from 1 to 2.
TEST_F(ProgramTest, QuitAndTheCloseControlEndTheProgramWithoutWriting) {
    main().fire("mnuPROJ");
    testing::TempFolder folder;
    const testing::Bytes original = {5, 6, 7, 8};
    const std::string path = folder.file("p.dat", original);
    windows_.last().fileAnswers.push_back(path);
    windows_.last().fire("mnuOpen");
    windows_.last().setText("txtValue", "200");

    main().fire("mnuQuit");
    EXPECT_EQ(quits_, 1);
    main().requestClose();
    EXPECT_EQ(quits_, 2);
    EXPECT_EQ(testing::contents(path), original);
    EXPECT_TRUE(windows_.last().errors.empty());
}

// Only what follows the last dot of the file name counts: "a.b.prgr" is a PRGR file, while
// "UNIT.MONS.bak" is of no kind. A dot in a folder name, as in "x.mons/unit", and a bare "MONS"
// without a dot give none either.
TEST(RecordKindTest, ComesFromTheExtensionInAnyLetterCase) {
    const std::vector<std::pair<std::string, std::optional<Kind>>> rows = {
        {"UNIT.MONS", Kind::Mons},  {"unit.mons", Kind::Mons}, {"dir/a.Proj", Kind::Proj},
        {"G.PrGr", Kind::Prgr},     {"a.b.prgr", Kind::Prgr},  {"UNIT.MONS.bak", std::nullopt},
        {"MONS", std::nullopt},           {"unit.mon", std::nullopt},      {"x.mons/unit", std::nullopt},
        {"notes.txt", std::nullopt},      {"unit.monss", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& [path, kind] : rows) {
        const RecordKind* named = kindNamedBy(path);
        // The null pointer for an unknown name becomes an empty optional, so one comparison covers
        // both kinds of row and prints the path on failure.
        EXPECT_EQ(named ? std::optional(named->id) : std::nullopt, kind) << path;
    }
}

// A program with an editor of each kind, to which files are given by name.
class OpenFilesTest : public ::testing::Test {
protected:
    // All three kinds share one definition, so their windows look alike. What tells the editors
    // apart is the kind they were added under and the value of the file they opened.
    OpenFilesTest() : program_(windows_.factory(), [] {}) {
        for (Kind kind : {Kind::Mons, Kind::Proj, Kind::Prgr})
            program_.addEditor(kind, kTinyEditor);
        program_.start();
    }
    testing::FakeWindow& main() { return *windows_.made.front(); }
    // Gives null while the editor of the kind has not been made, which lets a test check that a
    // file did not bring up an editor it has no business with.
    testing::FakeWindow* window(Kind kind) {
        RecordEditor* editor = program_.editor(kind);
        return editor ? dynamic_cast<testing::FakeWindow*>(editor->window()) : nullptr;
    }

    testing::TempFolder folder_;
    testing::FakeWindows windows_;
    Program program_;
};

TEST_F(OpenFilesTest, EachFileOpensInTheEditorOfItsKindAndAnUnknownOneIsNamed) {
    const std::string mons = folder_.file("UNIT.MONS", {11, 'a', 'b', 'c'});
    const std::string notes = folder_.file("notes.txt", {12, 'a', 'b', 'c'});
    const std::string prgr = folder_.file("g.PrGr", {13, 'a', 'b', 'c'});
    // The file of no kind stands between the two good ones on purpose: it must not keep g.PrGr
    // from opening.
    program_.openFiles({mons, notes, prgr});

    ASSERT_NE(window(Kind::Mons), nullptr);
    ASSERT_NE(window(Kind::Prgr), nullptr);
    EXPECT_EQ(window(Kind::Proj), nullptr) << "no PROJ file was named";
    for (const auto& [kind, path, value] : {std::tuple{Kind::Mons, mons, "11"},
                                            std::tuple{Kind::Prgr, prgr, "13"}}) {
        EXPECT_TRUE(window(kind)->visible());
        EXPECT_EQ(program_.editor(kind)->path(), path);
        EXPECT_EQ(window(kind)->text("txtValue"), value);
        EXPECT_TRUE(window(kind)->errors.empty());
    }
    // No editor is meant for notes.txt, so its message appears on the main window, and the windows
    // of the two editors stay without errors.
    ASSERT_EQ(main().errors.size(), 1u);
    EXPECT_EQ(main().errors[0].message,
              "\"" + notes +
                  "\" was not opened: the editor for a file is chosen by its extension, .MONS, .PROJ or "
                  ".PRGR (in any letter case).");
}

TEST_F(OpenFilesTest, LaterFileOfAKindReplacesTheEarlierOne) {
    const std::string first = folder_.file("a.proj", {1, 'a', 'b', 'c'});
    const std::string second = folder_.file("b.PROJ", {2, 'a', 'b', 'c'});
    program_.openFiles({first, second});
    EXPECT_EQ(program_.editor(Kind::Proj)->path(), second);
    EXPECT_EQ(window(Kind::Proj)->text("txtValue"), "2");
    EXPECT_EQ(windows_.made.size(), 2u) << "one editor of the kind";
}

// A file that cannot be read gets exactly the message that File > Open gives for it, from
// the editor it was meant for, and the next file still opens.
TEST_F(OpenFilesTest, UnreadableFileIsReportedAsFileOpenReportsIt) {
    // Two ways to fail: a file that was never created, and one of 2 bytes where a record takes 4.
    // The good file comes last, to show that neither failure stops the list.
    const std::string missing = (folder_.path() / "gone.MONS").string();
    const std::string tooShort = folder_.file("short.prgr", {1, 2});
    const std::string good = folder_.file("fine.proj", {7, 'a', 'b', 'c'});
    program_.openFiles({missing, tooShort, good});

    // This second program makes its windows through the same factory, so they are added behind
    // those of program_. main() still means the first program's window, and last() is the editor
    // just shown.
    Program byDialog(windows_.factory(), [] {});
    byDialog.addEditor(Kind::Mons, kTinyEditor);
    byDialog.start();
    byDialog.showEditor(Kind::Mons);
    testing::FakeWindow& dialogWindow = windows_.last();
    const std::pair<Kind, std::string> failures[] = {{Kind::Mons, missing},
                                                           {Kind::Prgr, tooShort}};
    for (const auto& [kind, path] : failures) {
        SCOPED_TRACE(path);
        // Cleared in each round, because one dialog window serves both files and the check below
        // expects exactly one message per file.
        dialogWindow.errors.clear();
        dialogWindow.fileAnswers.push_back(path);
        dialogWindow.fire("mnuOpen");
        ASSERT_EQ(dialogWindow.errors.size(), 1u);
        ASSERT_NE(window(kind), nullptr);
        EXPECT_TRUE(window(kind)->visible());
        ASSERT_EQ(window(kind)->errors.size(), 1u);
        EXPECT_EQ(window(kind)->errors[0].message, dialogWindow.errors[0].message);
        // A failed open leaves the editor visible but without a path, so it does not pass for an
        // editor of the file it could not read.
        EXPECT_EQ(program_.editor(kind)->path(), "");
    }
    EXPECT_EQ(program_.editor(Kind::Proj)->path(), good);
    EXPECT_TRUE(main().errors.empty());
}

// The table entries and folders, named or dropped, reach the table windows, which the
// program has only once the window layer gives them; files still go to the editors.
TEST_F(OpenFilesTest, TableEntriesAndFoldersReachTheTableWindows) {
    const std::string mons = folder_.file("UNIT.MONS", {11, 'a', 'b', 'c'});
    const std::string folder = folder_.path().string();
    main().fire("mnuMONSTable");  // no table windows yet: nothing happens
    program_.openFiles({folder});
    ASSERT_EQ(main().errors.size(), 1u) << "a folder without tables is no file of a known kind";

    std::vector<Kind> chosen;
    // Two callbacks stand in for the table windows, one given the kind of a chosen entry and one
    // given a folder. They only record their calls, so the order and number can be compared.
    std::vector<std::string> folders;
    program_.setTables({[&](Kind kind) { chosen.push_back(kind); },
                        [&](const std::string& f) { folders.push_back(f); }});
    for (const char* entry : {"mnuMONSTable", "mnuPROJTable", "mnuPRGRTable"}) main().fire(entry);
    EXPECT_EQ(chosen, (std::vector<Kind>{Kind::Mons, Kind::Proj, Kind::Prgr}));

    program_.openFiles({folder, mons});
    main().dropFile(folder);
    // Once from the list of names and once from the drop. The error count below stays at 1, left
    // from the folder that was named before the tables were set.
    EXPECT_EQ(folders, (std::vector<std::string>{folder, folder}));
    EXPECT_EQ(program_.editor(Kind::Mons)->path(), mons) << "a file still opens in its editor";
    EXPECT_EQ(main().errors.size(), 1u);
    EXPECT_EQ(windows_.made.size(), 2u) << "the main window and the MONS editor";
}

// A drop onto the main window does what naming the file at the start does.
TEST_F(OpenFilesTest, FileDroppedOntoTheMainWindowOpensAsANamedOneDoes) {
    const std::string prgr = folder_.file("g.PrGr", {13, 'a', 'b', 'c'});
    const std::string notes = folder_.file("notes.txt", {12, 'a', 'b', 'c'});
    main().dropFile(prgr);
    ASSERT_NE(window(Kind::Prgr), nullptr);
    EXPECT_TRUE(window(Kind::Prgr)->visible());
    EXPECT_EQ(program_.editor(Kind::Prgr)->path(), prgr);
    EXPECT_EQ(window(Kind::Prgr)->text("txtValue"), "13");
    EXPECT_EQ(window(Kind::Mons), nullptr);

    // The same file goes in by both routes, giving one message each; comparing the two texts shows
    // that a drop is refused in the same words as a named file.
    main().dropFile(notes);
    program_.openFiles({notes});
    ASSERT_EQ(main().errors.size(), 2u);
    EXPECT_EQ(main().errors[0].message, main().errors[1].message);
    EXPECT_NE(main().errors[0].message.find("notes.txt"), std::string::npos);
    EXPECT_EQ(windows_.made.size(), 2u) << "no editor for a name of no kind";
}

// Only the caption differs from the tiny form. It is what the question to the user calls each
// editor, so the two need different ones.
Form kindForm(const char* caption) {
    Form form = frmTiny;
    form.caption = caption;
    return form;
}
const Form frmMonsTiny = kindForm("MONS Tiny");
const Form frmProjTiny = kindForm("PROJ Tiny");
// Keeps the address of the form, so the form must outlive the definition; a temporary must not be
// passed. Setting the kind is what lets the editor notice a file named for another one.
EditorDefinition kindEditor(const Form& form, Kind kind) {
    EditorDefinition definition = kTinyEditor;
    definition.window = &form;
    definition.kind = kind;
    return definition;
}
const EditorDefinition kMonsTiny = kindEditor(frmMonsTiny, Kind::Mons);
const EditorDefinition kProjTiny = kindEditor(frmProjTiny, Kind::Proj);

// The MONS editor of a program that has a PROJ editor too, but none for PRGR files: a
// dropped or chosen PROJ file may go to the PROJ editor, a PRGR file only here.
TEST(HandOverTest, AFileOfAnotherKindGoesWhereTheUserSays) {
    using Choice = Question::Choice;
    // At most one of the two flags is set, and both are false for Cancel, which opens the file
    // nowhere. PRGR has no row for Alternative, since no editor could take the file.
    struct Case {
        const char* name;
        Choice answer;
        bool here, there;  // where it opens
    };
    const Case cases[] = {{"u.PROJ", Choice::Cancel, false, false},
                          {"u.PROJ", Choice::Proceed, true, false},
                          {"u.proj", Choice::Alternative, false, true},
                          {"u.PRGR", Choice::Cancel, false, false},
                          {"u.PRGR", Choice::Proceed, true, false}};
    testing::TempFolder folder;
    for (const bool byDrop : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byDrop ? " dropped" : " chosen") + ", answer " +
                         std::to_string(static_cast<int>(c.answer)));
            // Each of the ten runs, five cases by two routes, starts with fresh windows and a
            // fresh program, so a PROJ editor made in one run cannot be found in the next.
            testing::FakeWindows windows;
            Program program(windows.factory(), [] {});
            program.addEditor(Kind::Mons, kMonsTiny);
            program.addEditor(Kind::Proj, kProjTiny);
            program.start();
            program.showEditor(Kind::Mons);
            // Taken before the file is given, because a handed-over file makes the PROJ window,
            // and last() would then mean that one.
            testing::FakeWindow& mons = windows.last();
            const std::string path = folder.file(c.name, {21, 'a', 'b', 'c'});
            mons.questionAnswers = {c.answer};
            if (byDrop) {
                mons.dropFile(path);
            } else {
                mons.fileAnswers.push_back(path);
                mons.fire("mnuOpen");
            }

            ASSERT_EQ(mons.questions.size(), 1u);
            const Question& q = mons.questions[0];
            // The pointer can be used without a check, since every name in the table has a known
            // extension. PROJ is the only other kind with an editor here, so it alone brings the
            // offer to hand over.
            const bool offered = kindNamedBy(path)->id == Kind::Proj;
            const std::string start =
                "\"" + path + "\" is named as a " + (offered ? "PROJ" : "PRGR") + " file.";
            EXPECT_EQ(q.text, start + (offered ? " Open it in the PROJ Tiny, or here in the MONS Tiny?"
                                               : " Open it in the MONS Tiny anyway?"));
            EXPECT_EQ(q.proceed, offered ? "Open Here" : "Open");
            EXPECT_EQ(q.alternative, offered ? "Open in the PROJ Tiny" : "");
            // Whatever the file, the preset choice is the one that opens nothing.
            EXPECT_EQ(q.defaultChoice, Choice::Cancel);

            // With Alternative the MONS editor must stay empty: the file is handed over, not
            // opened in both.
            EXPECT_EQ(program.editor(Kind::Mons)->path(), c.here ? path : "");
            RecordEditor* proj = program.editor(Kind::Proj);
            EXPECT_EQ(proj != nullptr, c.there) << "the PROJ editor is made only to take the file";
            if (proj) {
                EXPECT_TRUE(proj->window()->visible());
                EXPECT_EQ(proj->path(), path);
                EXPECT_EQ(proj->window()->text("txtValue"), "21");
            }
            EXPECT_EQ(program.editor(Kind::Prgr), nullptr);
            // Being asked is not an error, and neither is declining, so no window may report one
            // in any run.
            for (const testing::FakeWindow* w : windows.made) EXPECT_TRUE(w->errors.empty());
        }
    }
}

}  // namespace
}  // namespace tavo
