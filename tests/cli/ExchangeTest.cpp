// export, import and diff, run as a user runs them: a record survives the trip through
// JSON byte for byte, a document that is off in any way writes nothing, and diff names
// exactly the fields whose bytes differ.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Runs the tool's export, import, diff and set commands on files in a temporary folder and judges
// them by exit status, messages and the bytes left on disk. Records are random bytes made from
// fixed seeds, often with extra bytes behind the record, so a command that touches the tail is
// caught. A usual test exports a record, saves or edits the JSON, imports it into a target with
// other content and compares the bytes. The statuses checked are 0 for success, 1 for a diff that
// found differences, 2 for a refused document and 3 for a file that cannot be used.
class CliExchangeTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    std::string text(const std::string& name, const std::string& content) const {
        return file(name, bytesOf(content));
    }

    // The document that export writes for a file.
    Json exported(const std::string& kind, const std::string& f) const {
        const ToolResult r = runTool({"export", kind, f});
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // failed export the parse below throws on output that is not JSON, which ends the test as
        // well.
        EXPECT_EQ(r.status, 0) << r.err;
        // The ordered JSON type keeps the keys as the text has them, which the checks of field
        // order rely on; the plain type would sort them by name.
        return Json::parse(r.out);
    }

    TempFolder dir_;
};

// `size` bytes of the first block followed by the bytes behind `size` of the second.
Bytes recordThenTail(const Bytes& record, const Bytes& tailFrom, std::size_t size) {
    // Both inputs must hold at least `size` bytes, or the iterators run past their end. With
    // tailFrom exactly `size` long the tail is empty and the result is the record alone.
    Bytes out(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
    out.insert(out.end(), tailFrom.begin() + static_cast<std::ptrdiff_t>(size), tailFrom.end());
    return out;
}

TEST_F(CliExchangeTest, ExportThenImportReproducesEveryFileByteForByte) {
    // Raised before each use, so the source and the target get different records. With one seed
    // for both, the target would equal the original from the start, and an import that wrote
    // nothing would pass.
    unsigned seed = 100;
    for (const Kind& kind : kKinds) {
        for (const std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
            SCOPED_TRACE(kind.name + " with a tail of " + std::to_string(tail));
            const Bytes original = randomBytes(kind.size + tail, ++seed);
            const std::string source = file("source.dat", original);
            const ToolResult exportedRun = runTool({"export", kind.name, source});
            ASSERT_EQ(exportedRun.status, 0) << exportedRun.err;
            const std::string doc = text("record.json", exportedRun.out);

            // Another record in front of the same tail: import must bring back the original.
            const std::string target =
                file("target." + kind.name, recordThenTail(randomBytes(kind.size, ++seed), original, kind.size));
            const ToolResult imported = runTool({"import", kind.name, doc, target});
            ASSERT_EQ(imported.status, 0) << imported.err;
            // The two halves come from different places: the record from the document, the tail
            // from what the target already held.
            EXPECT_EQ(contents(target), original);
        }
    }
}

TEST_F(CliExchangeTest, ExportHoldsEveryFieldInFileOrder) {
    // 576 bytes are a 96-byte head and 15 entries of 32 bytes: 96 + 15 * 32 = 576.
    const Bytes prgr = randomBytes(576, 110);
    const Json doc = exported("prgr", file("a.prgr", prgr));
    // 8 head fields and 15 entries make 23. This must be an ASSERT: the loop below stops by its
    // count alone and would step past the end of a shorter document.
    ASSERT_EQ(doc.size(), 23u);
    const std::vector<std::string> head = {"Raw000", "Raw064", "Number", "Raw070", "Raw072",
                                           "Sound",  "Raw080", "Raw084", "Spawn1"};
    std::size_t i = 0;
    for (auto it = doc.begin(); i < head.size(); ++it, ++i)
        EXPECT_EQ(it.key(), head[i]);
    // Opaque bytes are exported as hexadecimal text. These five cover offsets 64 to 68, right up
    // to Number at 69.
    EXPECT_EQ(doc.at("Raw064"), hexOf(prgr, 64, 5));
    EXPECT_EQ(doc.at("Number"), prgr[69]);
    for (int k = 1; k <= 15; ++k) {
        const Json& entry = doc.at("Spawn" + std::to_string(k));
        // Entry 1 starts at 96 and entry 15 at 96 + 32 * 14 = 544, so the last one ends with the
        // record at 576.
        const std::size_t base = 96 + 32 * static_cast<std::size_t>(k - 1);
        ASSERT_TRUE(entry.is_object());
        EXPECT_EQ(entry.size(), 11u);
        EXPECT_EQ(entry.begin().key(), "Name");
        EXPECT_EQ(entry.at("FirstNum"), prgr[base + 9]);
        EXPECT_EQ(entry.at("Mark2"), prgr[base + 21]);
        // The ten bytes from 22 to 31 close the 32-byte entry.
        EXPECT_EQ(entry.at("Raw22"), hexOf(prgr, base + 22, 10));
    }
    EXPECT_EQ((--doc.end()).key(), "Spawn15");
}

TEST_F(CliExchangeTest, ImportCreateMakesAFileOfExactlyTheRecord) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // The 50 bytes behind the record must not reach the document, nor the file that is created
        // from it.
        const Bytes original = randomBytes(kind.size + 50, 120);
        const std::string doc = text("r.json", exported(kind.name, file("src.dat", original)).dump());
        const std::string made = path(kind.name + "-new." + kind.name);

        // The same import without the option comes first, while the path is still free: it must
        // fail, name the path and leave nothing behind.
        const ToolResult refused = runTool({"import", kind.name, doc, made});
        EXPECT_EQ(refused.status, 3) << "no file is created without --create";
        EXPECT_NE(refused.err.find("\"" + made + "\""), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(made));

        const ToolResult created = runTool({"import", "--create", kind.name, doc, made});
        ASSERT_EQ(created.status, 0) << created.err;
        EXPECT_EQ(contents(made), Bytes(original.begin(), original.begin() + static_cast<long>(kind.size)));

        // Over a file that exists, --create writes as import always does: the tail stays.
        const Bytes other = randomBytes(kind.size + 7, 121);
        const std::string existing = file(kind.name + "-old." + kind.name, other);
        ASSERT_EQ(runTool({"import", "--create", kind.name, doc, existing}).status, 0);
        EXPECT_EQ(contents(existing), recordThenTail(original, other, kind.size));
    }
    const std::string proj = text("p.json", exported("proj", file("p.dat", randomBytes(256, 122))).dump());
    // The option creates a file but not the folder it should stand in, so this is a file failure.
    EXPECT_EQ(runTool({"import", "--create", "proj", proj, path("no-folder/new.proj")}).status, 3);
}

// Each row spoils one thing in a document that export wrote itself, so a refusal can only come
// from that one edit. The target is compared afterwards, since a status of 2 alone would not show
// that nothing was written.
TEST_F(CliExchangeTest, DocumentThatIsOffInAnyWayWritesNothing) {
    using Edit = std::function<void(Json&)>;
    struct Row {
        std::string kind;
        std::string what;
        Edit edit;
    };
    // The values sit just beyond what is allowed: 256 and -1 at the ends of a byte, three and five
    // characters for a text of four, three and five bytes for a Raw064 of four. 5.0 is refused
    // although it is whole, because it stays a fraction in the written JSON.
    const std::vector<Row> rows = {
        {"mons", "a field is missing", [](Json& d) { d.erase("Health"); }},
        {"mons", "a number as a string", [](Json& d) { d["Health"] = "5"; }},
        {"mons", "a number above 255", [](Json& d) { d["Health"] = 256; }},
        {"mons", "a negative number", [](Json& d) { d["Health"] = -1; }},
        {"mons", "a fraction", [](Json& d) { d["Health"] = 5.5; }},
        {"mons", "a whole number written as a fraction", [](Json& d) { d["Health"] = 5.0; }},
        {"mons", "a short text", [](Json& d) { d["SpriteSet"] = "ABC"; }},
        {"mons", "a long text", [](Json& d) { d["SpriteSet"] = "ABCDE"; }},
        {"mons", "a text as a number", [](Json& d) { d["SpriteSet"] = 5; }},
        {"mons", "a character outside the map", [](Json& d) { d["SpriteSet"] = "AB\xe6\x97\xa5"; }},
        {"mons", "opaque bytes too few", [](Json& d) { d["Raw064"] = "001122"; }},
        {"mons", "opaque bytes too many", [](Json& d) { d["Raw064"] = "0011223344"; }},
        {"mons", "opaque bytes not hexadecimal", [](Json& d) { d["Raw064"] = "0011223x"; }},
        {"mons", "opaque bytes as a number", [](Json& d) { d["Raw192"] = 5; }},
        {"mons", "an unknown field", [](Json& d) { d["Bogus"] = 1; }},
        {"mons", "not an object",
         [](Json& d) {
             // Replaces the document itself, so that its top level has the wrong type.
             d = Json::array({1, 2});
         }},
        {"prgr", "an entry's member is missing", [](Json& d) { d["Spawn3"].erase("FirstNum"); }},
        {"prgr", "an entry is missing", [](Json& d) { d.erase("Spawn15"); }},
        {"prgr", "an entry is no object", [](Json& d) { d["Spawn3"] = 5; }},
        {"prgr", "an entry has an unknown member", [](Json& d) { d["Spawn3"]["Bogus"] = 1; }},
        {"prgr", "an entry too many", [](Json& d) { d["Spawn16"] = d["Spawn1"]; }},
        {"prgr", "an entry's name too long", [](Json& d) { d["Spawn9"]["Name"] = "ABCDE"; }},
        {"proj", "a field of another kind", [](Json& d) { d["Health"] = 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind + ": " + row.what);
        // The rows use three kinds: proj has a record of 256 bytes, mons and prgr have 576.
        const std::size_t size = row.kind == "proj" ? 256 : 576;
        Json doc = exported(row.kind, file("src.dat", randomBytes(size, 130)));
        row.edit(doc);
        const std::string docFile = text("bad.json", doc.dump());
        // Another seed than the document's, so that even a partly written record would show, and
        // 20 more bytes to show a cut tail.
        const Bytes before = randomBytes(size + 20, 131);
        const std::string target = file("target." + row.kind, before);
        const ToolResult r = runTool({"import", row.kind, docFile, target});
        EXPECT_EQ(r.status, 2);
        // The message must name the document, which is at fault, and not the target.
        EXPECT_NE(r.err.find("\"" + docFile + "\""), std::string::npos) << r.err;
        EXPECT_EQ(contents(target), before);
    }
    // Texts that are not JSON at all: an object left open, an empty file and a key without a
    // value. They count as a bad document, status 2, not as a file failure.
    for (const std::string& broken : {std::string("{"), std::string(""), std::string("{\"Health\": }")}) {
        const Bytes before = randomBytes(576, 132);
        const std::string target = file("target.mons", before);
        EXPECT_EQ(runTool({"import", "mons", text("broken.json", broken), target}).status, 2) << broken;
        EXPECT_EQ(contents(target), before);
    }
}

TEST_F(CliExchangeTest, ImportRefusesADocumentOrTargetThatCannotBeRead) {
    const std::string doc = text("r.json", exported("mons", file("src.mons", randomBytes(576, 140))).dump());
    fs::create_directory(path("folder"));
    // One byte less than a MONS record needs.
    const Bytes shortBytes = randomBytes(575, 141);
    const std::string shortFile = file("short.mons", shortBytes);
    for (const std::string& target : {path("folder"), shortFile}) {
        SCOPED_TRACE(target);
        // With --create given, a folder or a file too short must still be refused: the option
        // helps only where nothing stands at the path.
        const ToolResult r = runTool({"import", "--create", "mons", doc, target});
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("\"" + target + "\""), std::string::npos) << r.err;
    }
    EXPECT_EQ(contents(shortFile), shortBytes);
    const Bytes before = randomBytes(576, 142);
    const std::string target = file("t.mons", before);
    // A document that cannot be read is status 3, unlike one that can be read but holds the wrong
    // content, which is status 2.
    EXPECT_EQ(runTool({"import", "mons", path("missing.json"), target}).status, 3);
    EXPECT_EQ(runTool({"import", "mons", path("folder"), target}).status, 3);
    EXPECT_EQ(contents(target), before);
}

TEST_F(CliExchangeTest, DiffNamesExactlyTheFieldsThatDiffer) {
    struct Row {
        std::string kind;
        std::size_t size;
        std::size_t offset;
        Bytes before;  // put into the record first, so the old value is known
        std::string assignment;
        std::string line;
    };
    // Offsets in an entry follow from its number: Spawn7.FirstNum is at 96 + 32 * 6 + 9 = 297, and
    // Spawn1.Mark2 at 96 + 21 = 117. The Sprite row also shows that set fills a short text with
    // spaces to its four bytes.
    const Row rows[] = {
        {"mons", 576, 360, {50}, "Health=7", "Health: 50 -> 7"},
        {"mons", 576, 64, {0xde, 0xad, 0xbe, 0xef}, "Raw064=00000000", "Raw064: deadbeef -> 00000000"},
        {"proj", 256, 68, bytesOf("SPRT"), "Sprite=ab", "Sprite: \"SPRT\" -> \"ab  \""},
        {"prgr", 576, 297, {2}, "Spawn7.FirstNum=1", "Spawn7.FirstNum: 2 -> 1"},
        {"prgr", 576, 117, {0}, "Spawn1.Mark2=255", "Spawn1.Mark2: 0 -> 255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.assignment);
        // The known old value matters twice: the expected line quotes it, and a random byte could
        // happen to equal the new value, which would leave nothing to report.
        const Bytes original = patched(randomBytes(row.size + 30, 150), row.offset, row.before);
        const std::string a = file("a.dat", original);
        // Starts as a copy of the first file, so the one field that set changes is the only
        // difference.
        const std::string b = file("b." + row.kind, original);

        const ToolResult same = runTool({"diff", row.kind, a, a});
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, "");

        ASSERT_EQ(runTool({"set", row.kind, row.assignment, "--", b}).status, 0);
        const ToolResult changed = runTool({"diff", row.kind, a, b});
        EXPECT_EQ(changed.status, 1) << changed.err;
        // The whole output is compared, so a line for any other field fails the test too.
        EXPECT_EQ(changed.out, row.line + "\n");
    }
    // Bytes behind the record are no field of it.
    const Bytes record = randomBytes(256, 151);
    // 257 bytes against 256 with equal records: diff must report no difference.
    Bytes longer = record;
    longer.push_back(1);
    EXPECT_EQ(runTool({"diff", "proj", file("x.dat", record), file("y.dat", longer)}).status, 0);
}

TEST_F(CliExchangeTest, DiffOfAFileThatCannotBeReadIsAFileFailure) {
    const std::string a = file("a.proj", randomBytes(256, 160));
    const std::string shortFile = file("short.proj", randomBytes(255, 161));
    // The unusable file stands once on the right, missing, and once on the left, a byte too short,
    // so both sides are checked.
    for (const auto& [left, right] : {std::pair{a, path("missing.proj")}, std::pair{shortFile, a}}) {
        const ToolResult r = runTool({"diff", "proj", left, right});
        EXPECT_EQ(r.status, 3);
        // Picks whichever of the two is not the good file; the message has to name that one.
        EXPECT_NE(r.err.find(left == a ? right : left), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tavo::testing
