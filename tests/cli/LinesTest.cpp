// show --json and import --lines, run as a user runs them: the JSON Lines that show writes
// are exactly the documents of the records, and importing them brings every file back byte
// for byte in one process, or writes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/JsonLines.h"
#include "record/RecordKinds.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

#ifdef _WIN32
// A name that needs care where it is written out; Windows names hold no quote or backslash.
const std::string kOddName = "odd 'name' \xc3\xb1 ";
// A name that UTF-8 cannot spell cannot stand on Windows either.
const std::string kNotUtf8Name = kOddName;
#else
const std::string kOddName = "odd \"name\\ ";
// The Windows-1252 spelling of é, as an archive from Windows leaves it.
const std::string kNotUtf8Name = "caf\xe9 ";
#endif

class CliLinesTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

    TempFolder dir_;
};

// An object without its opaque fields, at any depth.
Json withoutOpaque(const Json& object) {
    Json out = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.key().starts_with("Raw")) out[it.key()] = it->is_object() ? withoutOpaque(*it) : *it;
    return out;
}

// Standard base64 with padding, as RFC 4648 gives it.
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t bits = 0, held = 0;
    for (const unsigned char byte : bytes) {
        held = held << 8 | byte;
        for (bits += 8; bits >= 6; bits -= 6) out += digits[held >> (bits - 6) & 63];
    }
    if (bits > 0) out += digits[held << (6 - bits) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// The name of a file as show --json gives it: a string where the library can write the name
// as UTF-8, else the name's bytes.
Json nameAsJson(const std::string& path) {
    try {
        (void)Json(path).dump();
        return path;
    } catch (const Json::type_error&) {
        return Json{{"bytes", base64(path)}};
    }
}

// The document of one file as a JSON library writes it, from the record's export.
std::string libraryLine(const std::string& kind, const std::string& path, bool all) {
    const ToolResult exported = runTool({"export", kind, path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const Json fields = Json::parse(exported.out);
    const Json line = {{"file", nameAsJson(path)}, {"fields", all ? fields : withoutOpaque(fields)}};
    return line.dump();
}

TEST_F(CliLinesTest, ShowJsonWritesExactlyWhatAJsonLibraryWrites) {
#ifdef _WIN32
    // Windows names are UTF-16 and hold no quote or control character; the backslashes of
    // the folder's path need their escapes.
    const std::vector<std::string> names = {"plain.dat", "caf\xc3\xa9.dat", "four\xf0\x9f\x98\x80.dat",
                                            "del\x7f 'semi;colon'.dat"};
#else
    // Names that need escapes, and names that are not UTF-8: a stray continuation byte, a
    // lead byte without its continuation, an overlong form, a surrogate, a sequence cut
    // off at the end, and a lead byte beyond the last code point.
    const std::vector<std::string> names = {
        "plain.dat",          "quote\"back\\slash.dat", "tab\tnew\nline\x01\x1f\x7f.dat",
        "caf\xc3\xa9.dat",    "stray\x80.dat",          "lead\xe2(.dat",
        "overlong\xc0\xaf.dat", "surrogate\xed\xa0\x80.dat", "four\xf0\x9f\x98\x80.dat",
        "beyond\xf4\x90\x80\x80.dat", "cut\xe2\x82",      "\xff\xfe",
    };
#endif
    unsigned seed = 300;
    for (const Kind& kind : kKinds) {
        std::vector<std::string> files;
        for (const std::string& name : names)
            files.push_back(file(kind.name + "-" + name, randomBytes(kind.size + 3, ++seed)));
        for (const bool all : {false, true}) {
            SCOPED_TRACE(kind.name + (all ? " --all" : ""));
            std::vector<std::string> args = {"show", "--json", kind.name};
            if (all) args.push_back("--all");
            args.insert(args.end(), files.begin(), files.end());
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> lines = linesOf(r.out);
            ASSERT_EQ(lines.size(), files.size());
            for (std::size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(lines[i], libraryLine(kind.name, files[i], all)) << names[i];
        }
    }
}

TEST_F(CliLinesTest, ImportLinesBringsEveryFileBackByteForByte) {
    unsigned seed = 400;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::vector<std::string> files;
        std::vector<Bytes> originals;
        for (int i = 0; i < 40; ++i) {
            originals.push_back(randomBytes(kind.size + static_cast<std::size_t>(i % 3) * 17, ++seed));
            const std::string start = i % 10 == 0 ? kOddName : i % 10 == 5 ? kNotUtf8Name : "f";
            const std::string name = start + std::to_string(i);
            files.push_back(file(kind.name + "-" + name + "." + kind.name, originals.back()));
        }
        std::vector<std::string> args = {"show", "--all", "--json", kind.name};
        args.insert(args.end(), files.begin(), files.end());
        const ToolResult shown = runTool(args);
        ASSERT_EQ(shown.status, 0) << shown.err;
        const std::string stream = file(kind.name + ".jsonl", bytesOf(shown.out));

        // Other records in front of the same tails, every fourth file left as it was.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (i % 4 != 0)
                file(fs::path(files[i]).filename().string(),
                     patched(originals[i], 0, randomBytes(kind.size, ++seed)));
        const ToolResult imported = runTool({"import", kind.name, "--lines", stream});
        ASSERT_EQ(imported.status, 0) << imported.err;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(contents(files[i]), originals[i]) << files[i];

        // Standard input is the default stream.
        file(fs::path(files[1]).filename().string(),
             patched(originals[1], 0, randomBytes(kind.size, ++seed)));
        const ToolResult piped = runTool({"import", kind.name, "--lines"}, "", stream);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(contents(files[1]), originals[1]);
    }
}

TEST_F(CliLinesTest, ABadLineOrFileWritesNothing) {
    const Bytes a = randomBytes(256, 500), b = randomBytes(256, 501);
    const std::string fa = file("a.proj", a), fb = file("b.proj", b);
    const ToolResult shown = runTool({"show", "--all", "--json", "proj", fa});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::string lineA = linesOf(shown.out).front();
    // b's line, carrying a's fields: a stream that would change b if it were written.
    std::string lineB = lineA;
    lineB = withFileNamed(lineB, fa, fb);
    Json noRadius = Json::parse(lineB);
    noRadius["fields"].erase("Radius");
    Json big = Json::parse(lineB);
    big["fields"]["Radius"] = 300;

    const std::vector<std::tuple<std::string, std::string, int, std::string>> cases = {
        {"a field missing", noRadius.dump(), 2, "line 2: Radius is missing"},
        {"a value out of range", big.dump(), 2, "line 2: Radius must be a whole number from 0 to 255"},
        {"malformed JSON", lineB.substr(0, lineB.size() - 1), 2, "line 2:"},
        {"a line of show without --all", runTool({"show", "--json", "proj", fb}).out, 2, "Raw000 is missing"},
        {"the same file twice", lineA + "\n" + lineA, 2, "already names this file"},
        {"a file that is not there", withFileNamed(lineB, fb, path("none.proj")), 3, "line 2: Cannot write"},
        {"a key twice", lineB.substr(0, lineB.size() - 1) + ",\"file\":\"x\"}", 2, "appears twice"},
    };
    for (const auto& [what, second, status, named] : cases) {
        SCOPED_TRACE(what);
        const std::string stream = file("s.jsonl", bytesOf(lineB + "\n" + second + "\n"));
        const std::string swapped = file("t.jsonl", bytesOf(second + "\n" + lineB + "\n"));
        for (const std::string& s : {stream, swapped}) {
            const ToolResult r = runTool({"import", "proj", "--lines", s});
            EXPECT_EQ(r.status, status) << r.err;
            EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
            EXPECT_EQ(contents(fa), a);
            EXPECT_EQ(contents(fb), b);
        }
        const ToolResult r = runTool({"import", "proj", "--lines", stream});
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    }
}


// Lines are read fastest as show writes them; every other way of writing the same record,
// and every fault, whichever key or value shows it, must come out as the documents of
// import take them.
TEST_F(CliLinesTest, ALineWrittenAnotherWayImportsTheSameAndAFaultyOneIsNamed) {
    const Bytes a = randomBytes(576, 600), b = randomBytes(576, 601);
    const std::string fa = file("a.prgr", a), fb = file("b.prgr", b);
    const ToolResult shown = runTool({"show", "--all", "--json", "prgr", fa});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // b's line, carrying a's fields.
    const Json line = Json::parse(withFileNamed(linesOf(shown.out).front(), fa, fb));
    const Json& fields = line["fields"];
    const auto edited = [&](const std::function<void(Json&)>& edit) {
        Json out = line;
        edit(out["fields"]);
        return out.dump();
    };
    const auto reordered = [&](const Json& object, const std::string& last) {
        Json out = Json::object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.key() != last) out[it.key()] = *it;
        out[last] = object[last];
        return out;
    };

    const std::string sameRecord[] = {
        Json{{"fields", fields}, {"file", line["file"]}}.dump(),
        edited([&](Json& f) { f = reordered(f, "Spawn1"); }),
        edited([&](Json& f) { f = reordered(f, "Number"); }),
        edited([&](Json& f) { f["Spawn15"] = reordered(f["Spawn15"], "Name"); }),
        std::string(" ").append(line.dump()).append("\t"),
    };
    for (const std::string& written : sameRecord) {
        SCOPED_TRACE(written.substr(0, 60));
        file("b.prgr", b);
        const ToolResult r = runTool({"import", "prgr", "--lines", file("s.jsonl", bytesOf(written + "\n"))});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents(fb), a);
    }

    std::string minusZero = edited([](Json& f) { f["Number"] = 7; });
    minusZero.replace(minusZero.find("\"Number\":7"), 10, "\"Number\":-0");
    // A group's last member in a second object under the same key.
    std::string split = edited([](Json& f) { f["Spawn3"].erase("Raw22"); });
    split.insert(split.find("\"Spawn4\":"),
                 "\"Spawn3\":{\"Raw22\":" + fields["Spawn3"]["Raw22"].dump() + "},");
    const std::pair<std::string, std::string> faulty[] = {
        {split, "\"fields.Spawn3\" appears twice."},
        {edited([](Json& f) { f["Spawn15"].erase("Raw22"); }), "Spawn15.Raw22 is missing."},
        {edited([](Json& f) { f["Spawn3"]["Extra"] = 1; }), "Spawn3 has no field \"Extra\"."},
        {edited([](Json& f) { f["Extra"] = 1; }), "the record has no field \"Extra\"."},
        {edited([](Json& f) { f["Spawn4"] = Json::array(); }),
         "Spawn4 must be a JSON object of its fields, not an array."},
        {edited([](Json& f) { f["Spawn2"]["FirstNum"] = 256; }),
         "Spawn2.FirstNum must be a whole number from 0 to 255, not 256."},
        {edited([](Json& f) { f["Raw064"] = "00"; }),
         "Raw064 must be 10 hexadecimal digits in a string, not \"00\"."},
        {minusZero, "Number must be a whole number from 0 to 255, not -0."},
        {Json{{"file", ""}, {"fields", fields}}.dump(), "\"file\" must be the path of a data file"},
        {Json{{"file", {{"bytes", "not base64!"}}}, {"fields", fields}}.dump(), "\"file\" must be the path"},
        {line.dump() + " {}", "line 1: not JSON"},
    };
    for (const auto& [written, named] : faulty) {
        SCOPED_TRACE(named);
        file("b.prgr", b);
        const ToolResult r = runTool({"import", "prgr", "--lines", file("s.jsonl", bytesOf(written + "\n"))});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_EQ(contents(fb), b);
    }
}

// A line exactly as show --all --json writes it is read without the JSON parser; every other
// way of writing a line goes to the parser. Both must read a line alike: the same path and
// the same record, or both refuse it. A leading space makes a line the parser's alone.
TEST_F(CliLinesTest, ALineAsShowWritesItIsReadAsTheJsonParserReadsIt) {
    unsigned seed = 700;
    for (const char* name : {"mons", "proj", "prgr"}) {
        const RecordKind* kind = findKind(name);
        ASSERT_NE(kind, nullptr) << name;
        const std::string f = file(std::string("a.") + name, randomBytes(kind->layout->size, ++seed));
        const ToolResult shown = runTool({"show", "--all", "--json", name, f});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const std::string line = linesOf(shown.out).front();
        // The first value of a kind's first number field, and the first opaque field's text.
        const ValueField* number = nullptr;
        for (const ValueField& v : kind->fields)
            if (!number && v.ref.kind() == FieldKind::Byte && !v.ref.group) number = &v;
        ASSERT_NE(number, nullptr) << name;
        const std::string numberKey = "\"" + std::string(number->ref.field->name) + "\":";
        const std::size_t numberAt = line.find(numberKey) + numberKey.size();
        const std::size_t numberEnd = line.find_first_of(",}", numberAt);
        const auto withNumber = [&](const std::string& text) {
            return std::string(line).replace(numberAt, numberEnd - numberAt, text);
        };
        const std::size_t hexAt = line.find("\"Raw");
        const std::size_t hexValue = line.find(":\"", hexAt) + 2;
        std::string upper = line;
        for (std::size_t i = hexValue; upper[i] != '"'; ++i)
            upper[i] = static_cast<char>(std::toupper(upper[i]));
        std::string escapedPath = line;
        escapedPath.replace(
            escapedPath.find("\"file\":\"") + 8, 1, "\\u00" + [&] {
                const char hex[] = "0123456789abcdef";
                const auto c = static_cast<unsigned char>(f.front());
                return std::string{hex[c >> 4], hex[c & 15]};
            }());

        std::vector<std::pair<std::string, std::string>> cases = {
            {"as written", line},
            {"hexadecimal digits in capitals", upper},
            {"the path's first character escaped", escapedPath},
            {"a number with a leading zero", withNumber("07")},
            {"a number out of range", withNumber("256")},
            {"a number with a fraction", withNumber("7.0")},
            {"a number with an exponent", withNumber("1e1")},
            {"a negative number", withNumber("-1")},
            {"a number of four digits", withNumber("0255")},
            {"a space before a value", withNumber(" 7")},
            {"cut short", line.substr(0, line.size() - 1)},
            {"something after it", line + "x"},
        };
        // Every printable character in place of a hexadecimal digit, at the start of the
        // field, in its second eight bytes, and at its very end: only a digit is taken.
        const std::size_t hexEnd = line.find('"', hexValue);
        for (const std::size_t at : {hexValue, hexValue + 17, hexEnd - 1}) {
            for (char c = 0x20; c < 0x7F; ++c) {
                if (c == '"' || c == '\\' || at >= hexEnd) continue;
                std::string changed = line;
                changed[at] = c;
                std::string what = "digit " + std::to_string(at - hexValue);
                cases.emplace_back(what + " as " + std::string(1, c), changed);
            }
        }
        // Texts in place of the first text field's: escapes, characters of every length of
        // UTF-8, one outside the map, and one character too few or too many.
        const ValueField* textField = nullptr;
        for (const ValueField& v : kind->fields)
            if (!textField && !v.opaque && v.ref.kind() == FieldKind::FixedText) textField = &v;
        ASSERT_NE(textField, nullptr) << name;
        std::string textKey(1, '"');
        textKey.append(textField->ref.field->name).append("\":\"");
        const std::size_t textAt = line.find(textKey) + textKey.size();
        std::size_t textEnd = textAt;
        while (line[textEnd] != '"') textEnd += line[textEnd] == '\\' ? 2 : 1;
        const std::size_t width = textField->ref.width();
        const auto withText = [&](const std::string& text) {
            return std::string(line).replace(textAt, textEnd - textAt, text);
        };
        const auto filled = [&](std::string text, std::size_t characters) {
            for (; characters < width; ++characters) text += 'x';
            return text;
        };
        const std::pair<const char*, std::string> texts[] = {
            {"an escaped quote and backslash", filled("\\\"\\\\", 2)},
            {"a \\u escape", filled("\\u0041", 1)},
            {"a \\n escape", filled("\\n", 1)},
            {"two, three and four bytes of UTF-8", filled("\xC3\xA9\xE2\x80\xA0\xF0\x9F\x98\x80", 3)},
            {"pictures and the euro sign", filled("\xE2\x90\x80\xE2\x90\xA1\xE2\x82\xAC", 3)},
            {"a raw DEL", filled("\x7F", 1)},
            {"a character outside the map", filled("\xE4\xB8\x80", 1)},
            {"a cut sequence", filled("\xE2\x90", 1)},
            {"one character short", filled("", 1)},
            {"one character more", filled("", 0) + "x"},
        };
        for (const auto& [what, text] : texts) {
            std::string named = "text: ";
            cases.emplace_back(named.append(what), withText(text));
        }
        for (const auto& [what, text] : cases) {
            SCOPED_TRACE(std::string(name) + ", " + what);
            RecordImage fast(*kind->layout), parsed(*kind->layout);
            std::string whyFast, whyParsed;
            const std::optional<std::string> a = cli::readLine(*kind, text, fast, whyFast);
            const std::optional<std::string> b = cli::readLine(*kind, " " + text, parsed, whyParsed);
            EXPECT_EQ(a, b) << whyFast << " / " << whyParsed;
            if (a && b) {
                const auto x = fast.bytes(), y = parsed.bytes();
                EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end()));
            }
        }
        RecordImage image(*kind->layout);
        std::string why;
        EXPECT_EQ(cli::readLine(*kind, line, image, why), std::optional<std::string>(f)) << why;
    }
}

}  // namespace
}  // namespace tavo::testing
