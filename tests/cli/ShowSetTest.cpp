// show and set, run as a user runs them: the lines of a known record, stores that change
// only the bytes of their fields, dry runs, and bad input that leaves every file alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

using Json = nlohmann::ordered_json;

// U+2400 (the NUL picture), U+2421 (the DEL picture) and U+20AC (the euro sign) in UTF-8.
const std::string kNulPicture = "\xe2\x90\x80";
const std::string kDelPicture = "\xe2\x90\xa1";
// Text shows byte 0x80 as the euro sign and byte 0x00 as the NUL picture. Each is three bytes in
// UTF-8 but takes one byte of the field.
const std::string kEuro = "\xe2\x82\xac";

// Bytes to be laid over a record from `offset` on.
struct Patch {
    std::size_t offset;
    Bytes bytes;
};

// Applies the patches in list order to its own copy, so the caller's record stays as it was.
Bytes withPatches(Bytes bytes, const std::vector<Patch>& patches) {
    for (const Patch& p : patches)
        bytes = patched(std::move(bytes), p.offset, p.bytes);
    return bytes;
}

// A known record of each kind: bytes put at their offsets in a random record, and what
// show must print for them.
struct KindCase {
    std::string kind;
    std::size_t size;
    // A window shows no opaque field, so this is also the number of lines show prints without
    // --all.
    std::size_t shownFields;  // the fields a window shows
    std::size_t allFields;    // every value field, opaque ones included
    // Names on the first and last line, without --all (Shown) and with it (All). Together with the
    // line counts they catch a field lost or added at either end.
    std::string firstShown, lastShown, firstAll, lastAll;
    std::vector<Patch> patches;
    std::vector<std::string> shownLines;  // in file order
    // Lines that need --all. Their presence is checked, not their place.
    std::vector<std::string> opaqueLines;
    std::vector<std::pair<std::string, Json>> jsonValues;  // JSON pointer into "fields", value
};

const std::vector<KindCase>& kindCases() {
    // The patches cover the edges of each form: numbers 0 and 255, text holding control and high
    // bytes, and opaque bytes. In the mons case the bytes 'A', 'B', 0x00, 0x80 at 68 must come out
    // as AB, the NUL picture and the euro sign.
    static const std::vector<KindCase> cases = {
        {"mons",
         576,
         45,
         67,
         "SpriteSet",
         "Cost",
         "Raw000",
         "Raw480",
         {{64, {0xde, 0xad, 0xbe, 0xef}},
          {68, {'A', 'B', 0x00, 0x80}},
          {271, {255}},
          {360, {77}},
          {479, {0}}},
         {"SpriteSet = \"AB" + kNulPicture + kEuro + "\"", "SReload = 255", "Health = 77", "Cost = 0"},
         {"Raw064 = deadbeef"},
         {{"/SpriteSet", "AB" + kNulPicture + kEuro}, {"/Health", 77}, {"/Cost", 0}}},
        {"proj",
         256,
         15,
         24,
         "Sprite",
         "Radius",
         "Raw000",
         "Raw189",
         {{68, {'P', '1', ' ', 0x7F}}, {106, {10, 20}}, {180, {1, 2, 3, 4, 5, 6, 7, 8}}, {188, {3}}},
         {"Sprite = \"P1 " + kDelPicture + "\"", "Chance1 = 10", "Chance2 = 20", "Radius = 3"},
         {"Raw180 = 0102030405060708"},
         {{"/Sprite", "P1 " + kDelPicture}, {"/Chance2", 20}, {"/Radius", 3}}},
        {"prgr",
         576,
         92,
         173,
         "Number",
         "Spawn15.Mark2",
         "Raw000",
         "Spawn15.Raw22",
         {{69, {15}},
          {76, bytesOf("SND1")},
          {117, {255}},
          {150, Bytes(10, 0xaa)},
          {288, bytesOf("PR07")},
          {553, {9}}},
         {"Number = 15", "Sound = \"SND1\"", "Spawn1.Mark2 = 255", "Spawn7.Name = \"PR07\"",
          "Spawn15.FirstNum = 9"},
         {"Spawn2.Raw22 = " + std::string(20, 'a')},
         {{"/Number", 15}, {"/Spawn1/Mark2", 255}, {"/Spawn7/Name", "PR07"}, {"/Spawn15/FirstNum", 9}}},
    };
    return cases;
}

// Each test gets a new folder, so tests may reuse file names without seeing one another's files.
class CliShowSetTest : public ::testing::Test {
protected:
    // Writes the file and returns its path. Calling it again with the same name puts fresh content
    // there, which tests that loop over cases rely on.
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }
    // Names a place in the folder without creating anything, which is how the tests get a missing
    // file.
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

    // A random record of the case's kind with its known bytes, `tail` bytes behind it.
    static Bytes knownRecord(const KindCase& c, std::size_t tail, unsigned seed) {
        // Every patch lies below c.size, so the tail stays purely random and cannot supply an
        // expected value by design.
        return withPatches(randomBytes(c.size + tail, seed), c.patches);
    }

    TempFolder dir_;
};

// Returns lines.size() when the line is absent, so callers compare the result with the size before
// using it as an index.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Cuts at the first " = ", so a text value that itself holds " = " does not disturb the name. A
// line without the separator comes back whole.
std::string nameOf(const std::string& line) { return line.substr(0, line.find(" = ")); }

// The number of values in a document, the members of nested objects counted one by one.
std::size_t leaves(const Json& j) {
    // Anything but an object counts as one value. {"Number": 15, "Spawn1": {"Mark2": 255,
    // "FirstNum": 9}} gives 1 + 2 = 3, which matches the one line per nested field that show
    // prints.
    if (!j.is_object()) return 1;
    std::size_t n = 0;
    for (const auto& member : j)
        n += leaves(member);
    return n;
}

// Looks for a key starting with "Raw" at any depth. `j` must be an object, because key() throws
// when iterating anything else; the is_object test keeps the recursion to that rule.
bool anyOpaqueName(const Json& j) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key().rfind("Raw", 0) == 0) return true;
        if (it->is_object() && anyOpaqueName(*it)) return true;
    }
    return false;
}

TEST_F(CliShowSetTest, ShowPrintsOneLinePerShownFieldInFileOrder) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.kind);
        // The 40 bytes behind the record must add no line to the output.
        const std::string f = file(c.kind + ".dat", knownRecord(c, 40, 7));
        const ToolResult r = runTool({"show", c.kind, f});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = linesOf(r.out);
        // A raw line break in a text field would raise this count. It is an ASSERT because front()
        // and back() below need at least one line.
        ASSERT_EQ(lines.size(), c.shownFields) << "random text bytes must not break a line";
        EXPECT_EQ(nameOf(lines.front()), c.firstShown);
        EXPECT_EQ(nameOf(lines.back()), c.lastShown);

        // A name with at most one dot, then quoted text or a decimal number. Text may hold quotes,
        // since nothing but a line break is barred between the outer ones.
        const std::regex form(R"([A-Za-z0-9]+(\.[A-Za-z0-9]+)? = ("[^\n]*"|[0-9]+))");
        std::set<std::string> names;
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::regex_match(line, form)) << line;
            EXPECT_TRUE(names.insert(nameOf(line)).second) << "twice: " << line;
            // The pattern alone would let an opaque value through when its hexadecimal digits all
            // happen to be 0 to 9, so the names are checked as well: here at the top level, below
            // inside a group such as Spawn2.Raw22.
            EXPECT_NE(line.rfind("Raw", 0), 0u) << "opaque field shown: " << line;
            EXPECT_EQ(line.find(".Raw"), std::string::npos) << "opaque field shown: " << line;
        }
        // Index of the last expected line found. Each later one must not come before it, which
        // proves the order without listing every line.
        std::size_t previous = 0;
        for (const std::string& expected : c.shownLines) {
            const std::size_t at = indexOf(lines, expected);
            ASSERT_LT(at, lines.size()) << "missing: " << expected;
            EXPECT_TRUE(at >= previous) << "out of file order: " << expected;
            previous = at;
        }
    }
}

TEST_F(CliShowSetTest, ShowAllAddsTheOpaqueFieldsAsHexadecimal) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.kind);
        const std::string f = file(c.kind + ".dat", knownRecord(c, 0, 8));
        const ToolResult r = runTool({"show", "--all", c.kind, f});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        // The known lines are checked for presence alone below; this count and the two end names
        // tie down the rest.
        ASSERT_EQ(lines.size(), c.allFields);
        EXPECT_EQ(nameOf(lines.front()), c.firstAll);
        EXPECT_EQ(nameOf(lines.back()), c.lastAll);
        for (const std::string& expected : c.shownLines)
            EXPECT_LT(indexOf(lines, expected), lines.size()) << expected;
        for (const std::string& expected : c.opaqueLines)
            EXPECT_LT(indexOf(lines, expected), lines.size()) << expected;
    }
    // The first 64 bytes of a record are one opaque field, printed byte for byte.
    const Bytes record = randomBytes(256, 9);
    // Here --all follows the kind, while the loop above puts it first: both places must work.
    const ToolResult r = runTool({"show", "proj", "--all", file("p.dat", record)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out).front(), "Raw000 = " + hexOf(record, 0, 64));
}

TEST_F(CliShowSetTest, ShowJsonWritesOneDocumentPerFile) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.kind);
        // The two records differ in their random bytes and b carries a 12-byte tail, so neither
        // document can pass for the other and the tail must not show up in the fields.
        const std::string a = file(c.kind + "-a.dat", knownRecord(c, 0, 10));
        const std::string b = file(c.kind + "-b.dat", knownRecord(c, 12, 11));
        for (const bool all : {false, true}) {
            std::vector<std::string> args = {"show", "--json", c.kind, a, b};
            // Without a "--" in the arguments, an option is still taken as one after the files.
            if (all) args.push_back("--all");
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> lines = linesOf(r.out);
            ASSERT_EQ(lines.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                const Json doc = Json::parse(lines[i]);
                // The document carries the path just as it was typed, and the documents keep the
                // order of the files.
                EXPECT_EQ(doc.at("file"), i == 0 ? a : b);
                const Json& fields = doc.at("fields");
                EXPECT_EQ(leaves(fields), all ? c.allFields : c.shownFields);
                // Opaque names must be there with --all and absent without it, so this one
                // comparison checks both ways.
                EXPECT_EQ(anyOpaqueName(fields), all);
                for (const auto& [pointer, value] : c.jsonValues)
                    EXPECT_EQ(fields.at(Json::json_pointer(pointer)), value) << pointer;
            }
        }
    }
}

TEST_F(CliShowSetTest, ShowHeadsEachOfSeveralFilesAndGoesOnAfterOneFails) {
    const KindCase& mons = kindCases()[0];
    const std::string a = file("a.mons", knownRecord(mons, 0, 12));
    const std::string b = file("b.mons", knownRecord(mons, 0, 13));
    std::filesystem::create_directory(path("folder"));
    // One byte short of the 576 a mons record takes, the closest miss there is.
    const std::string shortFile = file("short.mons", randomBytes(575, 14));
    const std::string empty = file("empty.mons", {});
    // The bad file stands between two good ones, so the output shows both that a was kept and that
    // b was still reached.
    for (const std::string& bad : {path("missing.mons"), path("folder"), shortFile, empty}) {
        SCOPED_TRACE(bad);
        const ToolResult r = runTool({"show", "mons", a, bad, b});
        // A file that cannot be read gives 3, apart from the 2 of bad usage, even though the other
        // files were printed.
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("\"" + bad + "\""), std::string::npos) << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        // With 45 shown fields this is 2 * 46 + 1 = 93 lines: heading at 0, fields at 1 to 45, the
        // blank line at 46, the second heading at 47. The failed file leaves no heading of its
        // own.
        ASSERT_EQ(lines.size(), 2 * (mons.shownFields + 1) + 1);  // two headed blocks and a blank line
        EXPECT_EQ(lines[0], "==> " + a + " <==");
        EXPECT_EQ(lines[mons.shownFields + 1], "");
        EXPECT_EQ(lines[mons.shownFields + 2], "==> " + b + " <==");
    }
}

TEST_F(CliShowSetTest, FailedWriteToStandardOutputIsAFileFailure) {
    // Wine maps /dev/full through; Windows itself has no device that refuses every write.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device here refuses every write";
    // The input is a sound record, so a status of 3 can come from the output side alone.
    const std::string f = file("a.proj", randomBytes(256, 15));
    EXPECT_EQ(runTool({"show", "proj", f}, "/dev/full").status, 3);
    EXPECT_EQ(runTool({"export", "proj", f}, "/dev/full").status, 3);
}

// One assignment, where it lands in the record and how show prints the field afterwards.
struct Store {
    std::string assignment;
    std::size_t offset;
    // What the field must hold afterwards, padding included, so its length is the field's full
    // width.
    Bytes bytes;
    // The line show prints once the value is stored, which can differ from what was typed:
    // Cost=007 reads back as 7.
    std::string shown;
};

struct StoreCase {
    std::string kind;
    std::size_t size;
    std::vector<Store> stores;
};

TEST_F(CliShowSetTest, SetStoresEachValueIntoItsFieldAndNothingElse) {
    // Short text is filled up with spaces, so XY is stored as "XY  " and an empty value as four
    // spaces. The first = ends the name, so Hit=A=B stores "A=B ". Hexadecimal digits are taken in
    // either case and shown in lower case. The euro sign and NUL picture are six bytes as typed
    // but become the two bytes 0x80 and 0x00.
    const std::vector<StoreCase> cases = {
        {"mons",
         576,
         {{"Health=200", 360, {200}, "Health = 200"},
          {"SpriteSet=XY", 68, bytesOf("XY  "), "SpriteSet = \"XY  \""},
          {"Name=ABCD", 380, bytesOf("ABCD"), "Name = \"ABCD\""},
          {"Flavor=" + kEuro + kNulPicture,
           384,
           {0x80, 0x00, ' ', ' '},
           "Flavor = \"" + kEuro + kNulPicture + "  \""},
          {"Hit=A=B", 368, bytesOf("A=B "), "Hit = \"A=B \""},
          {"Drop=", 444, bytesOf("    "), "Drop = \"    \""},
          {"Cost=007", 479, {7}, "Cost = 7"},
          {"Raw192=aB", 192, {0xab}, "Raw192 = ab"},
          {"Raw064=DEADbeef", 64, {0xde, 0xad, 0xbe, 0xef}, "Raw064 = deadbeef"}}},
        {"proj",
         256,
         {{"Radius=0", 188, {0}, "Radius = 0"},
          {"DamType2=255", 176, {255}, "DamType2 = 255"},
          {"Fail=F", 160, bytesOf("F   "), "Fail = \"F   \""},
          {"Raw180=0011223344556677",
           180,
           {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77},
           "Raw180 = 0011223344556677"}}},
        {"prgr",
         576,
         {{"Number=255", 69, {255}, "Number = 255"},
          {"Sound=SND", 76, bytesOf("SND "), "Sound = \"SND \""},
          {"Spawn1.Mark2=1", 117, {1}, "Spawn1.Mark2 = 1"},
          {"Spawn3.Name=AB", 160, bytesOf("AB  "), "Spawn3.Name = \"AB  \""},
          {"Spawn15.FirstNum=9", 553, {9}, "Spawn15.FirstNum = 9"},
          {"Spawn2.Raw22=" + std::string(20, 'c'), 150, Bytes(10, 0xcc),
           "Spawn2.Raw22 = " + std::string(20, 'c')}}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // One file ends with its record and the other runs 100 bytes past it; set has to accept
        // both.
        const Bytes exact = randomBytes(c.size, 20);
        const Bytes longer = randomBytes(c.size + 100, 21);
        // The extension matters: set refuses to write a file not named as the kind's unless
        // --any-kind is given.
        const std::string a = file(c.kind + "-exact." + c.kind, exact);
        const std::string b = file(c.kind + "-longer." + c.kind, longer);

        std::vector<std::string> args = {"set", c.kind};
        for (const Store& s : c.stores)
            args.push_back(s.assignment);
        args.insert(args.end(), {"--", a, b});
        const ToolResult r = runTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");

        // The expected files are the originals with just the listed bytes laid over them, so
        // comparing whole files catches any write beside a field or into the tail.
        Bytes expectedExact = exact;
        Bytes expectedLonger = longer;
        for (const Store& s : c.stores) {
            expectedExact = patched(std::move(expectedExact), s.offset, s.bytes);
            expectedLonger = patched(std::move(expectedLonger), s.offset, s.bytes);
        }
        EXPECT_EQ(contents(a), expectedExact);
        EXPECT_EQ(contents(b), expectedLonger) << "the tail stays";

        // Reads the values back through show, which checks that both commands agree on where a
        // field lies and how its value is written. With --all the opaque stores can be found as
        // well.
        const ToolResult shown = runTool({"show", "--all", c.kind, b});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const std::vector<std::string> lines = linesOf(shown.out);
        for (const Store& s : c.stores)
            EXPECT_LT(indexOf(lines, s.shown), lines.size()) << s.shown;
    }
}

TEST_F(CliShowSetTest, DryRunListsTheChangesOfEachFileAndWritesNothing) {
    // The first file differs from the new values in both fields. The second already has Health
    // 200, so that store changes nothing there.
    const Bytes first = patched(patched(randomBytes(576, 30), 68, bytesOf("ABCD")), 360, {5});
    const Bytes second = patched(patched(randomBytes(600, 31), 68, bytesOf("QQQQ")), 360, {200});
    const std::string a = file("a.mons", first);
    const std::string b = file("b.mons", second);
    const ToolResult r = runTool({"set", "mons", "Health=200", "SpriteSet=XY", "--dry-run", "--", a, b});
    ASSERT_EQ(r.status, 0) << r.err;
    // Changes come in file order, SpriteSet at 68 before Health at 360, though Health was typed
    // first. The new text is shown padded, as it would be stored, and the second file has no
    // Health line because 200 -> 200 is no change.
    EXPECT_EQ(r.out, "==> " + a +
                         " <==\n"
                         "SpriteSet: \"ABCD\" -> \"XY  \"\n"
                         "Health: 5 -> 200\n"
                         "\n"
                         "==> " +
                         b +
                         " <==\n"
                         "SpriteSet: \"QQQQ\" -> \"XY  \"\n");
    EXPECT_EQ(contents(a), first);
    EXPECT_EQ(contents(b), second);
}

TEST_F(CliShowSetTest, BadAssignmentExitsTwoAndTouchesNoFile) {
    struct Row {
        std::string kind;
        std::string assignment;
        std::string named;  // what the message must name
    };
    // Names are case-sensitive, numbers are bare decimal digits from 0 to 255, text must fit its
    // field, and opaque values need exactly two digits for each byte. Groups run from Spawn1 to
    // Spawn15, so 0 and 16 are both refused, and a group without a member, as in Spawn3=AB, is not
    // a field.
    const Row rows[] = {
        {"mons", "Health=256", "Health"},
        {"mons", "Health=-1", "Health"},
        {"mons", "Health= 5", "Health"},
        {"mons", "Health=", "Health"},
        {"mons", "Health=0x10", "Health"},
        {"mons", "Nope=1", "Nope"},
        {"mons", "health=1", "health"},
        {"mons", "Health", "Health"},
        {"mons", "Name=\xe6\x97\xa5", "Name"},    // a character outside the map
        {"mons", "Name=\xff", "Name"},            // not UTF-8 at all
        {"mons", "Name=ABCDEFG", "Name: \"ABCDEFG\" has 7 characters; the field holds 4."},
        {"prgr", "Spawn3.Name=FIRE!", "Spawn3.Name"},
        {"mons", "Raw064=001122", "Raw064"},      // 3 bytes for a 4-byte field
        {"mons", "Raw064=0011223344", "Raw064"},  // 5 bytes
        {"mons", "Raw064=0011223g", "Raw064"},
        {"mons", "Raw192=1", "Raw192"},
        {"prgr", "Spawn16.Name=AB", "Spawn16.Name"},
        {"prgr", "Spawn0.Name=AB", "Spawn0.Name"},
        {"prgr", "Spawn3=AB", "Spawn3"},
        {"prgr", "Spawn3.Nope=1", "Spawn3.Nope"},
        {"prgr", "Spawn3.FirstNum=300", "Spawn3.FirstNum"},
        {"proj", "Health=1", "Health"},  // a field of another kind
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind + " " + row.assignment);
        // A proj record takes 256 bytes and the other two kinds 576, so a file is never refused
        // here for being too short.
        const std::size_t size = row.kind == "proj" ? 256 : 576;
        const Bytes exact = randomBytes(size, 40);
        const Bytes longer = randomBytes(size + 10, 41);
        const std::string a = file("a.dat", exact);
        const std::string b = file("b.dat", longer);
        // A sound assignment before the bad one is not written either.
        const std::string sound = row.kind == "prgr"   ? "Number=1"
                                  : row.kind == "proj" ? "Radius=1"
                                                       : "Cost=1";
        const ToolResult r = runTool({"set", row.kind, sound, row.assignment, "--", a, b});
        EXPECT_EQ(r.status, 2);
        // For most rows the field name is enough; the ABCDEFG row pins the full wording with both
        // lengths, 7 and 4.
        EXPECT_NE(r.err.find(row.named), std::string::npos) << r.err;
        EXPECT_EQ(contents(a), exact);
        EXPECT_EQ(contents(b), longer);
    }
}

TEST_F(CliShowSetTest, SetReadsEveryFileBeforeItWritesAny) {
    const Bytes good = randomBytes(576, 50);
    std::filesystem::create_directory(path("folder"));
    const std::string shortFile = file("short.mons", randomBytes(100, 51));
    // The good file comes first on the command line. Were each file written as soon as it was
    // read, it would have changed before the bad one was opened.
    for (const std::string& bad : {path("missing.mons"), path("folder"), shortFile}) {
        SCOPED_TRACE(bad);
        // Written anew in each round, so one bad case cannot spoil the starting point of the next.
        const std::string a = file("good.mons", good);
        const ToolResult r = runTool({"set", "mons", "Health=1", "--", a, bad});
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("\"" + bad + "\""), std::string::npos) << r.err;
        EXPECT_EQ(contents(a), good);
    }
}

// One file named several times, by the same path, another path or a second link to it, gets
// its changes once; it is not taken for a file that another program changed meanwhile.
TEST_F(CliShowSetTest, SetWritesAFileNamedTwiceOnce) {
    const std::string a = file("a.proj", randomBytes(256, 52));
    const std::string link = path("link.proj");
    // A hard link is a second name for the same file, so comparing paths, even tidied ones, would
    // not reveal it.
    std::filesystem::create_hard_link(a, link);
    // Joining with "." leaves the dot in the path, so this is the same file under a different
    // string.
    const std::string again = (dir_.path() / "." / "a.proj").string();
    const ToolResult r = runTool({"set", "proj", "Sprite=ABCD", "--", a, a, again, link});
    EXPECT_EQ(r.status, 0) << r.err;
    // Taking the second mention for a file changed by someone else would leave a message here.
    EXPECT_EQ(r.err, "");
    const Bytes after = contents(a);
    // Sprite takes the four bytes 68 to 71 of a proj record; the end of the range, 72, is not
    // included.
    EXPECT_EQ(std::string(after.begin() + 68, after.begin() + 72), "ABCD");
}

TEST_F(CliShowSetTest, BadUsageExitsTwo) {
    // A complete record, so none of the rows can fail because of the file itself.
    const Bytes record = randomBytes(576, 60);
    const std::string f = file("a.mons", record);
    // Each row breaks one rule: no command or an unknown one, an unknown kind or option, or too
    // few words. diff needs a second file, import a document and a target, and set at least one
    // assignment and one file around its "--".
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"frobnicate", "mons", f},
        {"show", "mons"},
        {"show", "nope", f},
        {"show", "mons", "--bogus", f},
        {"set", "mons", "Health=1", f},  // no -- before the files
        {"set", "mons", "Health=1", "--"},
        {"set", "mons", "--", f},
        {"diff", "mons", f},
        {"export", "mons"},
        {"import", "mons", f},
    };
    for (const auto& args : rows) {
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        // The trace holds the whole command line, as several rows share their first word.
        SCOPED_TRACE(shown);
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
        EXPECT_EQ(contents(f), record);
    }
}

TEST_F(CliShowSetTest, HelpForTheProgramAndEachCommand) {
    const std::vector<std::vector<std::string>> rows = {
        {"--help"},         {"show", "--help"},   {"set", "--help"},
        {"diff", "--help"}, {"export", "--help"}, {"import", "--help"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.front());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Usage: tavo-record"), std::string::npos) << r.out;
        // Two words mean the help of a single command, which must explain its KIND argument. The
        // program's own help is not held to that.
        if (args.size() == 2) {
            EXPECT_NE(r.out.find("KIND"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace tavo::testing
