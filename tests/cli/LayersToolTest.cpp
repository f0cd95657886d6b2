// layers, copies and merge run as a user runs them, in a folder of a base and three mods: what
// they print, their exit statuses, the resolution table, and a merge that writes nothing when it
// must not write at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "record/RecordKinds.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// Each test lays out layers as subfolders of one temporary folder, runs the tool there with
// relative names, and compares its text, exit status and resulting files with expected ones.
// Inputs start as seeded random bytes in which single fields are overwritten, so two files built
// from the same seed differ only in the fields a test sets. Field positions come from the record
// kind's own table, looked up by name, so a name missing from "mons" would dereference null.
// Snapshots of the folder, taken as maps from path to bytes, show what a run wrote or left alone.
std::size_t offsetOf(std::string_view field) { return findField(*findKind("mons"), field)->ref.offset(); }
Bytes unit(unsigned seed) { return randomBytes(576 + 40, seed); }
// Takes its own copy of the bytes, so calls nest: with(with(unit(1), "Health", 5), "Cost", 1) sets
// both fields. It stores one byte, the field's first.
Bytes with(Bytes bytes, std::string_view field, std::uint8_t value) {
    bytes[offsetOf(field)] = value;
    return bytes;
}

// The files of a folder and below, by their paths relative to it, with their bytes.
std::map<std::string, Bytes> tree(const fs::path& folder) {
    // Directories get no entry, so an empty folder and a missing one both give an empty map. Tests
    // that must tell them apart ask fs::exists as well.
    std::map<std::string, Bytes> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out[fs::relative(entry.path(), folder).generic_string()] = contents(entry.path().string());
    return out;
}

class LayersToolTest : public ::testing::Test {
protected:
    void put(const std::string& layer, const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(dir_.pathTo(layer + "/" + name)).parent_path());
        writeFile(dir_.pathTo(layer + "/" + name), bytes);
    }
    // Health: m1 sets 5, m2 sets 6 (a conflict); Cost: m3 alone; m3's B.MONS is a copy.
    void fixture() const {
        put("base", "units/A.MONS", with(with(unit(1), "Health", 1), "Cost", 1));
        put("m1", "units/A.MONS", with(with(unit(1), "Health", 5), "Cost", 1));
        // The path differs from the base's in letter case alone, yet must count as the same file:
        // the expected tables show one row under the base's spelling, units/A.MONS.
        put("m2", "Units/a.mons", with(with(unit(1), "Health", 6), "Cost", 1));
        put("m3", "units/A.MONS", with(with(unit(1), "Health", 1), "Cost", 9));
        put("base", "units/B.MONS", unit(2));
        put("m3", "units/B.MONS", unit(2));
    }
    ToolResult run(std::vector<std::string> args) const {
        // A named object, so that it lives until runTool has returned; a temporary would be
        // destroyed before the call.
        RunIn here(dir_.path().string());
        return runTool(args);
    }

    TempFolder dir_;
};

TEST_F(LayersToolTest, LayersPrintsEachChangeAndFailsOnConflicts) {
    fixture();
    const ToolResult text = run({"layers", "base", "m1", "m2", "m3"});
    EXPECT_EQ(text.status, 1) << text.err;
    // Columns are the base, then the mods in argument order. Health is a conflict because m1 and
    // m2 change 1 to 5 and 6, but the value after the arrow is that of m3, the last layer, which
    // still holds 1. A dash marks a mod without the file.
    EXPECT_EQ(text.out,
              "units/A.MONS, Health: 1 | 5 | 6 | 1 -> 1 (conflict)\n"
              "units/A.MONS, Cost: 1 | 1 | 1 | 9 -> 9 (changed)\n"
              "units/B.MONS, (whole file): base | - | - | copy -> copy (copy)\n");

    const ToolResult csv = run({"layers", "--csv", "base", "m1", "m2", "m3"});
    EXPECT_EQ(csv.status, 1) << csv.err;
    // Lines end in CRLF, a missing file is an empty cell instead of a dash, and the last column,
    // Value, is left empty for the user to fill in.
    EXPECT_EQ(csv.out,
              "File,Field,Base,m1,m2,m3,Winner,Status,Value\r\n"
              "units/A.MONS,Health,1,5,6,1,1,conflict,\r\n"
              "units/A.MONS,Cost,1,1,1,9,9,changed,\r\n"
              "units/B.MONS,(whole file),base,,,copy,copy,copy,\r\n");

    const ToolResult json = run({"layers", "--json", "--conflicts", "base", "m1", "m2", "m3"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.out, "{\"file\":\"units/A.MONS\",\"field\":\"Health\",\"base\":\"1\",\"mods\":[\"5\",\"6\",\"1\"],"
                        "\"winner\":\"1\",\"status\":\"conflict\"}\n");

    // Without m2 nothing conflicts.
    const ToolResult clean = run({"layers", "--conflicts", "base", "m1", "m3"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "");

    const ToolResult missing = run({"layers", "base", "m9"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("Cannot read the folder \"m9\""), std::string::npos) << missing.err;
}

TEST_F(LayersToolTest, CopiesListsTheModsFilesThatAreTheBases) {
    fixture();
    const ToolResult r = run({"copies", "base", "m3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "units/B.MONS\n");
    // m1 holds only A.MONS, whose Health differs from the base's, so nothing is listed.
    EXPECT_EQ(run({"copies", "base", "m1"}).out, "");
}

TEST_F(LayersToolTest, MergeWritesNothingOnAConflictOrIntoAFolderThatIsNotEmpty) {
    fixture();
    const auto layersBefore = tree(dir_.path());
    const ToolResult stopped = run({"merge", "base", "m1", "m2", "m3", "--into", "out"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "tavo-record: Conflict: \"units/A.MONS\", Health: mods change it to different values.\n"
                           "tavo-record: Nothing was written.\n");
    // Checked apart from the snapshot, which would not show an empty folder left behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "out"));

    put("full", "x.txt", bytesOf("x"));
    // m1 and m3 do not conflict, so only the state of the target folder can cause the refusal.
    const ToolResult full = run({"merge", "base", "m1", "m3", "--into", "full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("Cannot merge into \"full\": it is not empty"), std::string::npos) << full.err;
    // The target is empty, so it passes the rule tested above and is refused only for lying inside
    // an input layer.
    fs::create_directories(dir_.path() / "m1" / "empty");
    const ToolResult inside = run({"merge", "base", "m1", "m3", "--into", "m1/empty"});
    EXPECT_EQ(inside.status, 2);
    EXPECT_NE(inside.err.find("lies inside it"), std::string::npos) << inside.err;
    // fs::remove deletes a directory only when it is empty and throws otherwise, so a file written
    // there would fail the test here.
    fs::remove(dir_.path() / "m1" / "empty");
    fs::remove_all(dir_.path() / "full");
    EXPECT_EQ(tree(dir_.path()), layersBefore);
}

TEST_F(LayersToolTest, MergeTakesEveryChangeAndTheUsersChoices) {
    fixture();
    const auto layersBefore = tree(dir_.path());
    // The preference picks among the mods that change a field, not among all layers: Health
    // becomes m2's 6, not the 1 that m3 carries over from the base. Cost needs no choice, since m3
    // alone changes it to 9.
    const ToolResult last = run({"merge", "base", "m1", "m2", "m3", "--into", "last", "--prefer", "last"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.out, "1 file written into \"last\".\n");
    // The copy B.MONS stays out, as does every file that ends as the base's.
    EXPECT_EQ(tree(dir_.path() / "last"),
              (std::map<std::string, Bytes>{{"units/A.MONS", with(with(unit(1), "Health", 6), "Cost", 9)}}));

    // The table layers --conflicts writes, its Value column filled in.
    std::string table = run({"layers", "--csv", "--conflicts", "base", "m1", "m2", "m3"}).out;
    // With --conflicts the table has a single data row, ending in "conflict," and CRLF. Inserting
    // two characters before the end puts 42 in the empty Value cell.
    table.insert(table.size() - 2, "42");
    const std::string resolve = dir_.file("resolve.csv", bytesOf(table));
    fs::create_directory(dir_.path() / "chosen");  // an empty folder takes the merge too
    // The table outranks the preference: "first" alone would give m1's 5, but 42 is expected.
    const ToolResult chosen =
        run({"merge", "base", "m1", "m2", "m3", "--into", "chosen", "--resolve", "resolve.csv", "--prefer", "first"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(tree(dir_.path() / "chosen"),
              (std::map<std::string, Bytes>{{"units/A.MONS", with(with(unit(1), "Health", 42), "Cost", 9)}}));

    const std::string bad = dir_.file("bad.csv", bytesOf("File,Field,Value\r\nunits/A.MONS,Health,x\r\n"));
    const ToolResult refused = run({"merge", "base", "m1", "m2", "m3", "--into", "never", "--resolve", "bad.csv"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"units/A.MONS\", Health: \"x\" is not a whole number"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "never"));

    // Merging that merge with a fourth mod is merging all four.
    put("m4", "units/A.MONS", with(with(unit(1), "Health", 1), "Cost", 9));
    // The base has no C.MONS, so the whole file is m4's addition and must be carried into the
    // merge.
    put("m4", "units/C.MONS", unit(3));
    EXPECT_EQ(run({"merge", "base", "last", "m4", "--into", "two", "--prefer", "last"}).status, 0);
    EXPECT_EQ(run({"merge", "base", "m1", "m2", "m3", "m4", "--into", "four", "--prefer", "last"}).status, 0);
    // Both ways give Health 6 and Cost 9: "last" already holds m2's choice, and m4 repeats the
    // base's Health and m3's Cost.
    EXPECT_EQ(tree(dir_.path() / "two"), tree(dir_.path() / "four"));
    // Keeps the comparison above from passing on two empty folders. The two files are A.MONS and
    // C.MONS; B.MONS is still only a copy.
    EXPECT_EQ(tree(dir_.path() / "four").size(), 2u);

    // Compared layer by layer, because the test's own folder now also holds merge results and
    // tables that the first snapshot lacks.
    for (const std::string layer : {"base", "m1", "m2", "m3"})
        for (const auto& [name, bytes] : tree(dir_.path() / layer))
            EXPECT_EQ(layersBefore.at(layer + "/" + name), bytes) << layer << "/" << name;
}

// Texts that hold the bytes whose characters are C1 controls come out in the text notation
// (in JSON as JSON's escapes), never as control characters, and a mod's value copied from the
// table into the Value column is merged as exactly its bytes.
TEST_F(LayersToolTest, TextsOfC1BytesComeOutAsEscapesAndAreChosenBackExactly) {
    // Overwrites just as many bytes as the text has, with no terminator or padding. The texts used
    // here are all four bytes long, so each replaces the same bytes.
    const auto withText = [](Bytes bytes, std::string_view text) {
        std::copy(text.begin(), text.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offsetOf("SpriteSet")));
        return bytes;
    };
    const std::string m1 = "\\\x81\x8D\"", m2 = "A\x9D\x90\x8F";
    put("base", "A.MONS", withText(unit(1), "ABCD"));
    put("m1", "A.MONS", withText(unit(1), m1));
    put("m2", "A.MONS", withText(unit(1), m2));
    // Looks for the characters in their UTF-8 form, such as C2 81 for U+0081, since that is how a
    // converted but unescaped byte would appear in the output.
    const auto noC1 = [](const std::string& out) {
        for (const char* c1 : {"\xC2\x81", "\xC2\x8D", "\xC2\x8F", "\xC2\x90", "\xC2\x9D"})
            EXPECT_EQ(out.find(c1), std::string::npos) << out;
    };

    const ToolResult text = run({"layers", "base", "m1", "m2"});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out,
              "A.MONS, SpriteSet: \"ABCD\" | \"\\\\\\u0081\\u008D\"\" | \"A\\u009D\\u0090\\u008F\" -> "
              "\"A\\u009D\\u0090\\u008F\" (conflict)\n");
    const ToolResult json = run({"layers", "--json", "base", "m1", "m2"});
    noC1(json.out);
    // JSON escapes the quote and writes lower-case hexadecimal digits, while the text notation
    // above leaves the quote bare and uses capitals.
    EXPECT_NE(json.out.find("\"mods\":[\"\\\\\\u0081\\u008d\\\"\",\"A\\u009d\\u0090\\u008f\"]"),
              std::string::npos)
        << json.out;

    const ToolResult csv = run({"layers", "--csv", "base", "m1", "m2"});
    noC1(csv.out);
    // As CSV the cell's outer quotes delimit it and the doubled quote stands for the text's single
    // one; the backslash and the two control characters keep their text notation.
    const std::string m1Cell = "\"\\\\\\u0081\\u008D\"\"\"";
    const std::string row = "A.MONS,SpriteSet,\"ABCD\"," + m1Cell +
                            ",\"A\\u009D\\u0090\\u008F\",\"A\\u009D\\u0090\\u008F\",conflict,";
    // Stops the test on a mismatch, because the resolution table below is built from this row.
    ASSERT_NE(csv.out.find(row + "\r\n"), std::string::npos) << csv.out;
    // The row ends with an empty Value cell, so appending m1's cell fills it. Choosing m1 matters:
    // m2 is the listed winner, so a result holding m1's bytes can only come from the table.
    dir_.file("resolve.csv",
              bytesOf("File,Field,Base,m1,m2,Winner,Status,Value\r\n" + row + m1Cell + "\r\n"));
    const ToolResult merged = run({"merge", "base", "m1", "m2", "--into", "out", "--resolve", "resolve.csv"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(tree(dir_.path() / "out"), (std::map<std::string, Bytes>{{"A.MONS", withText(unit(1), m1)}}));
}

}  // namespace
}  // namespace tavo::testing
