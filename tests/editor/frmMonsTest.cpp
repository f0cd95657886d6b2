// The MONS editor over an in-memory window: which bytes each box shows and stores, the
// passability switch, the healed flag and the target selection, the round trip of whole
// files, and the form against its binding table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "record/modMonsDef.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::FakeWindow;

// Every offset below lies inside these bytes. BindingsMatchTheControlsAndTheLayout holds this
// number against MonsRecord.size, so a layout that changes size fails there first.
constexpr std::size_t kSize = 576;

// The boxes of the window with the bytes behind each and the caption beside it.
struct Box {
    const char* control;
    std::size_t offset;
    bool number;  // a byte 0 to 255; otherwise four characters
    // Compared with what frmMons.describe returns for the box. Boxes that stand beside one label
    // share its caption, as the three Arc boxes and the two scale boxes do.
    const char* caption;
};
// The place in this table gives each box its test value in EveryBoxShowsAndStoresItsOwnBytes,
// where the first box gets 1 and the last, txtDrop, gets 29. Adding rows moves those values: the
// text boxes type the letter 'a' plus the place, which at 29 is '~', the last printable ASCII
// character.
constexpr Box kBoxes[] = {
    {"txtSpriteSet", 68, false, "Sprite set:"},
    {"txtPCode", 220, false, "Code:"},
    {"txtPRange", 226, true, "Range:"},
    {"txtPArc1", 233, true, "Arc/Etc:"},
    {"txtPArc2", 234, true, "Arc/Etc:"},
    {"txtPArc3", 235, true, "Arc/Etc:"},
    {"txtPReload", 241, true, "Reload:"},
    {"txtPSafety", 224, true, "Safety:"},
    {"txtSCode", 252, false, "Code:"},
    {"txtSRange", 258, true, "Range:"},
    {"txtSArc1", 265, true, "Arc/Etc:"},
    {"txtSArc2", 266, true, "Arc/Etc:"},
    {"txtSArc3", 267, true, "Arc/Etc:"},
    {"txtSReload", 271, true, "Reload:"},
    {"txtSSafety", 256, true, "Safety:"},
    {"txtAmmo", 193, true, "Ammo:"},
    {"txtCost", 479, true, "Cost:"},
    {"txtHealth", 360, true, "Health:"},
    {"txtTurn", 201, true, "Turning speed:"},
    {"txtWalk", 203, true, "Walking speed:"},
    {"txtScale1", 344, true, "Sprite scale:"},
    {"txtScale2", 345, true, "Sprite scale:"},
    {"txtSplat", 356, false, "Splatter effect:"},
    {"txtHit", 368, false, "Melee hit effect:"},
    {"txtDeath", 372, false, "Death effect:"},
    {"txtSpelling", 376, false, "Spelling:"},
    {"txtName", 380, false, "Unit names:"},
    {"txtFlavor", 384, false, "Flavor:"},
    {"txtDrop", 444, false, "Drop ammo:"},
};

// The fourteen passability boxes, in the window's rows, and the byte of each.
struct Pass {
    const char* control;
    std::size_t offset;
};
// The order is that of the window and not of the file: chkCliffs is seventh here but owns byte
// 148, the thirteenth of the block. Code that walks this table must go through offset and not
// through the index.
constexpr Pass kPass[] = {
    {"chkShallow", 136}, {"chkMedium", 137},    {"chkDeep", 138},  {"chkSubmerged", 139}, {"chkSloped", 140},
    {"chkSteep", 141},   {"chkCliffs", 148},    {"chkImp", 149},   {"chkGrassy", 142},    {"chkSandy", 143},
    {"chkRocky", 144},   {"chkMarshland", 145}, {"chkSnowy", 146}, {"chkForrest", 147},
};
// The passability bytes are contiguous, 136 to 136 + 14 - 1 = 149, so tests can fill or copy them
// as one block in file order.
constexpr std::size_t kPassFirst = 136;
constexpr std::size_t kPassCount = 14;
constexpr std::size_t kHealed = 191;
constexpr std::size_t kTarget = 251;

// The target options and the value each stands for.
struct Option {
    const char* control;
    std::uint8_t value;
};
// These are the target bytes that select an option on Open. The tests treat any other byte as
// unknown, and what happens to it on Apply depends on what the window already shows.
constexpr Option kOptions[] = {{"opt00", 0x00}, {"opt80", 0x80}, {"optD0", 0xD0}, {"opt92", 0x92}};

// The random round trip uses this to tell whether Open moves the selection to the file's value or
// leaves the earlier one standing.
bool isOption(std::uint8_t value) {
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [&](const Option& o) { return o.value == value; });
}

// Overwrites in place and never grows the vector, so offset plus the text's length must stay
// within bytes. Nothing is padded: a caller that expects a full four-character field adds the
// spaces itself.
void put(Bytes& bytes, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(offset));
}

// A record that an Apply without edits gives back unchanged: random bytes with every flag
// at a value the editor writes and the target at one of its options.
Bytes plainRecord(unsigned seed = 7, std::size_t size = kSize) {
    Bytes b = testing::randomBytes(size, seed);
    // Both written values occur in every record: indexes 0, 3, 6, 9 and 12 get 255, the other nine
    // get 10. With the switch on, a 10 loads as checked and is stored as 10 again, and a 255 loads
    // as unchecked and is stored as 255.
    for (std::size_t i = 0; i < kPassCount; ++i)
        b[kPassFirst + i] = i % 3 == 0 ? 255 : 10;
    // 204 is the one value that loads as checked. Any other byte would come back as 0, and an
    // unedited Apply would then change the record.
    b[kHealed] = 204;
    b[kTarget] = 0x80;
    return b;
}

// Each test gets a fresh editor and window, since GoogleTest builds a new fixture object for every
// test. Within one test the window lives on, so the switch and the selected option carry over from
// one opened file to the next, and several tests depend on that.
class MonsEditorTest : public ::testing::Test {
protected:
    MonsEditorTest() : editor_(monsEditor(), windows_.factory()) { editor_.show(); }

    // Asked for again at each use and not kept as a reference, because a test may close the window
    // and show the editor again.
    FakeWindow& window() { return windows_.last(); }
    // Loops that leave out the name use unit.mons for every row. A test that needs two files side
    // by side has to name the second one.
    std::string fileWith(const Bytes& bytes, const std::string& name = "unit.mons") const {
        return folder_.file(name, bytes);
    }
    // The answer must be queued before the command fires, because the editor asks for the path
    // while it handles mnuMONS.
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire("mnuMONS");
    }
    void pressApply() { window().fire("Command1"); }
    // The option that is selected, or nothing.
    std::string selectedOption() {
        // The names of all selected options are joined, so two selected at once would give
        // "opt00opt80". That equals no single name, and the comparison in the test fails.
        std::string shown;
        for (const Option& o : kOptions)
            if (window().selected(o.control)) shown += o.control;
        return shown;
    }

    testing::TempFolder folder_;
    testing::FakeWindows windows_;
    // Declared after windows_ because the constructor hands it that object's factory. Members are
    // built in order of declaration and destroyed in reverse, so the editor also goes before the
    // windows it uses.
    RecordEditor editor_;
};

// The first half checks what Open shows, the second what Apply stores. The final comparison covers
// the whole file, so a byte that belongs to no box must also come back as it was.
TEST_F(MonsEditorTest, EveryBoxShowsAndStoresItsOwnBytes) {
    const Bytes original = plainRecord();
    const std::string path = fileWith(original);
    openFile(path);
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.control);
        if (box.number) {
            EXPECT_EQ(window().text(box.control), std::to_string(original[box.offset]));
        } else {
            // The four bytes are compared as they stand, NULs and unprintable ones included, since
            // the record is random and the box must not trim or replace anything.
            EXPECT_EQ(window().text(box.control),
                      std::string(original.begin() + static_cast<long>(box.offset),
                                  original.begin() + static_cast<long>(box.offset) + 4));
        }
    }

    // A different value in every box at once: a box bound to another field shows up.
    Bytes expected = original;
    int n = 0;
    for (const Box& box : kBoxes) {
        ++n;
        if (box.number) {
            window().setText(box.control, std::to_string(n));
            expected[box.offset] = static_cast<std::uint8_t>(n);
        } else {
            // Two characters are typed on purpose, so the test also covers padding: the second
            // box, txtPCode, gets "Tc" and its field must hold "Tc" and two spaces.
            const std::string typed = {'T', static_cast<char>('a' + n)};
            window().setText(box.control, typed);
            put(expected, box.offset, typed + "  ");
        }
    }
    pressApply();
    // The message is streamed only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    EXPECT_EQ(testing::contents(path), expected);
}

// A box shows whether its byte differs from 255, whatever the switch says. On Apply with the
// switch on, a checked box stores 10 and an unchecked one 255; with it off, the fourteen bytes
// stay as they were in the file, even if the boxes were toggled.
TEST_F(MonsEditorTest, PassabilityBytesFollowTheSwitch) {
    using Block = std::array<std::uint8_t, kPassCount>;  // bytes 136 to 149
    struct Row {
        const char* what;
        Block file;
        bool switchOn;
        bool toggleEveryBox;
        Block written;
    };
    const Block all255 = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Block all10 = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    // 254, 9 and 11 lie right beside the two written values and show that the comparison is exact.
    // The first byte, 5, loads as checked and is stored as 10; toggled it is unchecked and stored
    // as 255. The second, 255, goes the other way and becomes 10 when toggled.
    const Block mixed = {5, 255, 10, 0, 255, 1, 254, 11, 255, 10, 9, 255, 128, 255};
    const Row rows[] = {
        {"all 255 stay 255", all255, true, false, all255},
        {"all 255, switch off", all255, false, false, all255},
        {"other values become 10 with the switch on",
         mixed,
         true,
         false,
         {10, 255, 10, 10, 255, 10, 10, 10, 255, 10, 10, 255, 10, 255}},
        {"other values stay with the switch off", mixed, false, false, mixed},
        {"switch off: toggled boxes store nothing", mixed, false, true, mixed},
        {"switch off: toggled boxes store nothing, all 255", all255, false, true, all255},
        {"switch on: toggled boxes store the opposite",
         mixed,
         true,
         true,
         {255, 10, 255, 255, 10, 255, 255, 255, 10, 255, 255, 10, 255, 10}},
        {"switch on: all 10 toggled to 255", all10, true, true, all255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes original = plainRecord();
        std::copy(row.file.begin(), row.file.end(), original.begin() + kPassFirst);
        const std::string path = fileWith(original);
        // Set for every row, since the window keeps the switch from the row before and Open does
        // not reset it.
        window().setChecked("chkPassOn", row.switchOn);
        openFile(path);
        for (const Pass& p : kPass) {
            EXPECT_EQ(window().checked(p.control), original[p.offset] != 255) << p.control;
            if (row.toggleEveryBox) window().setChecked(p.control, !window().checked(p.control));
        }
        pressApply();
        Bytes expected = original;
        std::copy(row.written.begin(), row.written.end(), expected.begin() + kPassFirst);
        EXPECT_EQ(testing::contents(path), expected);
    }
}

// One byte holds 255 and the other thirteen hold 10, so exactly one box loads unchecked. The edit
// then moves that 255 to the byte of the next box in the table, and two boxes with swapped bytes
// would fail both on Open and on Apply.
TEST_F(MonsEditorTest, EachPassabilityBoxOwnsItsByte) {
    // Cliffs and Impassable stand in the fourth row but own the last two bytes, 148 and 149.
    for (std::size_t i = 0; i < std::size(kPass); ++i) {
        const Pass& p = kPass[i];
        // The index wraps, so the last box, chkForrest at 13, is paired with chkShallow at (13 +
        // 1) % 14 = 0.
        const Pass& next = kPass[(i + 1) % std::size(kPass)];
        SCOPED_TRACE(p.control);
        Bytes original = plainRecord();
        // Replaces the mixed pattern of plainRecord, which already holds five bytes of 255.
        std::fill_n(original.begin() + kPassFirst, kPassCount, 10);
        original[p.offset] = 255;
        const std::string path = fileWith(original);
        openFile(path);
        for (const Pass& q : kPass)
            EXPECT_EQ(window().checked(q.control), q.offset != p.offset) << q.control;

        window().setChecked(p.control, true);
        window().setChecked(next.control, false);
        pressApply();
        Bytes expected = original;
        expected[p.offset] = 10;
        expected[next.offset] = 255;
        EXPECT_EQ(testing::contents(path), expected);
    }
}

// An unchecked box stores 0 and does not keep the old byte: a file with 1 loads unchecked and
// comes back as 0 even without an edit. The neighbour 205 shows that the comparison is exact.
TEST_F(MonsEditorTest, HealedIsOnOnlyAt204) {
    struct Row {
        std::uint8_t file;
        bool loadsChecked;
        bool toggle;
        std::uint8_t written;
    };
    const Row rows[] = {
        {204, true, false, 204}, {1, false, false, 0},  {0, false, false, 0}, {205, false, false, 0},
        {10, false, false, 0},   {0, false, true, 204}, {204, true, true, 0}, {7, false, true, 204},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.file) + (row.toggle ? " toggled" : ""));
        Bytes original = plainRecord();
        original[kHealed] = row.file;
        const std::string path = fileWith(original);
        openFile(path);
        EXPECT_EQ(window().checked("chkHealed"), row.loadsChecked);
        if (row.toggle) window().setChecked("chkHealed", !row.loadsChecked);
        pressApply();
        Bytes expected = original;
        expected[kHealed] = row.written;
        EXPECT_EQ(testing::contents(path), expected);
    }
}

// All rows run in one window, so their order is part of the test. Moving or removing the row that
// selects optD0 changes what the two 0x55 rows must show and store.
TEST_F(MonsEditorTest, TargetValuesSelectTheirOption) {
    struct Row {
        std::uint8_t file;
        const char* selected;
        // nullptr means that the user leaves the selection as Open made it.
        const char* userSelects;  // then Apply
        std::uint8_t written;
    };
    const Row rows[] = {
        {0x92, "opt92", nullptr, 146},
        {0x00, "opt00", nullptr, 0},
        {0x80, "opt80", nullptr, 128},
        {0xD0, "optD0", nullptr, 208},
        {0x92, "opt92", "opt00", 0},
        {0x00, "opt00", "optD0", 208},
        // A value of no option keeps the selection the user made in the row before.
        {0x55, "optD0", nullptr, 208},
        {0x55, "optD0", "opt92", 146},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.file));
        Bytes original = plainRecord();
        original[kTarget] = row.file;
        const std::string path = fileWith(original);
        openFile(path);
        EXPECT_EQ(selectedOption(), row.selected);
        if (row.userSelects) window().setSelected(row.userSelects, true);
        pressApply();
        Bytes expected = original;
        expected[kTarget] = row.written;
        EXPECT_EQ(testing::contents(path), expected);
    }
}

// With no option selected, Apply has no value to store and leaves 0x55 alone. Once any file has
// selected an option, that selection survives the opening of an unknown value, and Apply writes it
// over the byte: here 128 from other.mons replaces 0x55.
TEST_F(MonsEditorTest, UnknownTargetKeepsItsValueOnlyWhileNothingWasSelected) {
    Bytes odd = plainRecord();
    odd[kTarget] = 0x55;
    const std::string path = fileWith(odd);
    openFile(path);
    // This holds only in a fresh window, so this part has to run before other.mons is opened.
    EXPECT_EQ(selectedOption(), "");
    pressApply();
    EXPECT_EQ(testing::contents(path), odd);

    Bytes other = plainRecord(8);
    other[kTarget] = 128;
    openFile(fileWith(other, "other.mons"));
    openFile(path);
    EXPECT_EQ(selectedOption(), "opt80") << "the earlier file's option stays";
    pressApply();
    Bytes expected = odd;
    expected[kTarget] = 128;
    EXPECT_EQ(testing::contents(path), expected);
}

// Zero is a valid value nearly everywhere: number boxes show "0", healed stays 0 and the target
// selects opt00. Only the passability bytes change on Apply, because 0 is not 255 and the switch
// starts on, so all fourteen become 10.
TEST_F(MonsEditorTest, RecordOfZeroBytes) {
    const std::string path = fileWith(Bytes(kSize, 0));
    openFile(path);
    for (const Pass& p : kPass)
        EXPECT_TRUE(window().checked(p.control)) << p.control;
    EXPECT_FALSE(window().checked("chkHealed"));
    EXPECT_EQ(selectedOption(), "opt00");
    for (const Box& box : kBoxes) {
        // The expected text is built with a count, because a literal of NULs turned into a string
        // would end at the first one and come out empty.
        EXPECT_EQ(window().text(box.control), box.number ? std::string("0") : std::string(4, '\0'))
            << box.control;
    }

    pressApply();
    Bytes expected(kSize, 0);
    std::fill_n(expected.begin() + kPassFirst, kPassCount, 10);
    EXPECT_EQ(testing::contents(path), expected);
}

// Before any file is open the passability boxes are unchecked, although a byte other than 255
// would check them. From there the switch has to keep its state through Open, through Apply and
// through closing and showing the editor again.
TEST_F(MonsEditorTest, SwitchStartsCheckedAndOnlyTheUserChangesIt) {
    EXPECT_TRUE(window().checked("chkPassOn"));
    for (const Pass& p : kPass)
        EXPECT_FALSE(window().checked(p.control));
    EXPECT_FALSE(window().checked("chkHealed"));
    EXPECT_EQ(selectedOption(), "");

    const std::string first = fileWith(plainRecord(1), "first.mons");
    const std::string second = fileWith(plainRecord(2), "second.mons");
    openFile(first);
    pressApply();
    EXPECT_TRUE(window().checked("chkPassOn"));

    window().setChecked("chkPassOn", false);
    openFile(second);
    EXPECT_FALSE(window().checked("chkPassOn")) << "Open leaves the switch as the user set it";
    pressApply();
    EXPECT_FALSE(window().checked("chkPassOn"));
    window().fire("mnuClose");
    editor_.show();
    EXPECT_FALSE(window().checked("chkPassOn"));

    window().setChecked("chkPassOn", true);
    openFile(first);
    EXPECT_TRUE(window().checked("chkPassOn"));
}

// The boxes are spoiled in another order than they are checked: Health is typed first, yet Cost is
// reported. One message appears for three bad boxes, and the file stays as it was, so the boxes
// are checked before anything is written.
TEST_F(MonsEditorTest, FirstBadBoxInTheTableIsReported) {
    const Bytes original = plainRecord();
    const std::string path = fileWith(original);
    openFile(path);
    window().setText("txtHealth", "x");
    window().setText("txtCost", "y");  // row 17, before Health in row 18
    window().setText("txtScale2", "z");
    pressApply();
    // An assertion and not an expectation, because the next line reads the first element.
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].focus, "txtCost");
    EXPECT_EQ(testing::contents(path), original);
}

// Open then Apply without edits on many random files: only what the rules say changes.
TEST_F(MonsEditorTest, RandomRecordsComeBackAsTheRulesSay) {
    // The fixed seed gives the same sequence on every run, so a failing record can be produced
    // again.
    std::mt19937 gen(2024);
    // The distribution includes one index past the list, and that index stands for any byte. With
    // {10, 255} each listed value comes up about one time in three and a free byte in the
    // remaining third.
    const auto pick = [&](std::initializer_list<int> common) {
        // A common value most of the time, any byte otherwise.
        std::uniform_int_distribution<int> d(0, static_cast<int>(common.size()));
        const int i = d(gen);
        if (i == static_cast<int>(common.size())) return static_cast<std::uint8_t>(gen());
        return static_cast<std::uint8_t>(*(common.begin() + i));
    };
    // Lives outside the loop because the window does too: a selection made by one file decides
    // what Apply writes for a later file whose target is no option.
    std::optional<std::uint8_t> shownOption;  // the target option the window shows
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        // Every fourth file is longer than the record, by 4 bytes for seed 4 and 3 for seed 100.
        // Apply must give the extra bytes back unchanged.
        const std::size_t tail = seed % 4 == 0 ? seed % 97 : 0;
        Bytes original = testing::randomBytes(kSize + tail, seed);
        // Odd seeds keep wholly random bytes, where 204, 255 or an option value is rare. Even
        // seeds make those values common, so both sides of each rule are exercised.
        if (seed % 2 == 0) {
            for (std::size_t i = 0; i < kPassCount; ++i)
                original[kPassFirst + i] = pick({10, 255});
            original[kHealed] = pick({204, 0});
            original[kTarget] = pick({0x00, 0x80, 0xD0, 0x92});
        }
        const bool switchOn = seed % 3 != 0;
        window().setChecked("chkPassOn", switchOn);
        // Five names are used in turn, so the same path comes back with other contents and
        // sometimes another length.
        const std::string path = fileWith(original, std::to_string(seed % 5) + ".mons");
        openFile(path);
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;

        Bytes expected = original;
        if (switchOn)
            for (std::size_t i = kPassFirst; i < kPassFirst + kPassCount; ++i)
                expected[i] = original[i] == 255 ? 255 : 10;
        expected[kHealed] = original[kHealed] == 204 ? 204 : 0;
        // There are three cases: an option's value is kept and becomes the shown one, an unknown
        // value is overwritten by the shown one, and an unknown value before any option was shown
        // stays as it is.
        if (isOption(original[kTarget])) {
            shownOption = original[kTarget];
        } else if (shownOption) {
            expected[kTarget] = *shownOption;
        }
        ASSERT_EQ(testing::contents(path), expected);
    }
    // Guards the test itself: had no file selected an option, the case of a carried-over selection
    // would never have run.
    EXPECT_TRUE(shownOption.has_value());
}

// The form against its binding table and its own rules.
TEST(MonsWindowContract, BindingsMatchTheControlsAndTheLayout) {
    // Collects each control's kind by name, so that the bindings can be checked against it.
    // emplace refuses a name that is already there, which is how a repeated control is found.
    std::map<std::string, ControlKind> kinds;
    for (const FormControl& c : frmMons.controls)
        EXPECT_TRUE(kinds.emplace(c.name, c.kind).second) << "repeated control " << c.name;

    // The 29 boxes of kBoxes, the 14 passability boxes, the healed flag and the target make 45.
    // The target counts once, as its four options share one binding.
    ASSERT_EQ(frmMonsBindings.size(), 45u);
    std::set<std::string> boundFields;
    std::set<std::string> boundControls;
    for (const FieldBinding& b : frmMonsBindings) {
        ControlKind want = ControlKind::TextBox;
        if (b.kind == BindingKind::FlagBinding) want = ControlKind::CheckBox;
        if (b.kind == BindingKind::ChoiceBinding) want = ControlKind::OptionButton;
        EXPECT_NE(b.kind, BindingKind::DisplayBinding) << b.control();
        for (const std::string& control : b.controls) {
            SCOPED_TRACE(control);
            // Has to stop the test on failure, because at() on the next line throws for a name
            // that is no control of the form.
            ASSERT_EQ(kinds.count(control), 1u);
            EXPECT_EQ(kinds.at(control), want);
            EXPECT_TRUE(boundControls.insert(control).second) << "bound twice";
        }
        for (const FieldRef& f : b.fields) {
            EXPECT_EQ(f.layout, &MonsRecord);
            EXPECT_TRUE(boundFields.insert(f.name()).second) << f.name() << " bound twice";
        }
        const bool passability = std::any_of(std::begin(kPass), std::end(kPass),
                                             [&](const Pass& p) { return p.control == b.control(); });
        // Every passability binding depends on the switch, and no other binding may depend on any
        // control.
        EXPECT_EQ(b.onlyWhenChecked, passability ? "chkPassOn" : "") << b.control();
    }
    // Every field but the opaque Raw ones is shown, and the switch itself shows none.
    for (const FieldSpec& f : MonsRecord.fields) {
        // Opaque fields are recognised by their name alone, so a new field whose name begins with
        // Raw must stay unbound, and any other new field needs a binding or this test fails.
        const bool opaque = f.name.substr(0, 3) == "Raw";
        EXPECT_EQ(boundFields.count(std::string(f.name)), opaque ? 0u : 1u) << f.name;
    }
    EXPECT_EQ(boundControls.count("chkPassOn"), 0u);
    EXPECT_EQ(kinds.at("chkPassOn"), ControlKind::CheckBox);

    const EditorDefinition& d = monsEditor();
    // The addresses are compared, so the definition must point to these very objects and not to
    // equal copies.
    EXPECT_EQ(d.window, &frmMons);
    EXPECT_EQ(d.layout, &MonsRecord);
    EXPECT_EQ(d.bindings, &frmMonsBindings);
    EXPECT_EQ(d.openCommand, "mnuMONS");
    EXPECT_EQ(MonsRecord.size, kSize);
}

// Tab order, frames and places as every form keeps them are checked for all forms at once;
// here what is MONS's own.
TEST(MonsWindowContract, TabOrderParentsAndPlaces) {
    EXPECT_EQ(frmMons.initialFocus, "txtSpriteSet");
    EXPECT_EQ(frmMons.tabOrder.front(), frmMons.initialFocus);
    // Nothing is greyed, so every control that can take the focus is in the tab order.
    for (const FormControl& c : frmMons.controls) EXPECT_TRUE(c.enabled) << c.name;

    std::set<std::string> groups;
    for (const FormControl& c : frmMons.controls) {
        SCOPED_TRACE(c.name);
        if (c.kind == ControlKind::TextBox) {
            // A box refers to its label by name. The label must exist and have the same parent as
            // the box.
            const FormControl* l = frmMons.control(c.label);
            ASSERT_NE(l, nullptr) << "every box names its label";
            EXPECT_EQ(l->kind, ControlKind::Label);
            EXPECT_EQ(l->parent, c.parent);
        }
        if (c.kind == ControlKind::OptionButton) groups.insert(c.group);
        // The switch is the one control that may start checked; this also keeps the four target
        // options unselected until a file is opened.
        EXPECT_EQ(c.checked, c.name == "chkPassOn");
    }
    EXPECT_EQ(groups.size(), 1u) << "the four options form one group";

    // Twelve passability boxes belong to the window but stand inside the frame.
    const FormControl* frame1 = frmMons.control("Frame1");
    ASSERT_NE(frame1, nullptr);
    for (const Pass& p : kPass) {
        SCOPED_TRACE(p.control);
        const FormControl* c = frmMons.control(p.control);
        ASSERT_NE(c, nullptr);
        TwipsRect r = c->rect;
        // A control's place is relative to its parent, so one inside the frame is moved by the
        // frame's own corner before the comparison. One that belongs to the window is already in
        // the frame's coordinates.
        if (c->parent == "Frame1") {
            r.left += frame1->rect.left;
            r.top += frame1->rect.top;
        } else {
            EXPECT_EQ(c->parent, "");
        }
        // The edges are inclusive, so a box may touch the border of the frame but not cross it.
        EXPECT_GE(r.left, frame1->rect.left);
        EXPECT_GE(r.top, frame1->rect.top);
        EXPECT_LE(r.left + r.width, frame1->rect.left + frame1->rect.width);
        EXPECT_LE(r.top + r.height, frame1->rect.top + frame1->rect.height);
    }
    // The loop accepts either parent for every box, so these two lines are what fixes Shallow and
    // Deep to the frame.
    EXPECT_EQ(frmMons.control("chkShallow")->parent, "Frame1");
    EXPECT_EQ(frmMons.control("chkDeep")->parent, "Frame1");

    // Every box names the caption beside it in messages.
    for (const Box& box : kBoxes)
        EXPECT_EQ(frmMons.describe(box.control), box.caption) << box.control;
}

}  // namespace
}  // namespace tavo
