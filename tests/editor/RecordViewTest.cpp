// The structure view behind Edit > Header and the opening of a dropped file, over in-memory
// windows and the three real editors: the view lists every field of the layout with the
// bytes of the record, follows Open and every successful Apply and nothing else, and a
// dropped file opens exactly as the file chosen in the dialog does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "editor/RecordEditor.h"
#include "editor/RecordView.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "record/CharMap.h"
#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::FakeWindow;

struct Editor {
    const char* kind;
    std::function<const EditorDefinition&()> definition;
    std::size_t size;
};
const Editor kEditors[] = {
    {"MONS", monsEditor, 576},
    {"PROJ", projEditor, 256},
    {"PRGR", prgrEditor, 576},
};

std::uint8_t hexByte(const std::string& token) {
    EXPECT_EQ(token.size(), 2u) << token;
    EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos) << token;
    return static_cast<std::uint8_t>(std::stoul(token, nullptr, 16));
}

// The bytes that one row's value stands for, read back by the rules of its kind.
Bytes bytesOf(const RecordViewRow& row) {
    Bytes out;
    if (row.kind == "byte") {
        // "204 (0xCC)": the same value in decimal and in hexadecimal.
        std::istringstream in(row.value);
        unsigned decimal = 256;
        std::string hex;
        in >> decimal >> hex;
        EXPECT_EQ(hex.size(), 6u) << row.value;
        EXPECT_EQ(hex.substr(0, 3), "(0x") << row.value;
        EXPECT_EQ(hex.back(), ')') << row.value;
        EXPECT_EQ(hexByte(hex.substr(3, 2)), decimal) << row.value;
        EXPECT_LE(decimal, 255u) << row.value;
        out.push_back(static_cast<std::uint8_t>(decimal));
    } else if (row.kind == "opaque") {
        // Two hexadecimal digits a byte, one blank between, a new line after every 16 bytes.
        for (std::size_t at = 0; at < row.value.size(); at += 3) {
            out.push_back(hexByte(row.value.substr(at, 2)));
            if (at + 2 < row.value.size()) {
                const char gap = row.value[at + 2];
                EXPECT_EQ(gap, out.size() % 16 == 0 ? '\n' : ' ') << row.name << " after byte " << out.size();
            }
        }
    } else if (row.kind == "text") {
        // The bytes through the character map, in double quotes.
        EXPECT_GE(row.value.size(), 2u);
        EXPECT_EQ(row.value.front(), '"') << row.value;
        EXPECT_EQ(row.value.back(), '"') << row.value;
        const auto bytes = fromUtf8(row.value.substr(1, row.value.size() - 2));
        EXPECT_TRUE(bytes) << row.value;
        if (bytes) out.assign(bytes->begin(), bytes->end());
    } else {
        ADD_FAILURE() << row.name << " has the unknown kind " << row.kind;
    }
    EXPECT_EQ(out.size(), row.width) << row.name;
    return out;
}

// The whole record as the rows show it. Checks on the way that the rows of each level
// follow the layout's fields in file order, each with its name, place, width and kind.
Bytes shownRecord(const std::vector<RecordViewRow>& rows, const RecordLayout& layout, std::size_t base,
                  Bytes& record) {
    EXPECT_EQ(rows.size(), layout.fields.size()) << layout.name;
    for (std::size_t i = 0; i < std::min(rows.size(), layout.fields.size()); ++i) {
        const RecordViewRow& row = rows[i];
        const FieldSpec& f = layout.fields[i];
        SCOPED_TRACE(std::string(layout.name) + "." + std::string(f.name));
        EXPECT_EQ(row.name, f.name);
        EXPECT_EQ(row.offset, base + f.offset);
        EXPECT_EQ(row.width, f.width);
        const bool opaque = f.name.starts_with("Raw");
        if (f.kind == FieldKind::Group) {
            EXPECT_EQ(row.kind, "group");
            EXPECT_EQ(row.value, "");
            shownRecord(row.members, *f.sub, row.offset, record);
            continue;
        }
        EXPECT_TRUE(row.members.empty());
        EXPECT_EQ(row.kind, opaque ? "opaque" : f.kind == FieldKind::Byte ? "byte" : "text");
        const Bytes bytes = bytesOf(row);
        if (bytes.size() == f.width)
            std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<long>(row.offset));
    }
    return record;
}

Bytes shownRecord(const RecordView& view, const RecordLayout& layout) {
    Bytes record(layout.size, 0xEE);
    return shownRecord(view.rows, layout, 0, record);
}

Bytes firstBytes(const Bytes& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(n)};
}

const RecordViewRow* find(const std::vector<RecordViewRow>& rows, const std::string& name) {
    for (const RecordViewRow& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

// One editor of a kind over an in-memory window, with files in a folder of its own.
class ViewFixture {
public:
    explicit ViewFixture(const EditorDefinition& d) : editor(d, windows.factory()) { editor.show(); }

    FakeWindow& window() { return windows.last(); }
    void open(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire(editor.definition().openCommand);
    }
    void header() { window().fire("mnuHeader"); }
    const RecordView& view() {
        EXPECT_TRUE(window().view) << "the view was never shown";
        static const RecordView none;
        return window().view ? *window().view : none;
    }

    testing::FakeWindows windows;
    RecordEditor editor;
};

class RecordViewTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& bytes) const { return folder_.file(name, bytes); }
    testing::TempFolder folder_;
};

TEST_F(RecordViewTest, ListsEveryFieldOfEachLayoutWithTheBytesOfTheFile) {
    for (const Editor& e : kEditors) {
        SCOPED_TRACE(e.kind);
        ViewFixture f(e.definition());
        const Bytes original = testing::randomBytes(e.size + 40, 21);
        const std::string path = file(std::string(e.kind) + ".dat", original);
        f.open(path);
        ASSERT_TRUE(f.window().errors.empty());
        f.header();

        const RecordView& view = f.view();
        EXPECT_NE(view.heading.find(path), std::string::npos) << view.heading;
        EXPECT_NE(view.title.find(e.definition().window->caption), std::string::npos) << view.title;
        EXPECT_EQ(shownRecord(view, *e.definition().layout), firstBytes(original, e.size));
    }
}

TEST_F(RecordViewTest, ValuesFollowTheRulesOfTheirKind) {
    Bytes mons = testing::randomBytes(576, 3);
    mons[360] = 200;  // Health
    mons[479] = 0;    // Cost
    for (std::size_t i = 0; i < 4; ++i)
        mons[68 + i] = "AB\0\xE9"[i];                                    // SpriteSet
    mons[64] = 0x00, mons[65] = 0x1F, mons[66] = 0xA0, mons[67] = 0xFF;  // Raw064
    mons[192] = 0x7F;                                                    // Raw192, an opaque single byte
    for (std::size_t i = 0; i < 64; ++i)
        mons[i] = static_cast<std::uint8_t>(i);  // Raw000
    ViewFixture f(monsEditor());
    f.open(file("unit.mons", mons));
    f.header();

    struct Row {
        const char* name;
        const char* kind;
        std::string value;
    };
    const Row rows[] = {
        {"Health", "byte", "200 (0xC8)"},
        {"Cost", "byte", "0 (0x00)"},
        {"SpriteSet", "text", "\"AB\u2400\u00E9\""},
        {"Raw064", "opaque", "00 1F A0 FF"},
        {"Raw192", "opaque", "7F"},
        {"Raw000", "opaque",
         "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
         "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
         "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F\n"
         "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordViewRow* shown = find(f.view().rows, row.name);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->kind, row.kind);
        EXPECT_EQ(shown->value, row.value);
    }
}

TEST_F(RecordViewTest, SpawnEntriesAreGroupsOfTheirMembers) {
    Bytes prgr = testing::randomBytes(576, 5);
    prgr[96 + 32 * 2 + 9] = 42;  // Spawn3.FirstNum
    for (std::size_t i = 0; i < 4; ++i)
        prgr[96 + 32 * 2 + i] = "PRJC"[i];
    ViewFixture f(prgrEditor());
    f.open(file("spawn.prgr", prgr));
    f.header();

    const RecordViewRow* spawn3 = find(f.view().rows, "Spawn3");
    ASSERT_NE(spawn3, nullptr);
    EXPECT_EQ(spawn3->kind, "group");
    EXPECT_EQ(spawn3->offset, 160u);
    EXPECT_EQ(spawn3->width, 32u);
    ASSERT_EQ(spawn3->members.size(), 11u);
    const RecordViewRow* name = find(spawn3->members, "Name");
    const RecordViewRow* first = find(spawn3->members, "FirstNum");
    ASSERT_TRUE(name && first);
    EXPECT_EQ(name->value, "\"PRJC\"");
    EXPECT_EQ(first->offset, 169u);
    EXPECT_EQ(first->value, "42 (0x2A)");
}

TEST_F(RecordViewTest, HeaderBeforeOpenShowsTheEmptyRecordAndRaisesWhenChosenAgain) {
    for (const Editor& e : kEditors) {
        SCOPED_TRACE(e.kind);
        ViewFixture f(e.definition());
        EXPECT_TRUE(f.window().hasHandler("mnuHeader"));
        EXPECT_FALSE(f.window().view);
        f.header();
        EXPECT_EQ(f.window().viewShown, 1);
        EXPECT_NE(f.view().heading.find("No file is open"), std::string::npos) << f.view().heading;
        EXPECT_EQ(shownRecord(f.view(), *e.definition().layout), Bytes(e.size, 0));
        f.header();
        EXPECT_EQ(f.window().viewShown, 2) << "choosing Header again shows and raises the same view";
    }
}

TEST_F(RecordViewTest, FollowsOpenAndSuccessfulApplyWithoutShowingItself) {
    ViewFixture f(monsEditor());
    const Bytes first = testing::randomBytes(576, 8);
    f.open(file("first.mons", first));
    EXPECT_FALSE(f.window().view) << "no view until Header is chosen";
    f.header();

    Bytes second = testing::randomBytes(600, 9);
    const std::string path = file("second.mons", second);
    f.open(path);
    EXPECT_NE(f.view().heading.find(path), std::string::npos);
    EXPECT_EQ(shownRecord(f.view(), MonsRecord), firstBytes(second, 576));

    f.window().setText("txtHealth", "77");
    f.window().fire("Command1");
    ASSERT_TRUE(f.window().errors.empty()) << f.window().errors.front().message;
    const Bytes written = testing::contents(path);
    EXPECT_EQ(written[360], 77);
    EXPECT_EQ(shownRecord(f.view(), MonsRecord), firstBytes(written, 576));
    EXPECT_EQ(f.window().viewShown, 1) << "following the record does not raise the view";
}

TEST_F(RecordViewTest, StaysAsItWasAfterAFailedApplyOrOpen) {
    ViewFixture f(monsEditor());
    const Bytes original = testing::randomBytes(576, 10);
    const std::string path = file("unit.mons", original);
    f.open(path);
    f.header();
    const RecordView before = f.view();

    f.window().setText("txtSpriteSet", "ZZZZ");  // stored before the bad box is met
    f.window().setText("txtHealth", "3x");
    f.window().fire("Command1");
    ASSERT_EQ(f.window().errors.size(), 1u);
    EXPECT_EQ(f.view(), before) << "a bad number";

    f.window().setText("txtHealth", "1");
    std::filesystem::remove(path);
    f.window().fire("Command1");
    ASSERT_EQ(f.window().errors.size(), 2u);
    EXPECT_EQ(f.view(), before) << "a file that has gone";

    f.open(file("short.mons", Bytes(10, 1)));
    ASSERT_EQ(f.window().errors.size(), 3u);
    EXPECT_EQ(f.view(), before) << "a short file";
    EXPECT_EQ(shownRecord(f.view(), MonsRecord), original);
}

// Every control state of a window, by name.
std::map<std::string, std::string> states(FakeWindow& w, const Form& form) {
    std::map<std::string, std::string> out;
    for (const FormControl& c : form.controls) {
        if (c.kind == ControlKind::TextBox) out[c.name] = w.text(c.name);
        if (c.kind == ControlKind::CheckBox) out[c.name] = w.checked(c.name) ? "checked" : "clear";
        if (c.kind == ControlKind::OptionButton)
            out[c.name] = w.selected(c.name) ? "selected" : "not selected";
    }
    return out;
}

TEST_F(RecordViewTest, DroppedFileOpensAsOpenDoes) {
    for (const Editor& e : kEditors) {
        SCOPED_TRACE(e.kind);
        const Bytes original = testing::randomBytes(e.size + 30, 12);
        const std::string path = file(std::string("drop.") + e.kind, original);
        ViewFixture opened(e.definition());
        opened.open(path);
        ViewFixture dropped(e.definition());
        dropped.header();
        dropped.window().dropFile(path);  // no dialog: the fake fails one that it was not told to answer

        EXPECT_TRUE(dropped.window().errors.empty());
        EXPECT_TRUE(dropped.window().dialogFolders.empty());
        EXPECT_EQ(dropped.editor.path(), path);
        EXPECT_EQ(dropped.editor.image(), opened.editor.image());
        EXPECT_EQ(states(dropped.window(), *e.definition().window),
                  states(opened.window(), *e.definition().window));
        EXPECT_EQ(shownRecord(dropped.view(), *e.definition().layout), firstBytes(original, e.size));

        // Apply writes to the dropped file: the first number box of the table, one more.
        const auto box =
            std::find_if(e.definition().bindings->begin(), e.definition().bindings->end(),
                         [](const FieldBinding& b) { return b.kind == BindingKind::NumberBinding; });
        ASSERT_NE(box, e.definition().bindings->end());
        const std::size_t at = box->field().offset();
        const auto next = static_cast<std::uint8_t>(original[at] + 1);
        dropped.window().setText(box->control(), std::to_string(next));
        dropped.window().fire("Command1");
        EXPECT_TRUE(dropped.window().errors.empty());
        EXPECT_EQ(testing::contents(path)[at], next);
    }
}

TEST_F(RecordViewTest, FailedDropKeepsThePathAndTheImage) {
    const std::string good = file("good.mons", testing::randomBytes(576, 13));
    const std::string shortFile = file("short.mons", Bytes(100, 2));
    const std::string folder = (folder_.path() / "sub").string();
    std::filesystem::create_directory(folder);

    for (const std::string& bad : {shortFile, folder, (folder_.path() / "missing.mons").string()}) {
        SCOPED_TRACE(bad);
        ViewFixture viaOpen(monsEditor());
        viaOpen.open(bad);
        ASSERT_EQ(viaOpen.window().errors.size(), 1u);

        ViewFixture f(monsEditor());
        f.open(good);
        f.header();
        f.window().setText("txtHealth", "99");
        const RecordImage image = f.editor.image();
        const RecordView view = f.view();
        f.window().dropFile(bad);

        ASSERT_EQ(f.window().errors.size(), 1u);
        EXPECT_EQ(f.window().errors[0].message, viaOpen.window().errors[0].message)
            << "the message Open gives";
        EXPECT_EQ(f.editor.path(), good);
        EXPECT_EQ(f.editor.image(), image);
        EXPECT_EQ(f.view(), view);
        EXPECT_EQ(f.window().text("txtHealth"), "99") << "no load ran";
    }
}

}  // namespace
}  // namespace tavo
