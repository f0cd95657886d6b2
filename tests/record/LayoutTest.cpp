// The four layouts tile their sizes, fields sit where the file formats put them, and the
// layout check rejects every kind of faulty table.
#include <gtest/gtest.h>

#include "record/RecordKinds.h"
#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "record/modProjDef.h"

namespace tavo {
namespace {

// Checks the four record tables in two ways and then tests the checker itself. The parameterised
// suite walks each layout and adds up widths, first over the declared entries and then over the
// value fields, expecting both sums to reach the record size. The lookup tests compare resolved
// names with offsets written out by hand, so a table that tiles well but has a field in the wrong
// place still fails. The last part feeds small constant tables to checkLayout and compares the
// fault and the field index it returns. No test changes shared state, so they can run in any
// order.
struct LayoutCase {
    const RecordLayout* layout;
    std::size_t fields;
    std::size_t size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Failures then show the layout's name instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.layout->name; }

class EveryLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(EveryLayout, TilesItsSizeWithUniqueNames) {
    const RecordLayout& layout = *GetParam().layout;
    const LayoutCheck check = checkLayout(layout);
    EXPECT_TRUE(check.ok()) << describe(layout, check);
    EXPECT_EQ(layout.fields.size(), GetParam().fields);
    EXPECT_EQ(layout.size, GetParam().size);

    // Holds the first byte not yet covered. An offset above it means a gap, one below it an
    // overlap.
    std::size_t end = 0;
    for (const FieldSpec& f : layout.fields) {
        EXPECT_EQ(f.offset, end) << f.name;
        // Compares addresses, not contents: a lookup that stopped at an earlier entry of the same
        // name would return another pointer and fail here.
        EXPECT_EQ(layout.find(f.name), &f) << f.name;
        end += f.width;
    }
    EXPECT_EQ(end, layout.size);
}

// The fields that hold values cover the record byte for byte, in file order, each under the
// name that finds it again.
TEST_P(EveryLayout, ValueFieldsTileTheRecordInFileOrder) {
    const RecordLayout& layout = *GetParam().layout;
    std::size_t end = 0;
    for (const FieldRef& ref : valueFields(layout)) {
        EXPECT_EQ(ref.offset(), end) << ref.name();
        // Groups must already be replaced by their members here; a group listed beside its members
        // would count the same bytes twice.
        EXPECT_NE(ref.kind(), FieldKind::Group) << ref.name();
        const auto found = layout.resolve(ref.name());
        // Has to be an ASSERT, because the next check dereferences the result.
        ASSERT_TRUE(found) << ref.name();
        EXPECT_EQ(found->offset(), ref.offset()) << ref.name();
        end += ref.width();
    }
    EXPECT_EQ(end, layout.size);
}

// The field counts take a group as one entry, so the 23 of PrgrRecord include each spawn group
// once, not its 11 members. The layout names become test name suffixes and must therefore be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, EveryLayout,
                         testing::Values(LayoutCase{&MonsRecord, 67, 576}, LayoutCase{&ProjRecord, 24, 256},
                                         LayoutCase{&PrgrRecord, 23, 576}, LayoutCase{&SpawnEntry, 11, 32}),
                         [](const auto& p) { return std::string(p.param.layout->name); });

TEST(LayoutLookup, FieldsSitAtTheirFileOffsets) {
    struct Row {
        const RecordLayout* layout;
        const char* name;
        std::size_t offset;
        std::size_t width;
        FieldKind kind;
    };
    // Offsets count from the start of the whole record, also for members of a group.
    // Spawn7.FirstNum is 96 + 6 * 32 + 9 = 297: six entries of 32 bytes precede the seventh, and
    // the member lies 9 bytes into it.
    const Row rows[] = {
        {&MonsRecord, "SpriteSet", 68, 4, FieldKind::FixedText},
        {&MonsRecord, "Shallow", 136, 1, FieldKind::Byte},
        {&MonsRecord, "Cliffs", 148, 1, FieldKind::Byte},
        {&MonsRecord, "Imp", 149, 1, FieldKind::Byte},
        {&MonsRecord, "Healed", 191, 1, FieldKind::Byte},
        {&MonsRecord, "PCode", 220, 4, FieldKind::FixedText},
        {&MonsRecord, "PReload", 241, 1, FieldKind::Byte},
        {&MonsRecord, "STarget", 251, 1, FieldKind::Byte},
        {&MonsRecord, "SCode", 252, 4, FieldKind::FixedText},
        {&MonsRecord, "SReload", 271, 1, FieldKind::Byte},
        {&MonsRecord, "Raw272", 272, 72, FieldKind::FixedText},
        {&MonsRecord, "Health", 360, 1, FieldKind::Byte},
        {&MonsRecord, "Cost", 479, 1, FieldKind::Byte},
        {&MonsRecord, "Raw480", 480, 96, FieldKind::FixedText},
        {&ProjRecord, "Sprite", 68, 4, FieldKind::FixedText},
        {&ProjRecord, "DetEff", 80, 4, FieldKind::FixedText},
        {&ProjRecord, "Effect", 84, 4, FieldKind::FixedText},
        {&ProjRecord, "Chance1", 106, 1, FieldKind::Byte},
        {&ProjRecord, "Wait2", 109, 1, FieldKind::Byte},
        {&ProjRecord, "Fail", 160, 4, FieldKind::FixedText},
        {&ProjRecord, "Radius", 188, 1, FieldKind::Byte},
        {&PrgrRecord, "Number", 69, 1, FieldKind::Byte},
        {&PrgrRecord, "Sound", 76, 4, FieldKind::FixedText},
        {&PrgrRecord, "Spawn1.Name", 96, 4, FieldKind::FixedText},
        {&PrgrRecord, "Spawn1.Mark2", 117, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn3.FirstNum", 169, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn7.FirstNum", 297, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn10.ThirdNum", 399, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn15.FirstNum", 553, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn15.Mark1", 564, 1, FieldKind::Byte},
        {&PrgrRecord, "Spawn15.Raw22", 566, 10, FieldKind::FixedText},
    };
    for (const Row& row : rows) {
        const auto ref = row.layout->resolve(row.name);
        ASSERT_TRUE(ref) << row.name;
        EXPECT_EQ(ref->offset(), row.offset) << row.name;
        EXPECT_EQ(ref->width(), row.width) << row.name;
        EXPECT_EQ(ref->kind(), row.kind) << row.name;
        // The reference must give back the full dotted path, not just the member's own name.
        EXPECT_EQ(ref->name(), row.name);
    }
}

TEST(LayoutLookup, SpawnMemberHelperAgreesWithNames) {
    // Entries are numbered from 1, so the offset uses k - 1: entry 1 gives 96 + 0 + 15 = 111 and
    // entry 10 gives 96 + 288 + 15 = 399.
    for (int k = 1; k <= kSpawnEntries; ++k) {
        const auto named = PrgrRecord.resolve("Spawn" + std::to_string(k) + ".ThirdNum");
        ASSERT_TRUE(named);
        EXPECT_EQ(spawnMember(k, "ThirdNum").offset(), named->offset());
        EXPECT_EQ(named->offset(), 96u + 32u * static_cast<unsigned>(k - 1) + 15u);
    }
}

TEST(LayoutLookup, RefusesWhatIsNoValueField) {
    // A bare group name is refused because it stands for several values. The others include an
    // entry number past the last, an unknown member of a real group, and a member asked of a plain
    // field.
    for (const char* name : {"Nothing", "Spawn7", "Spawn16.Name", "Spawn7.Nothing", "Number.Name", "", "."})
        EXPECT_FALSE(PrgrRecord.resolve(name)) << name;
    EXPECT_FALSE(MonsRecord.resolve("health")) << "names are exact";
}

// A field's value kind comes from its declaration alone: opaque() marks a field, whatever its
// name, and changes nothing else about it.
TEST(LayoutLookup, OpaqueIsWhatTheDeclarationSays) {
    struct Row {
        FieldSpec field;
        ValueKind kind;
    };
    // Raw0 appears both with and without the mark, so a valueKind that looked at the name would
    // fail one of the rows.
    const Row rows[] = {
        {fixedText("Name", 0, 4), ValueKind::Text},
        {byteField("Health", 0), ValueKind::Byte},
        {fixedText("Raw0", 0, 1), ValueKind::Text},
        {byteField("Raw0", 0), ValueKind::Byte},
        {opaque(fixedText("Raw0", 0, 64)), ValueKind::Opaque},
        {opaque(byteField("Raw0", 0)), ValueKind::Opaque},
        {opaque(fixedText("Health", 0, 1)), ValueKind::Opaque},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.field.valueKind(), row.kind) << row.field.name;
        EXPECT_EQ(isOpaque(row.field), row.kind == ValueKind::Opaque) << row.field.name;
    }
    constexpr FieldSpec plain = fixedText("Raw072", 72, 64), marked = opaque(plain);
    static_assert(marked.name == plain.name && marked.kind == plain.kind && marked.offset == plain.offset &&
                  marked.width == plain.width && marked.sub == plain.sub && marked.opaque && !plain.opaque);
}

// "Raw" followed by digits that spell the field's offset, as every field that no window
// shows is named.
bool namedAfterItsOffset(const FieldSpec& f) {
    const std::string_view name = f.name;
    // The bare prefix is refused here; without the length test it would go on with no digits and
    // pass as offset 0.
    if (name.size() <= 3 || !name.starts_with("Raw")) return false;
    std::size_t offset = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9') return false;
        // Builds the number digit by digit: Raw272 goes 2, 27, 272. Leading zeros don't matter, so
        // Raw072 matches offset 72.
        offset = offset * 10 + static_cast<std::size_t>(c - '0');
    }
    return offset == f.offset;
}

// The opaque fields are exactly those named after their offset, in every layout: the
// declarations mark the same fields that their names did.
TEST(LayoutLookup, OpaqueFieldsAreExactlyThoseNamedAfterTheirOffset) {
    // SpawnEntry is listed by itself because the inner loop doesn't descend into groups. Its names
    // follow offsets within the entry: Raw22 sits at 22 there, though at 566 in the record for
    // Spawn15.
    for (const RecordLayout* layout : {&MonsRecord, &ProjRecord, &PrgrRecord, &SpawnEntry}) {
        for (const FieldSpec& f : layout->fields) {
            // Equality tests both directions: a marked field with an ordinary name fails, and so
            // does an unmarked one named after its offset.
            EXPECT_EQ(f.opaque, namedAfterItsOffset(f)) << layout->name << "." << f.name;
            EXPECT_TRUE(!f.opaque || f.kind != FieldKind::Group) << layout->name << "." << f.name;
        }
    }
}

// Small broken tables, one per rule.
constexpr FieldSpec kSub[] = {byteField("A", 0), byteField("B", 1)};
constexpr RecordLayout kSubLayout{"Sub", kSub, 2};
constexpr FieldSpec kBrokenSub[] = {byteField("A", 0), byteField("B", 2)};
// Size 3 matches the end of B, which leaves the hole at byte 1 as the only fault.
constexpr RecordLayout kBrokenSubLayout{"BrokenSub", kBrokenSub, 3};

// Covers bytes 0-1, 2 and 3-4, so it is sound at size 5 only. The rows below reuse it with sizes 6
// and 4 to get a wrong end.
constexpr FieldSpec kSound[] = {fixedText("T", 0, 2), byteField("N", 2), group("G", 3, kSubLayout)};
constexpr FieldSpec kNotFromZero[] = {fixedText("T", 1, 2), byteField("N", 3)};
constexpr FieldSpec kGap[] = {fixedText("T", 0, 2), byteField("N", 3)};
// N starts inside T yet ends at 2, the size given below, so only the start of N is wrong.
constexpr FieldSpec kOverlap[] = {fixedText("T", 0, 2), byteField("N", 1)};
constexpr FieldSpec kZeroWidth[] = {fixedText("T", 0, 0), byteField("N", 0)};
constexpr FieldSpec kDuplicate[] = {fixedText("T", 0, 2), byteField("T", 2)};
// Written out as an aggregate, since byteField takes no width and couldn't express a two-byte Byte
// field.
constexpr FieldSpec kWideByte[] = {fixedText("T", 0, 2), {"N", FieldKind::Byte, 2, 2, nullptr}};
// The group claims 3 bytes while its sub-layout has 2. The outer size is also 3, so the tiling
// itself is right.
constexpr FieldSpec kGroupWidth[] = {{"G", FieldKind::Group, 0, 3, &kSubLayout}};
constexpr FieldSpec kGroupWithoutSub[] = {{"G", FieldKind::Group, 0, 2, nullptr}};
constexpr FieldSpec kBadGroup[] = {group("G", 0, kBrokenSubLayout)};

// These two run checkLayout in the compiler, so it must remain usable in constant expressions.
static_assert(checkLayout(RecordLayout{"Sound", kSound, 5}).ok());
static_assert(!checkLayout(RecordLayout{"Gap", kGap, 4}).ok(), "a faulty table is caught at compile time");

TEST(LayoutCheck, RejectsEveryBrokenRule) {
    struct Row {
        RecordLayout layout;
        LayoutFault fault;
        // Index of the field at fault. It is 0 when there is no fault or no field, the last index
        // for a wrong end, and the second occurrence for a duplicate name.
        std::size_t field;
    };
    // Each faulty table breaks a single rule where possible, so the expected fault doesn't hinge
    // on the order of the checks. An overlap is reported as Gap, because both mean that a field
    // doesn't start where the previous one ended.
    const Row rows[] = {
        {{"Sound", kSound, 5}, LayoutFault::None, 0},
        {{"Empty", {}, 0}, LayoutFault::Empty, 0},
        {{"NotFromZero", kNotFromZero, 4}, LayoutFault::NotFromZero, 0},
        {{"Gap", kGap, 4}, LayoutFault::Gap, 1},
        {{"Overlap", kOverlap, 2}, LayoutFault::Gap, 1},
        {{"ZeroWidth", kZeroWidth, 1}, LayoutFault::ZeroWidth, 0},
        {{"Short", kSound, 6}, LayoutFault::WrongEnd, 2},
        {{"Long", kSound, 4}, LayoutFault::WrongEnd, 2},
        {{"Duplicate", kDuplicate, 3}, LayoutFault::DuplicateName, 1},
        {{"WideByte", kWideByte, 4}, LayoutFault::ByteWidth, 1},
        {{"GroupWidth", kGroupWidth, 3}, LayoutFault::GroupWidth, 0},
        {{"GroupWithoutSub", kGroupWithoutSub, 2}, LayoutFault::GroupWidth, 0},
        {{"BadGroup", kBadGroup, 3}, LayoutFault::BadSubLayout, 0},
    };
    for (const Row& row : rows) {
        const LayoutCheck check = checkLayout(row.layout);
        EXPECT_EQ(check.fault, row.fault) << describe(row.layout, check);
        EXPECT_EQ(check.field, row.field) << row.layout.name;
        if (row.fault != LayoutFault::None) {
            EXPECT_NE(describe(row.layout, check).find(row.layout.name), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tavo
