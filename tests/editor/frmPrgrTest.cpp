// The PRGR editor over an in-memory window: its grid and binding table against the rules
// of the grid, what Open shows in every row, what Apply stores (the names, the numbers
// and the mark rule), a bad number, and Open then Apply on many random records.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "editor/RecordEditor.h"
#include "editor/frmPrgr.h"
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

struct Column {
    const char* prefix;
    const char* heading;
    int left;
    Member member;
    BindingKind kind;
};
const Column kColumns[] = {
    {"txtName", "Proj", 360, Name, BindingKind::TextBinding},
    {"txt1stNum", "Num1", 1200, FirstNum, BindingKind::NumberBinding},
    {"txt2ndNum", "Num2", 2040, SecondNum, BindingKind::NumberBinding},
    {"txt3rdNum", "Num3", 2880, ThirdNum, BindingKind::NumberBinding},
    {"txt4thNum", "FF FF?", 3720, Mark1, BindingKind::DisplayBinding},
};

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

// What every form keeps is checked for all forms at once; here what is PRGR's own.
TEST(PrgrWindowContract, GridStandsInColumnsUnderItsHeadings) {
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
    ASSERT_EQ(w.menus[1].entries.size(), 2u);
    EXPECT_EQ(w.menus[1].entries[0].name, "mnuUndoApply");
    EXPECT_EQ(w.menus[1].entries[0].caption, "Undo Apply");
    EXPECT_FALSE(w.menus[1].entries[0].enabled);
    EXPECT_EQ(w.menus[1].entries[1].name, "mnuHeader");
    EXPECT_EQ(w.menus[1].entries[1].caption, "Header");
    for (const FormMenu& m : w.menus)
        for (const MenuEntry& e : m.entries) EXPECT_TRUE(e.shortcut.empty()) << e.name;

    for (const FormControl& c : w.controls) EXPECT_TRUE(c.toolTip.empty()) << c.name;
    EXPECT_EQ(w.describe("txtNumber"), "Number of Proj codes:");
    EXPECT_EQ(w.describe("txtSound"), "Sound:");

    // Five columns of fifteen boxes on the window itself, over the frame; every heading
    // stands directly above its column's left edge.
    const FormControl* frame1 = w.control("Frame1");
    for (std::size_t col = 0; col < std::size(kColumns); ++col) {
        const Column& column = kColumns[col];
        const FormControl* heading = w.control("Label" + std::to_string(3 + col));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->caption, column.heading);
        EXPECT_EQ(frame1->rect.left + heading->rect.left, column.left) << column.heading;
        EXPECT_EQ(frame1->rect.top + heading->rect.top, 1680) << column.heading;
        for (int k = 1; k <= kRows; ++k) {
            SCOPED_TRACE(box(column.prefix, k));
            const FormControl* c = w.control(box(column.prefix, k));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->kind, ControlKind::TextBox);
            EXPECT_EQ(c->rect.left, column.left);
            EXPECT_EQ(c->rect.top, 2040 + 360 * (k - 1));
            EXPECT_EQ(c->rect.width, 735);
            EXPECT_EQ(c->rect.height, 285);
            EXPECT_TRUE(c->parent.empty()) << "a child of the window, not of the frame";
            EXPECT_EQ(c->enabled, column.kind != BindingKind::DisplayBinding);
            EXPECT_EQ(w.describe(c->name), std::string(column.heading) + ", row " + std::to_string(k) + ":");
        }
    }
    EXPECT_EQ(w.controls.size(), 11u + 75u);

    std::vector<std::string> order = {"txtNumber", "txtSound", "Command1"};
    for (const Column& column : kColumns) {
        if (column.kind == BindingKind::DisplayBinding) continue;
        for (int k = 1; k <= kRows; ++k) order.push_back(box(column.prefix, k));
    }
    EXPECT_EQ(w.tabOrder, order);
}

TEST(PrgrWindowContract, BindingsInLoadAndApplyOrder) {
    struct Expected {
        std::string control;
        BindingKind kind;
        std::vector<std::size_t> offsets;
        std::size_t width;
    };
    std::vector<Expected> expected = {{"txtNumber", BindingKind::NumberBinding, {kNumber}, 1},
                                      {"txtSound", BindingKind::TextBinding, {kSound}, 4}};
    for (const Column& column : kColumns) {
        for (int k = 1; k <= kRows; ++k) {
            const std::size_t at = entry(k) + column.member;
            Expected e{box(column.prefix, k), column.kind, {at}, column.member == Name ? 4u : 1u};
            if (column.kind == BindingKind::DisplayBinding) e.offsets = {entry(k) + Mark1, entry(k) + Mark2};
            expected.push_back(e);
        }
    }
    ASSERT_EQ(frmPrgrBindings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FieldBinding& b = frmPrgrBindings[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.control);
        ASSERT_EQ(b.controls.size(), 1u);
        EXPECT_EQ(b.control(), e.control);
        EXPECT_EQ(b.kind, e.kind);
        EXPECT_TRUE(b.onlyWhenChecked.empty());
        ASSERT_EQ(b.fields.size(), e.offsets.size());
        for (std::size_t f = 0; f < e.offsets.size(); ++f) {
            EXPECT_EQ(b.fields[f].offset(), e.offsets[f]);
            EXPECT_EQ(b.fields[f].width(), e.width);
            EXPECT_EQ(b.fields[f].layout, prgrEditor().layout);
        }
        const FormControl* c = frmPrgr.control(e.control);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, ControlKind::TextBox);
    }
    const EditorDefinition& d = prgrEditor();
    EXPECT_EQ(d.window, &frmPrgr);
    EXPECT_EQ(d.bindings, &frmPrgrBindings);
    EXPECT_EQ(d.layout->size, kSize);
    EXPECT_EQ(d.openCommand, "mnuOpen");
    EXPECT_EQ(d.applyCommand, "Command1");
    EXPECT_EQ(d.closeCommand, "mnuClose");
    EXPECT_TRUE(d.afterApply);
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
        {"six characters", {}, "ABCDEF", "ABCD", true},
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
        if (row.typed) {
            EXPECT_EQ(window().text("txtName5"), *row.typed) << "the box keeps what was typed";
        }
    }
}

TEST_F(PrgrEditorTest, Mark2StaysSetAndTheColumnIsNotRefreshed) {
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

    // The column still shows what Open read; opening the file again shows what was written.
    EXPECT_EQ(window().text("txt4thNum2"), "00");
    EXPECT_EQ(window().text("txt4thNum1"), "17");
    openFile(path);
    for (int k = 1; k <= kRows; ++k) EXPECT_EQ(window().text(box("txt4thNum", k)).substr(0, 3), "255") << k;
    EXPECT_EQ(window().text("txt4thNum2"), "255255");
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

// Which texts are numbers is the codec's rule; here every number box names its caption.
TEST_F(PrgrEditorTest, BadNumberWritesNothingAndNamesTheBox) {
    std::vector<std::pair<std::string, std::string>> boxes = {{"txtNumber", "Number of Proj codes:"}};
    for (const Column& column : kColumns)
        if (column.kind == BindingKind::NumberBinding)
            for (int k = 1; k <= kRows; ++k)
                boxes.emplace_back(box(column.prefix, k), column.heading + ", row "s + std::to_string(k) + ":");
    const Bytes bytes = fixture();
    const std::string path = fileWith(bytes);
    for (const auto& [control, caption] : boxes) {
        SCOPED_TRACE(control);
        window().errors.clear();
        openFile(path);
        // Every box before the bad one converts, and some carry new values.
        window().setText("txtNumber", "3");
        window().setText("txtName1", "ZZZZ");
        window().setText("txt3rdNum14", "99");
        window().setText(control, "x");
        pressApply();
        ASSERT_EQ(window().errors.size(), 1u);
        EXPECT_EQ(window().errors[0].message, notAByteMessage(caption, "x"));
        EXPECT_EQ(window().errors[0].focus, control);
        EXPECT_EQ(testing::contents(path), bytes);
        EXPECT_TRUE(imageIs(bytes)) << "the image keeps what Open read";
    }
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
