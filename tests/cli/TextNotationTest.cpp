// The five bytes whose characters of the map are C1 control characters (0x81 0x8D 0x8F 0x90
// 0x9D), with backslashes and quotes beside them, through every command that prints texts:
// none reaches standard output as a control character, and what each printed gives the
// same bytes back through set, apply-table, import --lines and import.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "record/RecordKinds.h"
#include "record/Utf8.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

// Texts of four bytes, a text field's width: each C1 byte, backslashes before them (which
// the notation doubles) and elsewhere, and quotes.
const std::string kTexts[] = {"A\x81\x9DZ", "\\\x81\\\x8D", "\x8F\x90\\\\",
                              "\\\\\x9D\"", "\"\x81\"\\",   "\\u\x90u"};

// The record of a kind in random bytes, each text field holding one of kTexts in turn.
Bytes recordWithTexts(const RecordKind& kind, unsigned seed) {
    Bytes bytes = randomBytes(kind.layout->size, seed);
    std::size_t next = 0;
    for (const ValueField& field : kind.fields) {
        if (field.kind() != ValueKind::Text) continue;
        const std::string& text = kTexts[next++ % std::size(kTexts)];
        EXPECT_EQ(field.ref.width(), text.size()) << field.name;
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(field.ref.offset()));
    }
    return bytes;
}

// The first control character of what a command printed, C1 included, other than the line
// ends; nothing when it holds none and is UTF-8.
std::optional<std::string> firstControl(std::string_view out) {
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t start = at;
        const std::optional<char32_t> cp = decodeUtf8(out, at);
        if (!cp) return "a byte that is not UTF-8 at " + std::to_string(start);
        if (*cp == '\n' || *cp == '\r') continue;
        if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
            return code + std::string(" at ") + std::to_string(start);
        }
    }
    return std::nullopt;
}

std::string hexOfAll(const Bytes& bytes) { return hexOf(bytes, 0, bytes.size()); }

class CliTextNotationTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }

    // Runs a command that must succeed and print no control character.
    std::string printed(const std::vector<std::string>& args) const {
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(firstControl(r.out), std::nullopt) << args.front() << ": " << r.out;
        return r.out;
    }

    TempFolder dir_;
};

TEST_F(CliTextNotationTest, PrintedTextsHoldNoControlCharacterAndGiveTheBytesBack) {
    unsigned seed = 700;
    for (const RecordKind& kind : recordKinds()) {
        const std::string name(kind.name);
        SCOPED_TRACE(name);
        const Bytes record = recordWithTexts(kind, ++seed);
        Bytes original = record;
        original.insert(original.end(), {1, 2, 3});  // bytes behind the record
        const Bytes other = [&] {
            Bytes b = randomBytes(kind.layout->size, ++seed);
            b.insert(b.end(), {1, 2, 3});
            return b;
        }();
        const std::string path = file("a." + name, original);

        // show's lines, each text given back to set as it stands between the quotes.
        std::vector<std::string> setArgs = {"set", name};
        for (const std::string& line : linesOf(printed({"show", "--all", name, path}))) {
            const std::size_t eq = line.find(" = \"");
            if (eq == std::string::npos) continue;
            ASSERT_TRUE(line.ends_with('"')) << line;
            setArgs.push_back(line.substr(0, eq) + "=" + line.substr(eq + 4, line.size() - eq - 5));
        }
        setArgs.push_back("--");
        setArgs.push_back(file("set." + name, other));
        ASSERT_EQ(runTool(setArgs).status, 0);
        Bytes expected = other;
        for (const ValueField& field : kind.fields)
            if (field.kind() == ValueKind::Text)
                std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(field.ref.offset()),
                            field.ref.width(),
                            expected.begin() + static_cast<std::ptrdiff_t>(field.ref.offset()));
        EXPECT_EQ(hexOfAll(contents(setArgs.back())), hexOfAll(expected)) << "set from show";

        // table --all, applied over other bytes, and show --all --json imported as lines.
        const std::string table = file("t.csv", bytesOf(printed({"table", "--all", name, path})));
        writeFile(path, other);
        const ToolResult applied = runTool({"apply-table", name, table});
        ASSERT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(hexOfAll(contents(path)), hexOfAll(original)) << "apply-table from table";

        const std::string lines = file("l.jsonl", bytesOf(printed({"show", "--all", "--json", name, path})));
        writeFile(path, other);
        const ToolResult imported = runTool({"import", name, "--lines", lines});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(hexOfAll(contents(path)), hexOfAll(original)) << "import --lines from show --json";

        // export's document, imported into other bytes.
        const std::string document = file("d.json", bytesOf(printed({"export", name, path})));
        const std::string target = file("import." + name, other);
        const ToolResult fromDocument = runTool({"import", name, document, target});
        ASSERT_EQ(fromDocument.status, 0) << fromDocument.err;
        EXPECT_EQ(hexOfAll(contents(target)), hexOfAll(original)) << "import from export";

        // Every text of show and diff, and show --json of the fields a window shows.
        printed({"show", name, path});
        printed({"show", "--json", name, path});
        const ToolResult diff = runTool({"diff", name, path, file("other." + name, other)});
        EXPECT_EQ(diff.status, 1) << diff.err;
        EXPECT_EQ(firstControl(diff.out), std::nullopt) << diff.out;
        EXPECT_NE(diff.out.find("\\u00"), std::string::npos) << diff.out;
    }
}

// As show writes them: \u0081 for the byte, three backslashes for a backslash before it, a
// quote and a lone backslash as they are; the same in a table's cell with its quotes doubled;
// JSON's own escapes in show --json.
TEST_F(CliTextNotationTest, TheFiveBytesAreWrittenAsEscapes) {
    Bytes bytes(600, ' ');
    const std::string written[] = {"A\x81\x9DZ", "\\\x81\"\\"};
    std::copy(written[0].begin(), written[0].end(), bytes.begin() + 68);   // SpriteSet
    std::copy(written[1].begin(), written[1].end(), bytes.begin() + 220);  // PCode
    const std::string path = file("A.MONS", bytes);
    const std::string shown = printed({"show", "mons", path});
    EXPECT_NE(shown.find("SpriteSet = \"A\\u0081\\u009DZ\"\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("PCode = \"\\\\\\u0081\"\\\"\n"), std::string::npos) << shown;
    const std::string table = printed({"table", "mons", path});
    EXPECT_NE(table.find(",\"A\\u0081\\u009DZ\","), std::string::npos) << table;
    EXPECT_NE(table.find(",\"\\\\\\u0081\"\"\\\","), std::string::npos) << table;
    const std::string json = printed({"show", "--json", "mons", path});
    EXPECT_NE(json.find("\"SpriteSet\":\"A\\u0081\\u009dZ\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"PCode\":\"\\\\\\u0081\\\"\\\\\""), std::string::npos) << json;

    // What a person types: either case of the digits, and a field's width counts an escape once.
    const ToolResult set = runTool({"set", "mons", "SpriteSet=\\u008dB\\u008fC", "--", path});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(hexOf(contents(path), 68, 4), "8d428f43");
    const ToolResult longer = runTool({"set", "mons", "SpriteSet=A\\u0081BCD", "--", path});
    EXPECT_EQ(longer.status, 2);
    EXPECT_NE(longer.err.find("has 5 characters; the field holds 4."), std::string::npos) << longer.err;
}

}  // namespace
}  // namespace tavo::testing
