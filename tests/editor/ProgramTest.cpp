// The program's editors and its main window, over in-memory windows: one editor per kind,
// created on first use; entries without an action do nothing; Quit and the close control
// end the program without touching an editor.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavo
