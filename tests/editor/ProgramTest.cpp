// The program's editors and its main window, over in-memory windows: one editor per kind,
// created on first use; entries without an action do nothing; Quit and the close control
// end the program without touching an editor; files named at the start open in the editors
// of their kinds.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "editor/Program.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

constexpr FieldSpec kTinyFields[] = {byteField("Value", 0), fixedText("Raw1", 1, 3)};
constexpr RecordLayout TinyRecord{"TinyRecord", kTinyFields, 4};

const Form frmTiny{
    .name = "frmTiny",
    .caption = "Tiny Editor",
    .client = {1500, 1500},
    .menus = {{"mnuFile", "File", {{"mnuOpen", "Open..."}, {"mnuClose", "Close"}}}},
    .controls = {textBox("txtValue", {0, 0, 615, 285}), button("Command1", "Apply", {0, 600, 1215, 495})},
};
const std::vector<FieldBinding> kTinyBindings = {number("txtValue", TinyRecord, "Value")};
const EditorDefinition kTinyEditor{&frmTiny, &TinyRecord, &kTinyBindings, "mnuOpen"};

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : program_(windows_.factory(), [this] { ++quits_; }) {
        program_.addEditor(EditorKind::Proj, kTinyEditor);
        program_.start();
    }
    testing::FakeWindow& main() { return *windows_.made.front(); }

    testing::FakeWindows windows_;
    int quits_ = 0;
    Program program_;
};

TEST_F(ProgramTest, StartsOnTheMainWindowAlone) {
    ASSERT_EQ(windows_.made.size(), 1u);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(program_.editor(EditorKind::Proj), nullptr) << "no editor exists before its entry is chosen";
}

TEST_F(ProgramTest, AnEntryShowsItsOneEditor) {
    main().fire("mnuPROJ");
    ASSERT_EQ(windows_.made.size(), 2u);
    testing::FakeWindow& editor = windows_.last();
    EXPECT_TRUE(editor.visible());

    testing::TempFolder folder;
    const std::string path = folder.file("p.dat", {1, 2, 3, 4});
    editor.fileAnswers.push_back(path);
    editor.fire("mnuOpen");
    editor.setText("txtValue", "9");
    editor.fire("mnuClose");
    EXPECT_FALSE(editor.visible());

    main().fire("mnuPROJ");
    main().fire("mnuPROJ");
    EXPECT_EQ(windows_.made.size(), 2u) << "the same editor, not a second one";
    EXPECT_TRUE(editor.visible());
    EXPECT_EQ(editor.raised, 1) << "the second choice, with the editor visible, raises it";
    EXPECT_EQ(editor.text("txtValue"), "9");
    EXPECT_EQ(program_.editor(EditorKind::Proj)->path(), path);
}

TEST_F(ProgramTest, EntriesWithoutAnEditorDoNothing) {
    for (const char* entry : {"mnuUNIT", "mnuSTLI", "mnuLPGR", "mnuCORE"})
        EXPECT_FALSE(main().hasHandler(entry)) << entry;
    main().fire("mnuMONS");  // no MONS editor in this program
    EXPECT_EQ(windows_.made.size(), 1u);
    EXPECT_TRUE(main().errors.empty());
}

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

TEST(EditorKindTest, ComesFromTheExtensionInAnyLetterCase) {
    const std::vector<std::pair<std::string, std::optional<EditorKind>>> rows = {
        {"UNIT.MONS", EditorKind::Mons},  {"unit.mons", EditorKind::Mons}, {"dir/a.Proj", EditorKind::Proj},
        {"G.PrGr", EditorKind::Prgr},     {"a.b.prgr", EditorKind::Prgr},  {"UNIT.MONS.bak", std::nullopt},
        {"MONS", std::nullopt},           {"unit.mon", std::nullopt},      {"x.mons/unit", std::nullopt},
        {"notes.txt", std::nullopt},      {"unit.monss", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& [path, kind] : rows) EXPECT_EQ(editorKindOf(path), kind) << path;
}

// A program with an editor of each kind, to which files are given by name.
class OpenFilesTest : public ::testing::Test {
protected:
    OpenFilesTest() : program_(windows_.factory(), [] {}) {
        for (EditorKind kind : {EditorKind::Mons, EditorKind::Proj, EditorKind::Prgr})
            program_.addEditor(kind, kTinyEditor);
        program_.start();
    }
    testing::FakeWindow& main() { return *windows_.made.front(); }
    testing::FakeWindow* window(EditorKind kind) {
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
    program_.openFiles({mons, notes, prgr});

    ASSERT_NE(window(EditorKind::Mons), nullptr);
    ASSERT_NE(window(EditorKind::Prgr), nullptr);
    EXPECT_EQ(window(EditorKind::Proj), nullptr) << "no PROJ file was named";
    for (const auto& [kind, path, value] : {std::tuple{EditorKind::Mons, mons, "11"},
                                            std::tuple{EditorKind::Prgr, prgr, "13"}}) {
        EXPECT_TRUE(window(kind)->visible());
        EXPECT_EQ(program_.editor(kind)->path(), path);
        EXPECT_EQ(window(kind)->text("txtValue"), value);
        EXPECT_TRUE(window(kind)->errors.empty());
    }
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
    EXPECT_EQ(program_.editor(EditorKind::Proj)->path(), second);
    EXPECT_EQ(window(EditorKind::Proj)->text("txtValue"), "2");
    EXPECT_EQ(windows_.made.size(), 2u) << "one editor of the kind";
}

// A file that cannot be read gets exactly the message that File > Open gives for it, from
// the editor it was meant for, and the next file still opens.
TEST_F(OpenFilesTest, UnreadableFileIsReportedAsFileOpenReportsIt) {
    const std::string missing = (folder_.path() / "gone.MONS").string();
    const std::string tooShort = folder_.file("short.prgr", {1, 2});
    const std::string good = folder_.file("fine.proj", {7, 'a', 'b', 'c'});
    program_.openFiles({missing, tooShort, good});

    Program byDialog(windows_.factory(), [] {});
    byDialog.addEditor(EditorKind::Mons, kTinyEditor);
    byDialog.start();
    byDialog.showEditor(EditorKind::Mons);
    testing::FakeWindow& dialogWindow = windows_.last();
    const std::pair<EditorKind, std::string> failures[] = {{EditorKind::Mons, missing},
                                                           {EditorKind::Prgr, tooShort}};
    for (const auto& [kind, path] : failures) {
        SCOPED_TRACE(path);
        dialogWindow.errors.clear();
        dialogWindow.fileAnswers.push_back(path);
        dialogWindow.fire("mnuOpen");
        ASSERT_EQ(dialogWindow.errors.size(), 1u);
        ASSERT_NE(window(kind), nullptr);
        EXPECT_TRUE(window(kind)->visible());
        ASSERT_EQ(window(kind)->errors.size(), 1u);
        EXPECT_EQ(window(kind)->errors[0].message, dialogWindow.errors[0].message);
        EXPECT_EQ(program_.editor(kind)->path(), "");
    }
    EXPECT_EQ(program_.editor(EditorKind::Proj)->path(), good);
    EXPECT_TRUE(main().errors.empty());
}

}  // namespace
}  // namespace tavo
