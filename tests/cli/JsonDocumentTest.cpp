// The pieces that stand between a document from outside and a message about it: the limits
// of the parser and the numbers kept as written.
#include <gtest/gtest.h>

#include "cli/JsonText.h"

namespace tavo::cli {
namespace {

// A string written for a terminal holds no control character, C1 included, nor one that
// moves the text around; each is escaped, and every JSON reader gets the text back as it was.
// DEL, which terminals pass over, stays as JSON libraries write it.
TEST(JsonDocumentTest, AStringHoldsNoCharacterThatDrivesATerminalAndReadsBackTheSame) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a\x1B[2Jb", "\"a\\u001b[2Jb\""},
        {"del\x7F", "\"del\x7F\""},
        {"\xC2\x9B" "31m", "\"\\u009b31m\""},                 // CSI, as UTF-8
        {"\xC2\x9D" "0;x\xC2\x9C", "\"\\u009d0;x\\u009c\""},  // OSC ... ST
        {"evil\xE2\x80\xAEtxt.MONS", "\"evil\\u202etxt.MONS\""},  // right-to-left override
        {"Z\xC3\xBC" "ge \xE2\x90\x80", "\"Z\xC3\xBC" "ge \xE2\x90\x80\""},  // printable: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.written);
        EXPECT_EQ(Json::parse(out).get<std::string>(), c.text);
    }
}

TEST(JsonDocumentTest, ParsingRefusesDepthAndRepeatedKeysAndNamesThePlace) {
    struct Row {
        std::string text;
        std::size_t depth;
        std::string why;  // empty: accepted
    };
    const Row rows[] = {
        {R"({"a": {"b": 1}, "c": [1, 2]})", 2, ""},
        {R"({"a": {"b": []}})", 2,
         "nesting too deep at \"a.b\": a document of this kind is at most 2 levels deep."},
        {"[[]]", 2, ""},
        {"[[[]]]", 2,
         "nesting too deep at \"[0][0]\": a document of this kind is at most 2 levels deep."},
        {"[1, [2, 3], [[4]]]", 2,
         "nesting too deep at \"[2][0]\": a document of this kind is at most 2 levels deep."},
        {"[[]]", 1, "nesting too deep at \"[0]\": a document of this kind is at most 1 level deep."},
        {"5", 0, ""},
        {R"({"a": 1, "b": 2, "a": 3})", 2, "\"a\" appears twice."},
        {R"({"a": {"x": 1}, "b": {"x": 1, "y": 2, "x": 3}})", 2, "\"b.x\" appears twice."},
        {R"([{"k": 1}, {"k": 2, "k": 3}])", 2, "\"[1].k\" appears twice."},
        {R"({"a": [1, 1e999]})", 2, "\"a[1]\" holds 1e999, a number too large to read."},
        {"-1e400", 2, "the document holds -1e400, a number too large to read."},
        {"", 2, "the document is empty."},
        {"[" + std::string(998, ' ') + "]", 2, ""},
        {"[" + std::string(999, ' ') + "]", 2, "it is larger than the 1000 bytes that such a document may hold."},
        {"{\"a\": 1} x", 2, "not JSON at line 1, column 10: syntax error while parsing value - invalid literal;"
                            " expected end of input (near \"x\")."},
        {"{\"a\":\n\xff}", 2, "not JSON at line 2, column 1: syntax error while parsing value - invalid literal"
                              " (near \"\\xFF}\")."},
        {"[\"" + std::string(100, 'b'), 2, "not JSON at line 1, column 103: syntax error while parsing value -"
                                         " invalid string: missing closing quote (at the end)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        JsonDocument document;
        std::string why;
        EXPECT_EQ(parseJson(row.text, {1000, row.depth}, document, why), row.why.empty());
        EXPECT_EQ(why, row.why);
    }
}

TEST(JsonDocumentTest, NumbersThatTheValueCannotGiveBackAreShownAsWritten) {
    JsonDocument document;
    std::string why;
    ASSERT_TRUE(parseJson(R"({"a": -0, "b": 5.50, "c": [1E2, 7, -3], "d": "x\u0001", "e": {"f": 1}, "g": [],)"
                          R"( "h": true, "i": null, "j": 12345678901234567890123})",
                          {1000, 2}, document, why))
        << why;
    const std::pair<std::string, std::string> rows[] = {
        {"/a", "-0"},          {"/b", "5.50"}, {"/c/0", "1E2"},        {"/c/1", "7"},
        {"/c/2", "-3"},        {"/d", "\"x\\u0001\""},                  {"/e", "an object"},
        {"/g", "an array"},    {"/h", "true"}, {"/i", "null"},         {"/j", "12345678901234567890123"},
    };
    for (const auto& [at, shown] : rows) {
        const Json::json_pointer pointer(at);
        EXPECT_EQ(valueForMessage(document, pointer, document.value.at(pointer)), shown) << at;
    }
}

}  // namespace
}  // namespace tavo::cli
