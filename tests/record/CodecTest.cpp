// Field access in an image: stores stay inside their field, texts are filled or cut but
// never trimmed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "record/RecordImage.h"
#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "record/modProjDef.h"

namespace tavo {
namespace {

// The generator is seeded with a fixed number, so the same n and seed give the same bytes on every
// run and a failure can be repeated. The cast keeps the low eight bits of each draw, so NULs and
// bytes above 0x7F can occur too.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

TEST(RecordImage, NewImageIsZeroBytesOfTheLayoutSize) {
    for (const RecordLayout* layout : {&MonsRecord, &ProjRecord, &PrgrRecord}) {
        const RecordImage image(*layout);
        // Asserted before the loop, since an image with no bytes would pass the loop without a
        // single check.
        ASSERT_EQ(image.bytes().size(), layout->size);
        for (const std::uint8_t b : image.bytes()) ASSERT_EQ(b, 0);
    }
}

TEST(RecordImage, FillRuleCutsOrPadsWithSpaces) {
    const FieldRef code = *MonsRecord.ref("PCode");
    struct Row {
        std::string text;
        std::string stored;
    };
    // The rows fix a width of four: "AB" gains two spaces, "ABCDEF" loses "EF". The NUL row gives
    // explicit lengths because a plain literal would end at the NUL; that NUL counts as text, so
    // only two spaces follow it.
    const Row rows[] = {
        {"", "    "},
        {"A", "A   "},
        {"AB", "AB  "},
        {"WXYZ", "WXYZ"},
        {"ABCDEF", "ABCD"},
        {std::string("A\0", 2), std::string("A\0  ", 4)},
        {" ", "    "},
    };
    for (const Row& row : rows) {
        // A fresh image for each row keeps both neighbours at zero, so padding that ran over would
        // show there as 0x20.
        RecordImage image(MonsRecord);
        image.writeText(code, row.text);
        EXPECT_EQ(image.readText(code), row.stored) << '"' << row.text << '"';
        EXPECT_EQ(image.readByte(*MonsRecord.ref("PSafety")), 0) << "the byte after the field";
        EXPECT_EQ(image.readByte(*MonsRecord.ref("Raw219")), 0) << "the byte before the field";
    }
}

TEST(RecordImage, ReadingTrimsNeitherNulsNorSpaces) {
    RecordImage image(ProjRecord);
    const FieldRef sprite = *ProjRecord.ref("Sprite");
    // The block must be exactly the layout's size to be accepted. Sprite is read from bytes 68 to
    // 71, so the two bytes left at zero come back as NULs.
    std::vector<std::uint8_t> block(256, 0);
    block[68] = 'A';
    block[69] = 'B';
    ASSERT_TRUE(image.replaceBytes(block));
    EXPECT_EQ(image.readText(sprite), std::string("AB\0\0", 4));
    block[70] = block[71] = ' ';
    ASSERT_TRUE(image.replaceBytes(block));
    EXPECT_EQ(image.readText(sprite), "AB  ");
}

// A store into any field of any layout changes that field's bytes and no other byte, so a
// member of one spawn entry never reaches the same member of another.
TEST(RecordImage, EveryStoreStaysInsideItsField) {
    for (const RecordLayout* layout : {&MonsRecord, &ProjRecord, &PrgrRecord}) {
        const auto original = randomBytes(layout->size, 7);
        for (const FieldRef& ref : valueFields(*layout)) {
            RecordImage image(*layout);
            ASSERT_TRUE(image.replaceBytes(original));
            // The complement differs from the old byte whatever that was: 0x41 becomes 0xBE. A
            // text is written at full width, so padding plays no part.
            if (ref.kind() == FieldKind::Byte)
                image.writeByte(ref, static_cast<std::uint8_t>(~original[ref.offset()]));
            else
                image.writeText(ref, std::string(ref.width(), static_cast<char>(~original[ref.offset()])));

            for (std::size_t i = 0; i < layout->size; ++i) {
                const bool inside = i >= ref.offset() && i < ref.offset() + ref.width();
                // Only the first byte must differ. The text repeats that one complement, so a
                // later byte may already hold it: 41 BE becomes BE BE.
                if (inside && i == ref.offset()) {
                    ASSERT_NE(image.bytes()[i], original[i]) << ref.name();
                } else if (!inside) {
                    ASSERT_EQ(image.bytes()[i], original[i]) << ref.name() << " reached byte " << i;
                }
            }
        }
    }
}

TEST(RecordImage, UnchangedImageGivesBackItsBytes) {
    for (const RecordLayout* layout : {&MonsRecord, &ProjRecord, &PrgrRecord}) {
        const auto original = randomBytes(layout->size, 11);
        RecordImage image(*layout);
        ASSERT_TRUE(image.replaceBytes(original));
        // This holds only because reading keeps trailing NULs. If they were trimmed, writing the
        // shorter text back would pad with spaces and turn 0x00 into 0x20.
        for (const FieldRef& ref : valueFields(*layout)) {
            if (ref.kind() == FieldKind::Byte) image.writeByte(ref, image.readByte(ref));
            else image.writeText(ref, image.readText(ref));
        }
        EXPECT_TRUE(std::equal(original.begin(), original.end(), image.bytes().begin())) << layout->name;
    }
}

TEST(RecordImage, ZeroRecordReadsAsZerosAndNuls) {
    const RecordImage image(MonsRecord);
    for (const FieldRef& ref : valueFields(MonsRecord)) {
        if (ref.kind() == FieldKind::Byte) {
            EXPECT_EQ(image.readByte(ref), 0) << ref.name();
        } else {
            // A text never written reads as NULs; spaces appear only once writeText has padded it.
            EXPECT_EQ(image.readText(ref), std::string(ref.width(), '\0')) << ref.name();
        }
    }
}

TEST(RecordImage, RefusesBlocksOfTheWrongLengthAndForeignFields) {
    RecordImage image(ProjRecord);
    const auto original = randomBytes(256, 3);
    ASSERT_TRUE(image.replaceBytes(original));
    for (const std::size_t n : {std::size_t{0}, std::size_t{255}, std::size_t{257}, std::size_t{576}}) {
        EXPECT_FALSE(image.replaceBytes(std::vector<std::uint8_t>(n, 1))) << n;
        // A refused block must leave the earlier bytes whole, with no partial copy.
        EXPECT_TRUE(std::equal(original.begin(), original.end(), image.bytes().begin()));
    }
    const FieldRef raw = *ProjRecord.ref("Raw180");
    // Raw bytes are neither padded nor cut as texts are: seven bytes for this field of eight are
    // refused.
    EXPECT_FALSE(image.writeFieldBytes(raw, std::vector<std::uint8_t>(7, 1)));
    EXPECT_TRUE(image.writeFieldBytes(raw, std::vector<std::uint8_t>(8, 1)));
    EXPECT_EQ(image.fieldBytes(raw)[7], 1);

    // A field of another layout or of the wrong kind throws, whereas a wrong length only returns
    // false.
    EXPECT_THROW(image.readByte(*MonsRecord.ref("Health")), std::invalid_argument);
    EXPECT_THROW(image.readByte(*ProjRecord.ref("Sprite")), std::invalid_argument);
    EXPECT_THROW(image.writeText(*ProjRecord.ref("Radius"), "1"), std::invalid_argument);
}

}  // namespace
}  // namespace tavo
