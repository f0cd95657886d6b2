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
#include "cli/JsonText.h"
#include "record/RecordKinds.h"
#include "record/Utf8.h"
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

// The document of one file as a JSON library writes it, from the record's export, but for
// the C1 control characters of the map (U+0081 U+008D U+008F U+0090 U+009D), which the
// library writes as they are and show as their escapes, so that none reaches a terminal.
std::string libraryLine(const std::string& kind, const std::string& path, bool all) {
    const ToolResult exported = runTool({"export", kind, path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const Json fields = Json::parse(exported.out);
    const Json line = {{"file", nameAsJson(path)}, {"fields", all ? fields : withoutOpaque(fields)}};
    std::string out = line.dump();
    for (const char* c1 : {"81", "8d", "8f", "90", "9d"}) {
        const std::string raw = {'\xC2', static_cast<char>(std::stoi(c1, nullptr, 16))};
        for (std::size_t at; (at = out.find(raw)) != std::string::npos;)
            out.replace(at, 2, std::string("\\u00") + c1);
    }
    return out;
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
// the same record, or both refuse it. A leading space makes a line the document path's alone.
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
            if (!number && v.ref.valueKind() == ValueKind::Byte && !v.ref.group) number = &v;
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
            if (!textField && v.ref.valueKind() == ValueKind::Text) textField = &v;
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

// The line that show --all --json writes for a record and a name.
std::string shownLine(const RecordKind& kind, const RecordImage& image, std::string_view name) {
    std::string line = "{\"file\":";
    cli::appendJsonPath(line, name);
    line += ",\"fields\":";
    cli::appendRecordJson(line, kind, image, true);
    line += '}';
    return line;
}

std::string folded(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The quick reader against its slow twin on one line: it takes the line exactly when the
// document path takes it, as a name that is UTF-8 and holds no control character (which a
// string of JSON writes as an escape), and the line is what show writes for that record and
// name but for the letter case of hexadecimal digits; and then it gives the same name and
// the same bytes. A line it refuses leaves the record as it was. Both start from bytes that
// no line writes, so that a byte left unstored shows. Returns whether it took the line.
bool quickAsDocument(const RecordKind& kind, const std::string& line, const RecordImage& start) {
    RecordImage quick = start, document = start;
    std::string why;
    const std::optional<std::string> fromQuick = cli::readPlainLine(kind, line, quick);
    const std::optional<std::string> fromDocument = cli::readLineDocument(kind, line, document, why);
    const bool plainName = fromDocument && isUtf8(*fromDocument) &&
                           std::ranges::none_of(*fromDocument,
                                                [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    const bool shownSo = plainName && folded(shownLine(kind, document, *fromDocument)) == folded(line);
    EXPECT_EQ(fromQuick.has_value(), shownSo) << why;
    if (!fromQuick) {
        EXPECT_TRUE(quick == start) << "a line refused changed the record";
        return false;
    }
    EXPECT_EQ(fromQuick, fromDocument);
    EXPECT_TRUE(quick == document) << "the quick reader stores other bytes";
    return true;
}

// Where one field's value stands in a line as show writes it, and how it is written.
struct ValueAt {
    const ValueField* field;
    std::size_t key;    // where the field's quoted name starts
    std::size_t start;  // where its value starts
    std::size_t end;    // where its value ends
};

// The values of every field of a line as show writes it, in file order. A name in quotes
// followed by a colon stands nowhere else in such a line: a quote inside a string is escaped.
std::vector<ValueAt> valuesOf(const RecordKind& kind, const std::string& line) {
    std::vector<ValueAt> out;
    std::size_t at = line.find("\"fields\":");
    for (const ValueField& field : kind.fields) {
        const std::string key = "\"" + std::string(field.ref.field->name) + "\":";
        const std::size_t found = line.find(key, at);
        std::size_t end = found + key.size();
        if (field.ref.valueKind() == ValueKind::Byte) {
            end = line.find_first_of(",}", end);
        } else {
            for (++end; line[end] != '"'; ++end) end += line[end] == '\\' ? 1 : 0;
            ++end;
        }
        out.push_back({&field, found, found + key.size(), end});
        at = end;
    }
    return out;
}

// Records that give every field its edge values: random bytes, zeros, every byte value in
// turn from the start and from the end of the record, texts of quotes and backslashes, and
// texts of the C1 bytes with backslashes.
std::vector<RecordImage> edgeRecords(const RecordKind& kind) {
    const std::size_t size = kind.layout->size;
    std::vector<Bytes> contents = {randomBytes(size, 900), Bytes(size, 0), Bytes(size, 0xFF), Bytes(size),
                                   Bytes(size)};
    for (std::size_t i = 0; i < size; ++i) {
        contents[3][i] = static_cast<std::uint8_t>(i);
        contents[4][i] = static_cast<std::uint8_t>(size - 1 - i);
    }
    contents.push_back(contents[0]);
    for (const ValueField& field : kind.fields)
        if (field.ref.valueKind() == ValueKind::Text)
            for (std::size_t i = 0; i < field.ref.width(); ++i)
                contents.back()[field.ref.offset() + i] = i % 2 == 0 ? '"' : '\\';
    // The five bytes whose characters are C1 controls, with backslashes before them.
    const std::string c1 = "\x81\\\x8D\x8F\\\\\x90\x9D";
    contents.push_back(contents[0]);
    std::size_t next = 0;
    for (const ValueField& field : kind.fields)
        if (field.ref.valueKind() == ValueKind::Text)
            for (std::size_t i = 0; i < field.ref.width(); ++i)
                contents.back()[field.ref.offset() + i] = static_cast<std::uint8_t>(c1[next++ % c1.size()]);
    std::vector<RecordImage> out;
    for (const Bytes& bytes : contents) {
        out.emplace_back(*kind.layout);
        out.back().replaceBytes(bytes);
    }
    return out;
}

// Values in place of one field's, for each kind of value: each near miss of what show
// writes, each other way of writing the same value, and values that are no value at all.
std::vector<std::string> otherValues(const ValueField& field, std::string_view written) {
    const std::size_t width = field.ref.width();
    const std::string firstChanged = "x" + std::string(written.substr(1));
    const std::string lastChanged = std::string(written.substr(0, written.size() - 1)) + "x";
    std::vector<std::string> out = {"", "null", "true", "[]", "{}", "\"\"", std::string(written) + " ",
                                    " " + std::string(written), std::string(written.substr(1)), firstChanged,
                                    lastChanged};
    switch (field.ref.valueKind()) {
    case ValueKind::Byte: {
        const int value = std::stoi(std::string(written));
        for (const int near : {value - 1, value + 1, 0, 255, 256, 1000})
            out.push_back(std::to_string(near));
        for (const char* other : {"00", "07", "0255", "-0", "-1", "7.0", "1e1", "1E1", "x", "\"7\"", "2555"})
            out.emplace_back(other);
        out.push_back("0" + std::string(written));
        break;
    }
    case ValueKind::Opaque: {
        const std::string digits(written.substr(1, written.size() - 2));
        std::string upper = digits;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back('"' + upper + '"');
        out.push_back('"' + digits + "0\"");
        out.push_back('"' + digits + "00\"");
        out.push_back('"' + digits.substr(1) + '"');
        out.push_back('"' + digits.substr(2) + '"');
        out.push_back(digits);  // unquoted
        out.push_back("\"\\u0030" + digits.substr(1) + '"');
        // A g in each place, and other characters next to the digits' ranges, a NUL, a byte
        // from 0x80 up and a space in the first two places and the last.
        for (std::size_t at = 0; at < digits.size(); ++at)
            for (const char c : at < 2 || at + 1 == digits.size() ? std::string_view("gG/:@`\x00\x80 ", 9)
                                                                  : std::string_view("g", 1)) {
                std::string changed = digits;
                changed[at] = c;
                out.push_back('"' + changed + '"');
            }
        break;
    }
    case ValueKind::Text: {
        // The text's characters as JSON writes them: an escaped quote or backslash, the \u
        // escape of a C1 character, or one character of UTF-8.
        const std::string text(written.substr(1, written.size() - 2));
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < text.size();) {
            starts.push_back(at);
            at += text[at] != '\\' ? 1 : text[at + 1] == 'u' ? 6 : 2;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        }
        const std::string rest = text.substr(starts.size() > 1 ? starts[1] : text.size());
        for (const char* first : {"\\\"", "\\\\", "\\u0041", "\\/", "\\n", "\\t", "\\u2400", "\\u20ac",
                                  "\\u0081", "\\u008D", "\\u008d", "\\u009D", "\\u0080", "\\u0085", "\\U0081",
                                  "\\u081", "\\u00810", "\xC2\x81", "\xC2\x90",
                                  "\x01", "\x1f", "\x7f", "\"", "\\", "\\x", "A", "\xC3\xA9", "\xC2\x80",
                                  "\xC4\x80", "\xE2\x82\xAC", "\xE2\x90\x80", "\xE2\x90\xA1", "\xE2\x80\x80",
                                  "\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xE2\x90", "\xC1\x81", "\xE0\x82\xAC",
                                  "\xED\xA0\x80", "\x80", "\xFF"})
            out.push_back('"' + std::string(first) + rest + '"');
        out.push_back('"' + text + "x\"");
        out.push_back('"' + text.substr(0, starts.back()) + '"');  // one character short
        out.push_back('"' + std::string(width, 'x') + '"');
        out.push_back('"' + std::string(width + 1, 'x') + '"');
        out.push_back('"' + std::string(width - 1, 'x') + '"');
        break;
    }
    }
    return out;
}

// The quick reader of import --lines against the document path, on lines as show writes them
// for records that reach every field's edge values and for names of every kind, and on
// every near miss of them: each value of each field (first and last, every width of text,
// byte and opaque field of each kind) written in another way or wrong, each field's name
// missing, repeated or changed, and each line cut short at every length.
TEST(LinesQuickReader, TakesALineExactlyWhenAndAsTheDocumentPathDoes) {
    const std::string names[] = {"a.mons", "odd \"name\\ ", "caf\xC3\xA9 \xE2\x82\xAC", "tab\there",
                                 "caf\xE9", "/\x7F", ""};
    for (const RecordKind& kind : recordKinds()) {
        SCOPED_TRACE(kind.name);
        const std::vector<RecordImage> records = edgeRecords(kind);
        // Bytes that no line here writes.
        RecordImage start(*kind.layout);
        {
            Bytes other = randomBytes(kind.layout->size, 901);
            start.replaceBytes(other);
        }
        for (const RecordImage& record : records)
            for (const std::string& name : names) {
                const std::string line = shownLine(kind, record, name);
                EXPECT_EQ(quickAsDocument(kind, line, start), !name.empty() && isUtf8(name) && name != "tab\there")
                    << inQuotes(name);
            }

        const std::string line = shownLine(kind, records[0], "a.mons");
        const std::vector<ValueAt> values = valuesOf(kind, line);
        ASSERT_EQ(values.size(), kind.fields.size());
        std::size_t taken = 0, refused = 0;
        const auto check = [&](const std::string& changed, const std::string& what) {
            SCOPED_TRACE(what);
            (quickAsDocument(kind, changed, start) ? taken : refused)++;
        };
        for (const ValueAt& v : values) {
            const std::string& name = v.field->name;
            const std::string written = line.substr(v.start, v.end - v.start);
            for (const std::string& other : otherValues(*v.field, written))
                check(std::string(line).replace(v.start, v.end - v.start, other), name + " as " + inQuotes(other));
            // The field's name and value missing, twice, under another name, or with spaces.
            const bool last = line[v.end] != ',';
            const std::size_t from = last ? v.key - 1 : v.key, to = last ? v.end : v.end + 1;
            const std::string member = line.substr(v.key, v.end - v.key);
            check(std::string(line).erase(from, to - from), name + " missing");
            check(std::string(line).insert(v.key, member + ","), name + " twice");
            check(std::string(line).replace(v.key + 1, 1, "x"), name + " renamed");
            check(std::string(line).replace(v.key + name.size(), 1, "x"), name + " with another last letter");
            check(std::string(line).replace(v.start - 1, 1, ";"), name + " without its colon");
            check(std::string(line).replace(v.key + 1, 1, 1, static_cast<char>(std::tolower(name[0]))),
                  name + " in lower case");
            check(std::string(line).insert(v.start, " "), name + " after a space");
            check(std::string(line).insert(v.key, " "), name + " after a space before its name");
        }
        // The whole line written in another way, or with something wrong around it.
        const std::size_t fieldsAt = line.find(",\"fields\":");
        const std::string file = line.substr(8, fieldsAt - 8), fields = line.substr(fieldsAt + 10);
        const std::pair<const char*, std::string> whole[] = {
            {"after a space", " " + line},
            {"before a space", line + " "},
            {"with something after it", line + "x"},
            {"with a second document", line + "{}"},
            {"fields first", "{\"fields\":" + fields.substr(0, fields.size() - 1) + ",\"file\":" + file + "}"},
            {"without its file", "{\"fields\":" + fields},
            {"with a third member", line.substr(0, line.size() - 1) + ",\"x\":1}"},
            {"with its file as bytes", "{\"file\":{\"bytes\":\"YS5tb25z\"}" + line.substr(fieldsAt)},
            {"with its file's first character escaped", "{\"file\":\"\\u0061" + line.substr(10)},
            {"with an escaped slash before its file", "{\"file\":\"\\/" + line.substr(9)},
            {"with an escaped line feed before its file", "{\"file\":\"\\n" + line.substr(9)},
            {"with a tab before its file", "{\"file\":\"\t" + line.substr(9)},
            {"with a tab and a quote before its file", "{\"file\":\"\t\"" + line.substr(9)},
            {"with a byte of no UTF-8 before its file", "{\"file\":\"\xE9" + line.substr(9)},
            {"with its file as a number", "{\"file\":1" + line.substr(fieldsAt)},
            {"as an array", "[" + line + "]"},
        };
        for (const auto& [what, changed] : whole) check(changed, what);
        // Cut short at every length, and a line whose texts are all escapes right after each
        // backslash.
        for (std::size_t length = 0; length < line.size(); ++length)
            check(line.substr(0, length), "cut short to " + std::to_string(length) + " bytes");
        const std::string escapes = shownLine(kind, records.back(), "a.mons");
        for (std::size_t length = 1; length < escapes.size(); ++length)
            if (escapes[length - 1] == '\\')
                check(escapes.substr(0, length), "cut short after a backslash at " + std::to_string(length));
        for (std::size_t at = line.size() - 24; at < line.size(); ++at)
            check(std::string(line).replace(at, 1, "]"), "with ] at " + std::to_string(at));
        // Both sides of the differential are reached.
        EXPECT_GT(taken, 0u);
        EXPECT_GT(refused, 0u);
    }
}

}  // namespace
}  // namespace tavo::testing
