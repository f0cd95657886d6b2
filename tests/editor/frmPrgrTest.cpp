// The PRGR editor over an in-memory window: its grid and binding table against the rules
// of the grid, what Open shows in every row, what Apply stores (the names, the numbers
// and the mark rule, which the PRGR table's Apply follows too), and Open then Apply on many
// random records. A bad number in any box
// is tested for the three editors at once (BadNumberTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "editor/RecordEditor.h"
#include "editor/RecordTable.h"
#include "editor/frmPrgr.h"
#include "record/RecordKinds.h"
#include "record/modPrgrDef.h"
#include "tests/editor/ReadFolder.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::FakeWindow;

constexpr int kRows = 15;
constexpr std::size_t kSize = 576;
constexpr std::size_t kNumber = 69;
constexpr std::size_t kSound = 76;

// Entry K starts at 96 + 32 (K - 1); its members at these offsets from the start.
constexpr std::size_t entry(int k) { return 96 + 32 * static_cast<std::size_t>(k - 1); }
enum Member : std::size_t { Name = 0, FirstNum = 9, SecondNum = 11, ThirdNum = 15, Mark1 = 20, Mark2 = 21 };

// A text followed by a decimal number, e.g. box("txtName", 5) is "txtName5". Built by
// appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::to_string(n).
std::string join(std::string text, int number) { return text.append(std::to_string(number)); }
std::string box(const char* prefix, int row) { return join(prefix, row); }

void put(Bytes& bytes, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

std::string textAt(const Bytes& bytes, std::size_t at, std::size_t n) {
    return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
}

// The name of entry K in the fixture: four printable characters, e.g. "PR07".
std::string fixtureName(int k) { return "PR" + std::string(k < 10 ? "0" : "") + std::to_string(k); }

// A record with random opaque bytes and plain values in every shown field. No mark is 255,
// so every mark that Apply sets can be seen.
Bytes fixture(unsigned seed = 1) {
    Bytes b = testing::randomBytes(kSize, seed);
    b[kNumber] = 15;
    put(b, kSound, "SND1");
    for (int k = 1; k <= kRows; ++k) {
        put(b, entry(k) + Name, fixtureName(k));
        b[entry(k) + FirstNum] = static_cast<std::uint8_t>(k);
        b[entry(k) + SecondNum] = static_cast<std::uint8_t>(100 + k);
        b[entry(k) + ThirdNum] = static_cast<std::uint8_t>(200 + k);
        b[entry(k) + Mark1] = static_cast<std::uint8_t>(k);
        b[entry(k) + Mark2] = 7;
    }
    return b;
}

// What an Apply without edits makes of a record: Mark1 of every entry 255, and Mark2 255
// where the loaded name box is not empty up to its first NUL, i.e. where the name's first
// byte is not NUL.
Bytes markedAsApplyLeavesIt(Bytes b) {
    for (int k = 1; k <= kRows; ++k) {
        b[entry(k) + Mark1] = 255;
        if (b[entry(k) + Name] != 0) b[entry(k) + Mark2] = 255;
    }
    return b;
}

class PrgrEditorTest : public ::testing::Test {
protected:
    PrgrEditorTest() : editor_(prgrEditor(), windows_.factory()) { editor_.show(); }

    FakeWindow& window() { return windows_.last(); }
    std::string fileWith(const Bytes& bytes, const std::string& name = "test.prgr") const {
        return folder_.file(name, bytes);
    }
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire("mnuOpen");
    }
    void pressApply() { window().fire("Command1"); }
    bool imageIs(const Bytes& bytes) const {
        return std::equal(bytes.begin(), bytes.begin() + static_cast<long>(kSize),
                          editor_.image().bytes().begin());
    }

    testing::TempFolder folder_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
};

// What every form keeps is checked for all forms at once (FormsTest.cpp); here what is PRGR's
// own: the window and its menus.
TEST(PrgrWindowContract, WindowAndMenus) {
    const Form& w = frmPrgr;
    EXPECT_EQ(w.caption, "PRGR Editor");
    EXPECT_EQ(w.client.width, 4815);
    EXPECT_EQ(w.client.height, 7755);
    EXPECT_FALSE(w.position.has_value()) << "the window system places it";
    EXPECT_EQ(w.border, Border::Sizable);
    EXPECT_TRUE(w.minimizeButton && w.maximizeButton);
    EXPECT_EQ(w.initialFocus, "txtNumber");

    ASSERT_EQ(w.menus.size(), 2u);
    EXPECT_EQ(w.menus[0].name, "mnuFile");
    EXPECT_EQ(w.menus[0].caption, "File");
    ASSERT_EQ(w.menus[0].entries.size(), 3u);
    EXPECT_EQ(w.menus[0].entries[0].name, "mnuOpen");
    EXPECT_EQ(w.menus[0].entries[0].caption, "Open PRGR...");
    EXPECT_EQ(w.menus[0].entries[1].name, "mnuLine1");
    EXPECT_TRUE(w.menus[0].entries[1].isSeparator());
    EXPECT_EQ(w.menus[0].entries[2].name, "mnuClose");
    EXPECT_EQ(w.menus[0].entries[2].caption, "Close");
    EXPECT_EQ(w.menus[1].name, "mnuEdit");
    EXPECT_EQ(w.menus[1].caption, "Edit");
    ASSERT_EQ(w.menus[1].entries.size(), 4u);
    EXPECT_EQ(w.menus[1].entries[0].name, "mnuHeader");
    EXPECT_EQ(w.menus[1].entries[0].caption, "Header");
    EXPECT_TRUE(w.menus[1].entries[1].isSeparator());
    EXPECT_EQ(w.menus[1].entries[2].name, "mnuUndoApply");
    EXPECT_EQ(w.menus[1].entries[2].caption, "&Undo Apply");
    EXPECT_FALSE(w.menus[1].entries[2].enabled);
    EXPECT_EQ(w.menus[1].entries[3].name, "mnuRedoApply");
    EXPECT_EQ(w.menus[1].entries[3].caption, "&Redo Apply");
    EXPECT_FALSE(w.menus[1].entries[3].enabled);
    // Only the two entries the program added have shortcuts.
    for (const FormMenu& m : w.menus)
        for (const MenuEntry& e : m.entries)
            EXPECT_EQ(e.shortcut.empty(), e.name != "mnuUndoApply" && e.name != "mnuRedoApply") << e.name;

    for (const FormControl& c : w.controls) EXPECT_TRUE(c.toolTip.empty()) << c.name;
    EXPECT_EQ(w.describe("txtNumber"), "Number of Proj codes:");
    EXPECT_EQ(w.describe("txtSound"), "Sound:");
}

// A box of the grid: the box bound to a member of a spawn entry, and that entry.
struct GridBox {
    const FieldBinding* binding;
    const FormControl* control;
    int entry;  // 1 to 15
};

std::vector<GridBox> gridBoxes() {
    std::vector<GridBox> boxes;
    for (const FieldBinding& b : frmPrgrBindings) {
        for (int k = 1; k <= kSpawnEntries; ++k)
            if (b.field().group == &spawnGroup(k)) boxes.push_back({&b, frmPrgr.control(b.control()), k});
    }
    return boxes;
}

// The grid by its rules, not by its numbers: one row per entry, top to bottom in file order,
// the rows and the boxes of a row apart; one column per member, left to right in the order of
// the members, each under the heading that names its boxes in messages; every box binds its
// own entry, and the tab order goes down each column, the columns from left to right.
TEST(PrgrWindowContract, TheGridHasARowPerEntryAndAColumnPerMember) {
    const std::vector<GridBox> boxes = gridBoxes();
    for (const GridBox& g : boxes) ASSERT_NE(g.control, nullptr) << g.binding->control();
    std::map<int, std::vector<GridBox>> rows;     // by entry
    std::map<int, std::vector<GridBox>> columns;  // by left edge
    for (const GridBox& g : boxes) {
        rows[g.entry].push_back(g);
        columns[g.control->rect.left].push_back(g);
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSpawnEntries));
    for (auto& [left, column] : columns)
        std::sort(column.begin(), column.end(), [](const GridBox& a, const GridBox& b) {
            return a.control->rect.top < b.control->rect.top;
        });

    // Rows: one top each, every row below the one before, the boxes of a row side by side.
    const FormControl* previous = nullptr;
    for (const auto& [k, row] : rows) {
        SCOPED_TRACE("row " + std::to_string(k));
        EXPECT_EQ(row.size(), columns.size()) << "a box in every column";
        const TwipsRect& first = row.front().control->rect;
        if (previous) {
            EXPECT_GE(first.top, previous->rect.top + previous->rect.height) << "rows overlap";
        }
        previous = row.front().control;
        std::vector<TwipsRect> places;
        for (const GridBox& g : row) {
            EXPECT_EQ(g.control->rect.top, first.top) << g.control->name;
            places.push_back(g.control->rect);
        }
        std::sort(places.begin(), places.end(),
                  [](const TwipsRect& a, const TwipsRect& b) { return a.left < b.left; });
        for (std::size_t i = 1; i < places.size(); ++i)
            EXPECT_GE(places[i].left, places[i - 1].left + places[i - 1].width) << "boxes of a row overlap";
    }

    // Columns: one member of every entry, the members in file order from left to right, each
    // column under its heading in the frame, which names its boxes.
    const FormControl* frame = frmPrgr.control("Frame1");
    ASSERT_NE(frame, nullptr);
    const FieldSpec* previousMember = nullptr;
    for (const auto& [left, column] : columns) {
        const FieldSpec* member = column.front().binding->field().field;
        SCOPED_TRACE(member->name);
        EXPECT_EQ(column.size(), static_cast<std::size_t>(kSpawnEntries)) << "a box in every row";
        if (previousMember) {
            EXPECT_GT(member->offset, previousMember->offset) << "columns in the order of the members";
        }
        previousMember = member;

        std::vector<const FormControl*> headings;
        for (const FormControl& c : frmPrgr.controls) {
            const bool above = c.parent == "Frame1" && frame->rect.left + c.rect.left == left;
            if (c.kind == ControlKind::Label && above) headings.push_back(&c);
        }
        ASSERT_EQ(headings.size(), 1u) << "one heading directly above the column";
        const FormControl& heading = *headings.front();
        EXPECT_LE(frame->rect.top + heading.rect.top + heading.rect.height, column.front().control->rect.top)
            << "the heading stands above the first row";
        if (heading.caption == "Proj") {
            EXPECT_EQ(member->name, "Name") << "the Proj column shows the entries' names";
        }
        for (const GridBox& g : column) {
            SCOPED_TRACE(g.control->name);
            const FieldBinding& b = *g.binding;
            EXPECT_EQ(b.field().field, member) << "one member in the whole column";
            for (const FieldRef& f : b.fields) EXPECT_EQ(f.group, &spawnGroup(g.entry)) << "its own entry";
            EXPECT_EQ(frmPrgr.describe(g.control->name),
                      heading.caption + ", row " + std::to_string(g.entry) + ":");
            const TwipsRect& r = g.control->rect;
            EXPECT_TRUE(r.left >= frame->rect.left && r.top >= frame->rect.top &&
                        r.left + r.width <= frame->rect.left + frame->rect.width &&
                        r.top + r.height <= frame->rect.top + frame->rect.height)
                << "the grid stands over the frame";
        }
    }

    // Every text box of the window shows a field.
    std::set<std::string> bound;
    for (const FieldBinding& b : frmPrgrBindings) bound.insert(b.controls.begin(), b.controls.end());
    for (const FormControl& c : frmPrgr.controls)
        if (c.kind == ControlKind::TextBox) {
            EXPECT_EQ(bound.count(c.name), 1u) << c.name << " shows no field";
        }

    // The tab order takes the grid column by column, each from its first row to its last.
    std::vector<std::string> inTabOrder;
    for (const std::string& name : frmPrgr.tabOrder)
        for (const GridBox& g : boxes)
            if (g.control->name == name) inTabOrder.push_back(name);
    std::vector<std::string> downTheColumns;
    for (const auto& [left, column] : columns)
        for (const GridBox& g : column)
            if (g.control->enabled) downTheColumns.push_back(g.control->name);
    EXPECT_EQ(inTabOrder, downTheColumns);
}

TEST_F(PrgrEditorTest, OpenShowsEveryRowWhateverNumberHolds) {
    for (const std::uint8_t number : {std::uint8_t{0}, std::uint8_t{15}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(number));
        Bytes bytes = fixture();
        bytes[kNumber] = number;
        openFile(fileWith(bytes));
        EXPECT_EQ(window().text("txtNumber"), std::to_string(number));
        EXPECT_EQ(window().text("txtSound"), "SND1");
        for (int k = 1; k <= kRows; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(window().text(box("txtName", k)), fixtureName(k));
            EXPECT_EQ(window().text(box("txt1stNum", k)), std::to_string(k));
            EXPECT_EQ(window().text(box("txt2ndNum", k)), std::to_string(100 + k));
            EXPECT_EQ(window().text(box("txt3rdNum", k)), std::to_string(200 + k));
            EXPECT_EQ(window().text(box("txt4thNum", k)), std::to_string(k) + "7");
        }
    }
    // Names keep their trailing spaces and NULs.
    Bytes bytes = fixture();
    put(bytes, entry(9) + Name, "A\0 \0"s);
    openFile(fileWith(bytes));
    EXPECT_EQ(window().text("txtName9"), "A\0 \0"s);
}

TEST_F(PrgrEditorTest, MarksShowAsOneTextWithoutSeparator) {
    struct Row {
        std::uint8_t mark1, mark2;
        const char* shown;
    };
    const Row rows[] = {{255, 255, "255255"}, {255, 0, "2550"}, {0, 0, "00"}, {1, 23, "123"}, {12, 3, "123"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        Bytes bytes = fixture();
        bytes[entry(3) + Mark1] = row.mark1;
        bytes[entry(3) + Mark2] = row.mark2;
        openFile(fileWith(bytes));
        EXPECT_EQ(window().text("txt4thNum3"), row.shown);
    }
}

TEST_F(PrgrEditorTest, ApplyStoresTheNameAndRunsTheMarkRule) {
    struct Row {
        const char* what;
        std::optional<std::string> inFile;  // the name bytes of entry 5 in the file, if not the fixture's
        std::optional<std::string> typed;   // what the user leaves in txtName5, if edited
        std::string stored;
        bool mark2Set;
    };
    const Row rows[] = {
        {"untouched name", {}, {}, "PR05", true},
        {"empty box", {}, "", "    ", false},
        {"two characters", {}, "AB", "AB  ", true},
        {"six characters, cut by the box", {}, "ABCDEF", "ABCD", true},
        {"only spaces", {}, "    ", "    ", true},
        {"one space", {}, " ", "    ", true},
        {"all-NUL name", "\0\0\0\0"s, {}, "\0\0\0\0"s, false},
        {"NUL first, letters after", "\0AB\0"s, {}, "\0AB\0"s, false},
        {"letter first, NULs after", "A\0\0\0"s, {}, "A\0\0\0"s, true},
        {"NUL typed into an empty box", {}, "\0"s, "\0   "s, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes bytes = fixture();
        if (row.inFile) put(bytes, entry(5) + Name, *row.inFile);
        const std::string path = fileWith(bytes);
        openFile(path);
        if (row.typed) window().setText("txtName5", *row.typed);
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;

        Bytes expected = bytes;
        for (int k = 1; k <= kRows; ++k) {
            expected[entry(k) + Mark1] = 255;
            if (k != 5) expected[entry(k) + Mark2] = 255;
        }
        put(expected, entry(5) + Name, row.stored);
        expected[entry(5) + Mark2] = row.mark2Set ? 255 : 7;
        EXPECT_EQ(testing::contents(path), expected);
        EXPECT_TRUE(imageIs(expected));
        EXPECT_EQ(window().text("txtName5"), row.typed ? row.typed->substr(0, 4) : row.stored)
            << "the box keeps what the user left in it";
        EXPECT_EQ(window().text("txt4thNum5"), row.mark2Set ? "255255" : "2557");
    }
}

// Keys typed into a name box: into one that shows nothing but NUL pictures (an unused entry)
// they go in place of the NULs, so that Apply stores the typed name and sets Mark2; into any
// other name they go behind it, as far as the box's four characters reach.
TEST_F(PrgrEditorTest, TypingIntoAnUnusedNameReplacesItsNuls) {
    struct Row {
        std::string inFile;
        std::string typed;
        std::string stored;
        bool mark2Set;
    };
    const Row rows[] = {
        {"\0\0\0\0"s, "FIRE", "FIRE", true},
        {"\0\0\0\0"s, "FIREBALL", "FIRE", true},
        {"\0\0\0\0"s, "AX", "AX  ", true},
        {"\0\0\0\0"s, "", "\0\0\0\0"s, false},
        {"AB\0\0"s, "C", "AB\0\0"s, true},
        {"AB  ", "C", "AB  ", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Bytes bytes = fixture();
        put(bytes, entry(5) + Name, row.inFile);
        const std::string path = fileWith(bytes);
        openFile(path);
        window().type("txtName5", row.typed);
        const std::string left = window().text("txtName5");
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
        const Bytes written = testing::contents(path);
        EXPECT_EQ(textAt(written, entry(5) + Name, 4), row.stored);
        EXPECT_EQ(written[entry(5) + Mark2], row.mark2Set ? 255 : 7);
        EXPECT_EQ(window().text("txtName5"), left) << "the box keeps what the user left in it";
    }
}

TEST_F(PrgrEditorTest, Mark2StaysSetAndTheColumnShowsWhatWasWritten) {
    Bytes bytes = fixture();
    put(bytes, entry(2) + Name, "    ");
    bytes[entry(2) + Mark1] = 0;
    bytes[entry(2) + Mark2] = 0;
    const std::string path = fileWith(bytes);
    openFile(path);
    window().setText("txtName2", "");  // no name in row 2 yet: the first Apply keeps Mark2
    pressApply();
    EXPECT_EQ(testing::contents(path)[entry(2) + Mark2], 0);

    window().setText("txtName2", "AXE");
    pressApply();
    EXPECT_EQ(testing::contents(path)[entry(2) + Mark2], 255);
    window().setText("txtName2", "");
    pressApply();
    const Bytes written = testing::contents(path);
    EXPECT_EQ(written[entry(2) + Mark2], 255) << "emptying the name does not clear the mark";
    EXPECT_EQ(textAt(written, entry(2) + Name, 4), "    ");
    EXPECT_TRUE(window().errors.empty());

    // After each Apply the column shows the marks the file now holds, as Open would.
    for (int k = 1; k <= kRows; ++k) EXPECT_EQ(window().text(box("txt4thNum", k)), "255255") << k;
    openFile(path);
    for (int k = 1; k <= kRows; ++k) EXPECT_EQ(window().text(box("txt4thNum", k)), "255255") << k;
}

// A name box that the user emptied stays empty through Apply, so the next Apply, made for
// another row, still finds it empty: the entry's Mark2 keeps its byte (245, entry 5's).
TEST_F(PrgrEditorTest, ASecondApplyAfterEmptyingANameLeavesItsMark) {
    Bytes bytes = fixture();
    bytes[entry(5) + Mark2] = 0;
    const std::string path = fileWith(bytes);
    openFile(path);
    window().setText("txtName5", "");
    pressApply();
    ASSERT_EQ(testing::contents(path)[245], 0);
    EXPECT_EQ(window().text("txtName5"), "");
    EXPECT_EQ(window().text("txt4thNum5"), "2550") << "the marks the file now holds";

    window().setText("txt1stNum3", "42");
    pressApply();
    const Bytes written = testing::contents(path);
    EXPECT_EQ(written[245], 0) << "Mark2 of entry 5";
    EXPECT_EQ(written[entry(3) + FirstNum], 42);
    EXPECT_EQ(textAt(written, entry(5) + Name, 4), "    ");
    EXPECT_TRUE(window().errors.empty());
}

// The PRGR table writes what the PRGR editor writes for the same edit: the edited row gets
// the editor's marks, each name cell standing for its name box; a row not edited is not
// written.
TEST(PrgrTableTest, TheTableWritesWhatTheEditorWritesForTheSameEdit) {
    struct Case {
        const char* what;
        const char* field;  // the table's column
        const char* box;    // the editor's box
        std::string text;
    };
    const Case cases[] = {
        {"a name typed into an unused entry", "Spawn3.Name", "txtName3", "ORC5"},
        {"a number in another row", "Spawn7.FirstNum", "txt1stNum7", "42"},
        {"the sound", "Sound", "txtSound", "BOOM"},
        // An emptied name is no name, in a cell as in a box, though the field holds spaces.
        {"a name emptied", "Spawn5.Name", "txtName5", ""},
    };
    Bytes bytes = fixture(3);
    put(bytes, entry(3) + Name, std::string(4, '\0'));
    bytes[entry(3) + Mark1] = bytes[entry(3) + Mark2] = 0;
    put(bytes, entry(5) + Name, "ORC1");
    bytes[entry(5) + Mark2] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder tableFolder, editorFolder;
        const std::string edited = tableFolder.file("a.prgr", bytes);
        const std::string untouched = tableFolder.file("b.prgr", bytes);
        RecordTable table(*findKind("prgr"));
        testing::readFolder(table, testing::utf8Of(tableFolder.path()), false);
        ASSERT_EQ(table.fileName(0), "a.prgr");
        ASSERT_EQ(table.setCell(0, *table.columnOf(c.field), c.text), std::nullopt);
        const RecordTable::Outcome outcome = table.apply([](const Question& q) {
            ADD_FAILURE() << q.text;
            return Question::Choice::Cancel;
        });
        EXPECT_EQ(outcome.written, 1u);

        testing::FakeWindows windows;
        RecordEditor editor(prgrEditor(), windows.factory());
        editor.show();
        FakeWindow& window = windows.last();
        const std::string path = editorFolder.file("a.prgr", bytes);
        window.fileAnswers.push_back(path);
        window.fire("mnuOpen");
        window.setText(c.box, c.text);
        window.fire("Command1");
        ASSERT_TRUE(window.errors.empty()) << window.errors.front().message;

        const Bytes written = testing::contents(edited);
        EXPECT_EQ(written, testing::contents(path));
        EXPECT_EQ(written[entry(3) + Mark1], 255);
        EXPECT_EQ(written[entry(3) + Mark2], c.box == std::string("txtName3") ? 255 : 0);
        EXPECT_EQ(written[entry(5) + Mark2], c.box == std::string("txtName5") ? 0 : 255);
        EXPECT_EQ(testing::contents(untouched), bytes);
        EXPECT_EQ(table.cell(0, *table.columnOf("Spawn3.Mark1")), "255") << "the row shows what was written";
    }
}

TEST_F(PrgrEditorTest, NumberZeroStillWritesAllFifteenRows) {
    const Bytes bytes = fixture();
    const std::string path = fileWith(bytes);
    openFile(path);
    window().setText("txtNumber", "0");
    window().setText("txtSound", "BOOM");
    for (int k = 1; k <= kRows; ++k) {
        window().setText(box("txtName", k), join("N", k));
        window().setText(box("txt1stNum", k), std::to_string(3 * k));
        window().setText(box("txt2ndNum", k), std::to_string(255 - k));
        window().setText(box("txt3rdNum", k), join("0", 40 + k));  // leading zero allowed
    }
    pressApply();
    ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;

    Bytes expected = bytes;
    expected[kNumber] = 0;
    put(expected, kSound, "BOOM");
    for (int k = 1; k <= kRows; ++k) {
        std::string name = join("N", k);
        name.resize(4, ' ');
        put(expected, entry(k) + Name, name);
        expected[entry(k) + FirstNum] = static_cast<std::uint8_t>(3 * k);
        expected[entry(k) + SecondNum] = static_cast<std::uint8_t>(255 - k);
        expected[entry(k) + ThirdNum] = static_cast<std::uint8_t>(40 + k);
        expected[entry(k) + Mark1] = 255;
        expected[entry(k) + Mark2] = 255;
    }
    EXPECT_EQ(testing::contents(path), expected);
}

// Open then Apply without an edit, on many random records, some with a tail behind the
// record and with names that are all NUL or begin or end with NUL: only Mark1 of every entry
// and Mark2 where the name box is not empty up to its first NUL may change.
TEST_F(PrgrEditorTest, OpenThenApplyChangesOnlyTheMarks) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 pick(seed);
        Bytes bytes = testing::randomBytes(kSize + (seed % 4 == 0 ? 100 : 0), seed);
        for (int k = 1; k <= kRows; ++k) {
            switch (pick() % 5) {
            case 0: put(bytes, entry(k) + Name, "\0\0\0\0"s); break;
            case 1: bytes[entry(k) + Name] = 0; break;
            case 2: bytes[entry(k) + Name + 1 + pick() % 3] = 0; break;
            default: break;  // random bytes as they came
            }
        }
        const std::string path = fileWith(bytes, "random" + std::to_string(seed) + ".prgr");
        openFile(path);
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
        EXPECT_EQ(testing::contents(path), markedAsApplyLeavesIt(bytes));
    }
}

}  // namespace
}  // namespace tavo
