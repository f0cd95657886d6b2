// The expressions of Set Cells, the table's filter and set: a table of expressions over a
// known record with their values, the texts refused with their reasons, and how a value
// comes to a byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exchange/Expression.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {
namespace {

// Checks how an expression is parsed for a record kind, evaluated over a record's bytes and then
// turned into a byte. Parsing gives either an expression or a reason, and the tests check both
// outcomes. Evaluation gives a double, which may be a fraction or infinite; deciding whether it
// can be stored is left to fitByte, which is tested apart from parsing. Most of the expressions
// read the one small record built here.
const RecordKind& mons() { return *findKind("mons"); }

RecordImage knownRecord() {
    RecordImage image(*mons().layout);
    // The first pair is spelled out to give the list its type; the braced ones after it take the
    // same type.
    for (const auto& [field, value] : {std::pair{"Health", 100}, {"Cost", 150}, {"Walk", 3}})
        image.writeByte(findField(mons(), field)->ref, static_cast<std::uint8_t>(value));
    return image;
}

TEST(ExpressionTest, EvaluatesOverTheRecordsNumberFields) {
    struct Case {
        const char* text;
        double value;
    };
    // Comparisons and logic give 1 or 0. For `1 or 0 and 0`, grouping from the left would give 0
    // instead of 1. A division by zero is no error here but gives infinity.
    const Case cases[] = {
        {"round(Health * 1.1)", 110},
        {"round(Health / 8)", 13},  // 12.5: halves away from zero
        {"min(255, Health + 20)", 120},
        {"max(Walk, 5)", 5},
        {"if(Cost > 100, Health * 2, Health)", 200},
        {"if(Cost < 100, Health * 2, Health)", 100},
        {"Cost > 100 ? 1 : 2", 1},
        {"Cost > 100 and Walk < 5", 1},
        {"Cost > 100 and Walk > 5", 0},
        {"Cost < 100 or Walk == 3", 1},
        {"1 or 0 and 0", 1},  // and binds closer than or
        {"Cost >= 150 && Walk != 4", 1},
        {"Health / 0", std::numeric_limits<double>::infinity()},
        {"  42  ", 42},
    };
    const RecordImage image = knownRecord();
    for (const Case& c : cases) {
        std::string why;
        const std::optional<Expression> e = Expression::parse(mons(), c.text, why);
        // An ASSERT, since the next line reads through the optional, which is empty after a
        // refusal.
        ASSERT_TRUE(e) << c.text << ": " << why;
        // Compared exactly, with no tolerance, which also lets infinity equal infinity.
        EXPECT_EQ(e->evaluate(image), c.value) << c.text;
    }
}

TEST(ExpressionTest, NamesTheFieldsItReadsInRecordOrder) {
    std::string why;
    std::optional<Expression> e = Expression::parse(mons(), "Walk + Health + Walk", why);
    ASSERT_TRUE(e) << why;
    // Walk stands twice in the text but is listed once.
    ASSERT_EQ(e->fields().size(), 2u);
    EXPECT_LT(e->fields()[0]->ref.offset(), e->fields()[1]->ref.offset());
    // A moved expression evaluates as the original did.
    const Expression moved = std::move(*e);
    // 3 + 100 + 3 = 106.
    EXPECT_EQ(moved.evaluate(knownRecord()), 106);

    // A member of a group is named with its dot.
    const RecordKind& prgr = *findKind("prgr");
    RecordImage image(*prgr.layout);
    image.writeByte(findField(prgr, "Spawn3.FirstNum")->ref, 7);
    // The text has two kinds of dot, one in a member's name and one in a number, and the result
    // 7.5 keeps its fraction.
    const std::optional<Expression> member = Expression::parse(prgr, "Spawn3.FirstNum + 0.5", why);
    ASSERT_TRUE(member) << why;
    EXPECT_EQ(member->evaluate(image), 7.5);
}

TEST(ExpressionTest, RefusesWhatIsNoExpressionOverNumberFields) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"", "The expression is empty."},
        {"Helth + 1", "\"Helth + 1\" names no field of MONS: \"Helth\"."},
        {"Spelling + 1", "\"Spelling + 1\" names \"Spelling\", which is not a number field: an expression names only number fields."},
        {"Health = 5", "\"Health = 5\" holds a lone =; == compares two values."},
        {"Health *", "\"Health *\" is not an expression: Unexpected end of expression at position 9."},
        {"round(Health", "\"round(Health\" is not an expression: "},
        {"\"text\"", "\"\\\"text\\\"\" is not an expression: "},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a reason left from the case before cannot pass for this
        // one.
        std::string why;
        EXPECT_FALSE(Expression::parse(mons(), c.text, why)) << c.text;
        // Only the start is compared: the last two cases leave the rest of the parser's wording
        // open.
        EXPECT_TRUE(why.starts_with(c.why)) << c.text << ": " << why;
    }
}

TEST(ExpressionTest, AValueComesToAByteOnlyWhenWholeAndInRangeOrClamped) {
    struct Case {
        double value;
        bool clamp;
        ByteFit fit;
        std::uint8_t byte;
    };
    // Clamping cures only the range: 256 becomes 255, but 110.5 is still not whole. The range
    // comes first, so -3.5 clamps to 0 although it is a fraction. A tiny error such as that of 100
    // * 1.1 counts as whole, and NaN is refused even with clamping.
    const Case cases[] = {
        {110, false, ByteFit::Stored, 110},
        {100 * 1.1, false, ByteFit::Stored, 110},  // 110.00000000000001
        {0, false, ByteFit::Stored, 0},
        {255, false, ByteFit::Stored, 255},
        {110.5, false, ByteFit::NotWhole, 0},
        {256, false, ByteFit::OutOfRange, 0},
        {-1, false, ByteFit::OutOfRange, 0},
        {256, true, ByteFit::Stored, 255},
        {-3.5, true, ByteFit::Stored, 0},
        {110.5, true, ByteFit::NotWhole, 0},
        {std::numeric_limits<double>::infinity(), false, ByteFit::OutOfRange, 0},
        {std::numeric_limits<double>::infinity(), true, ByteFit::Stored, 255},
        {std::nan(""), true, ByteFit::NotWhole, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t byte = 0;
        EXPECT_EQ(fitByte(c.value, c.clamp, byte), c.fit) << c.value << " clamp " << c.clamp;
        // After a refusal the byte is not looked at, so the 0 in those rows is only a filler.
        if (c.fit == ByteFit::Stored) {
            EXPECT_EQ(byte, c.byte) << c.value;
        }
    }
    // The caller's text, colon included, opens the message unchanged. A whole value is printed
    // without decimals, 277, and a fraction with them, 110.5.
    EXPECT_EQ(refusedValueMessage("\"A.MONS\", Health:", 277, ByteFit::OutOfRange),
              "\"A.MONS\", Health: the expression gives 277, beyond 0 to 255.");
    EXPECT_EQ(refusedValueMessage("Health:", 110.5, ByteFit::NotWhole), "Health: the expression gives 110.5, not a whole number.");
}

}  // namespace
}  // namespace tavo::exchange
