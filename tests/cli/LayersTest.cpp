// The model of mods over a base (exchange/Layers.h) on small folders: a base and three mods
// whose files show each status, letter case across the layers, the bytes behind the record,
// the merge with and without the user's choices, and the merge of merges.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/ByteReader.h"
#include "exchange/Layers.h"
#include "record/RecordKinds.h"
#include "tests/support/TestFiles.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;
using exchange::LayerFile;
using exchange::LayerSet;
using exchange::LayerStatus;
using exchange::MergeChoices;

// Looks the kind up by its lower-case name. The result is dereferenced at once, so the kind must
// exist; the helpers below share it.
const RecordKind& mons() { return *findKind("mons"); }
// Gives the handle that the layer calls take as a part. In those calls nullptr stands for the
// bytes behind the record, not for a missing field.
const ValueField* field(std::string_view name) { return findField(mons(), name); }
// With the 576 bytes of the record, each unit file is 616 bytes long.
constexpr std::size_t kTail = 40;  // bytes behind each fixture's record

// A unit file of the seed's bytes, with a tail behind the record.
Bytes unit(unsigned seed) { return randomBytes(576 + kTail, seed); }
// Takes the bytes by value, so the caller's copy stays as it was and calls can be nested to change
// two fields. It writes one byte, at the field's offset. The value has to differ from the seed's
// byte there, or the file still equals the base and its expected status no longer holds.
Bytes with(Bytes bytes, std::string_view name, std::uint8_t value) {
    bytes[field(name)->ref.offset()] = value;
    return bytes;
}
// Changes byte 579, the fourth one behind the record, so no field differs from the base. The bytes
// must reach beyond the record, as those from unit() do.
Bytes withTail(Bytes bytes, std::uint8_t value) {
    bytes[576 + 3] = value;
    return bytes;
}

// Four layers in one temporary folder: base, m1, m2, m3 (and m4 for the merge of merges).
class LayersTest : public ::testing::Test {
protected:
    // Only builds the path. A layer that no put() has written to has no folder on disk.
    std::string folder(const std::string& layer) const { return dir_.pathTo(layer); }
    // The name may hold a subfolder, as "units/ONE.MONS" does, so the folders above the file are
    // made first; ones that exist already are no error.
    void put(const std::string& layer, const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(dir_.pathTo(layer + "/" + name)).parent_path());
        writeFile(dir_.pathTo(layer + "/" + name), bytes);
    }
    // The order of the list sets the layer numbers: the base is 0 and the mods count from 1. In
    // read({"m1", "m2", "m3"}) m3 is layer 3, but in read({"m1", "m3"}) it is layer 2. Where
    // several mods have a file, the later one wins.
    LayerSet read(const std::vector<std::string>& mods) const {
        std::vector<std::string> paths;
        for (const std::string& mod : mods) paths.push_back(folder(mod));
        return exchange::readLayers(folder("base"), paths, systemFileOps());
    }
    // Compares the name exactly, letter case included, and throws if it is absent, so a wrong name
    // fails the test. The reference points into the set, which must outlive it.
    static const LayerFile& file(const LayerSet& set, const std::string& name) {
        for (const LayerFile& f : set.files)
            if (f.name == name) return f;
        throw std::runtime_error("no file " + name);
    }

    // One file for each status, as its name says.
    void statusFixture() const {
        // Each file has a seed of its own. The tests build the expected bytes again from the same
        // numbers, such as unit(4) for LOST.MONS, so a seed changed here must change there too.
        const Bytes one = unit(1), same = unit(2), conflict = unit(3), lost = unit(4), copy = unit(5), tail = unit(6),
                    kept = unit(7);
        put("base", "units/ONE.MONS", one);
        put("m2", "units/ONE.MONS", with(one, "Health", 9));
        put("base", "units/SAME.MONS", same);
        put("m1", "units/SAME.MONS", with(same, "Health", 5));
        put("m3", "units/SAME.MONS", with(same, "Health", 5));
        put("base", "units/CONFLICT.MONS", conflict);
        put("m1", "units/CONFLICT.MONS", with(conflict, "Health", 5));
        put("m2", "units/CONFLICT.MONS", with(conflict, "Health", 6));
        // Two mods that change two fields of one unit: the game keeps only m3's.
        put("base", "units/LOST.MONS", lost);
        put("m1", "units/LOST.MONS", with(lost, "Health", 5));
        put("m3", "units/LOST.MONS", with(lost, "Cost", 6));
        put("base", "units/COPY.MONS", copy);
        put("m1", "units/COPY.MONS", with(copy, "Health", 5));
        // The same bytes as the base, yet m3 is the last layer with this file, so it covers m1's
        // change without changing anything itself.
        put("m3", "units/COPY.MONS", copy);
        // The base has no such file, which makes it new as a whole. Seed 8 is used only for it.
        put("m2", "units/NEW.MONS", unit(8));
        put("base", "units/TAIL.MONS", tail);
        // Both mods leave the record alone and differ only behind it, so the conflict belongs to
        // the rest of the file and to no field.
        put("m1", "units/TAIL.MONS", withTail(tail, 1));
        put("m2", "units/TAIL.MONS", withTail(tail, 2));
        // The mod spells the name in other letter case, as the game's system takes it alike.
        put("base", "Extra/Case.MONS", kept);
        put("m3", "EXTRA/case.mons", with(kept, "Name", 'Z'));
        // No mod has this file: it is never opened, so that it cannot be read does not matter.
        put("base", "units/SHORT.MONS", Bytes(3));
    }

    // GoogleTest makes a new fixture object for each test, so no test sees the layers of another.
    TempFolder dir_;
};

TEST_F(LayersTest, EachPartHasTheStatusOfWhatTheModsDidToIt) {
    statusFixture();
    const LayerSet set = read({"m1", "m2", "m3"});
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(set.faults.empty()) << set.faults.front();
    struct Case {
        std::string file, part;
        LayerStatus status;
        std::vector<std::size_t> changers;
        std::size_t winner;
    };
    // Status and changers belong to one part, the winner to the whole file. In LOST.MONS only
    // layer 1 changes Health, so that part is Changed and not a conflict, while layer 3 wins the
    // file because it is the last to have it.
    const std::vector<Case> cases = {
        {"units/ONE.MONS", "Health", LayerStatus::Changed, {2}, 2},
        {"units/ONE.MONS", "Cost", LayerStatus::Unchanged, {}, 2},
        {"units/SAME.MONS", "Health", LayerStatus::SameChange, {1, 3}, 3},
        {"units/CONFLICT.MONS", "Health", LayerStatus::Conflict, {1, 2}, 2},
        {"units/LOST.MONS", "Health", LayerStatus::Changed, {1}, 3},
        {"units/LOST.MONS", "Cost", LayerStatus::Changed, {3}, 3},
        {"units/COPY.MONS", "Health", LayerStatus::Changed, {1}, 3},
        {"units/NEW.MONS", "Health", LayerStatus::New, {2}, 2},
        {"units/TAIL.MONS", "Health", LayerStatus::Unchanged, {}, 2},
        {"units/TAIL.MONS", std::string(exchange::kRestOfFile), LayerStatus::Conflict, {1, 2}, 2},
        {"Extra/Case.MONS", "Name", LayerStatus::Changed, {3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ", " + c.part);
        const LayerFile& f = file(set, c.file);
        // The name of the rest of the file is no field, so it is turned into the null part instead
        // of being looked up.
        const exchange::LayerPart part = c.part == exchange::kRestOfFile ? nullptr : field(c.part);
        EXPECT_EQ(f.status(part), c.status);
        EXPECT_EQ(f.changers(part), c.changers);
        EXPECT_EQ(f.winner(), c.winner);
    }
    // Only files that a mod has are read, the base's short file among none of them.
    EXPECT_EQ(set.files.size(), 8u);
    // The file goes by the base's spelling, while names keeps how each layer spells it, by layer
    // number.
    EXPECT_EQ(file(set, "Extra/Case.MONS").names[3], "EXTRA/case.mons");

    const LayerFile& copied = file(set, "units/COPY.MONS");
    EXPECT_TRUE(copied.isCopy(3));
    EXPECT_FALSE(copied.isCopy(1));
    // The game loads the copy: the change of m1 is lost there.
    EXPECT_EQ(copied.cell(copied.winner(), field("Health")), copied.cell(0, field("Health")));
    EXPECT_NE(copied.cell(1, field("Health")), copied.cell(0, field("Health")));
}

TEST_F(LayersTest, TheTableListsWhatModsChangeAndTheCopiesAndNewFilesWhole) {
    statusFixture();
    const LayerSet set = read({"m1", "m2", "m3"});
    std::vector<std::string> rows;
    // Each row becomes one line of text, so a failed comparison shows the whole table. The row
    // holds an index into set.files, not the name.
    for (const exchange::LayerRow& row : exchange::changedRows(set))
        rows.push_back(set.files[row.file].name + " " +
                       (row.wholeFile ? std::string(exchange::kWholeFile) : exchange::partName(row.part)) + " " +
                       std::string(exchange::statusName(row.status)));
    // In the order of the file names, letter case aside; a file's whole-file row first, then
    // its parts in file order.
    const std::vector<std::string> expected = {
        "Extra/Case.MONS Name changed",
        "units/CONFLICT.MONS Health conflict",
        "units/COPY.MONS (whole file) copy",
        "units/COPY.MONS Health changed",
        "units/LOST.MONS Health changed",
        "units/LOST.MONS Cost changed",
        "units/NEW.MONS (whole file) new",
        "units/ONE.MONS Health changed",
        "units/SAME.MONS Health same change",
        "units/TAIL.MONS (rest of file) conflict",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(LayersTest, MergeStopsOnConflictsUnlessTheUserChose) {
    statusFixture();
    const LayerSet set = read({"m1", "m2", "m3"});
    // Empty choices state no preference, so both conflicts are reported. SAME.MONS is not among
    // them, since m1 and m3 set Health to the same 5.
    const exchange::MergeResult stopped = exchange::mergeLayers(set, {});
    EXPECT_EQ(stopped.conflicts, (std::vector<std::pair<std::string, std::string>>{
                                     {"units/CONFLICT.MONS", "Health"}, {"units/TAIL.MONS", "(rest of file)"}}));

    // The preference decides only parts in conflict. For CONFLICT.MONS, First takes the 5 of m1
    // and Last the 6 of m2; the other files except TAIL.MONS come out the same both ways.
    for (const auto prefer : {MergeChoices::Prefer::First, MergeChoices::Prefer::Last}) {
        SCOPED_TRACE(prefer == MergeChoices::Prefer::First ? "first" : "last");
        const exchange::MergeResult merged = exchange::mergeLayers(set, {prefer, {}});
        EXPECT_TRUE(merged.conflicts.empty());
        EXPECT_TRUE(merged.faults.empty());
        std::map<std::string, Bytes> out;
        // Indexing the map with a name that is not there yields empty bytes, so a file left out
        // fails its comparison below. The count at the end then rules out extra files.
        for (const exchange::MergedFile& f : merged.files) out[f.name] = f.bytes;
        const bool first = prefer == MergeChoices::Prefer::First;
        // Both changes of one unit survive; a copy hides nothing; each file is whole.
        EXPECT_EQ(out["units/LOST.MONS"], with(with(unit(4), "Health", 5), "Cost", 6));
        EXPECT_EQ(out["units/COPY.MONS"], with(unit(5), "Health", 5));
        EXPECT_EQ(out["units/CONFLICT.MONS"], with(unit(3), "Health", first ? 5 : 6));
        EXPECT_EQ(out["units/TAIL.MONS"], withTail(unit(6), first ? 1 : 2));
        EXPECT_EQ(out["units/NEW.MONS"], unit(8));
        EXPECT_EQ(out["units/ONE.MONS"], with(unit(1), "Health", 9));
        EXPECT_EQ(out["units/SAME.MONS"], with(unit(2), "Health", 5));
        EXPECT_EQ(out["Extra/Case.MONS"], with(unit(7), "Name", 'Z'));
        EXPECT_EQ(out.size(), 8u);
    }
}

// A copy adds nothing, so with m1 and m3 alone the result equals the base and no file is written.
// With m2 between them its Health of 7 survives the copy in m3, and "a.mons" still matches
// "A.MONS".
TEST_F(LayersTest, AFileThatEndsAsTheBaseIsNotInTheMerge) {
    const Bytes base = unit(1);
    put("base", "A.MONS", base);
    put("m1", "A.MONS", base);  // a copy
    put("m2", "a.mons", with(base, "Health", 7));
    put("m3", "A.MONS", base);
    const exchange::MergeResult merged = exchange::mergeLayers(read({"m1", "m3"}), {});
    EXPECT_TRUE(merged.files.empty());
    EXPECT_EQ(exchange::mergeLayers(read({"m1", "m2", "m3"}), {}).files.size(), 1u);
}

TEST_F(LayersTest, ChosenValuesResolveConflictsAndBadChoicesAreNamed) {
    statusFixture();
    const LayerSet set = read({"m1", "m2", "m3"});
    // The tail of m2 as text, in the form a table holds it. It is taken from the set because a
    // chosen rest of file must match that of a mod that changes it.
    const std::string tail2 = *file(set, "units/TAIL.MONS").cell(2, nullptr);
    // The first row finds its file despite the lower case, and its 77 is neither mod's value: a
    // field may be given a new one. The row with an empty Value chooses nothing and is no fault,
    // though Cost of ONE.MONS is not in conflict. The additional Status column is accepted.
    const std::string table = "File,Field,Value,Status\r\n"
                              "units/conflict.mons,Health,77,conflict\r\n"
                              "units/TAIL.MONS,(rest of file)," + tail2 + ",conflict\r\n"
                              "units/ONE.MONS,Cost,,changed\r\n";
    exchange::ByteReader source(exchange::ByteReader::InMemory{table});
    MergeChoices choices;
    std::vector<std::string> faults;
    exchange::readChoices(source, "\"r.csv\"", choices, faults);
    ASSERT_TRUE(faults.empty()) << faults.front();
    // No preference is set here, so the two conflicts are settled by the chosen values alone.
    const exchange::MergeResult merged = exchange::mergeLayers(set, choices);
    EXPECT_TRUE(merged.conflicts.empty());
    EXPECT_TRUE(merged.faults.empty());
    std::map<std::string, Bytes> out;
    for (const exchange::MergedFile& f : merged.files) out[f.name] = f.bytes;
    EXPECT_EQ(out["units/CONFLICT.MONS"], with(unit(3), "Health", 77));
    EXPECT_EQ(out["units/TAIL.MONS"], withTail(unit(6), 2));

    struct Bad {
        std::string rows, fault;
    };
    // Rows count from the header as row 1, so the repeated choice is in row 3 and the earlier one
    // in row 2; the two names differ only in letter case. Health of ONE.MONS is refused because m2
    // alone changes it, which leaves nothing to choose between.
    const std::vector<Bad> bad = {
        {"units/CONFLICT.MONS,Health,300\r\n", "\"units/CONFLICT.MONS\", Health: \"300\" is not a whole number"},
        {"units/ONE.MONS,Health,3\r\n", "\"units/one.mons\", Health: the mods change it to no different values"},
        {"units/TAIL.MONS,(rest of file),1 byte 00\r\n", "is the rest of the file in no mod that changes it"},
        {"units/CONFLICT.MONS,Health,3\r\nUNITS/CONFLICT.MONS,Health,4\r\n",
         "\"r.csv\", row 3: \"UNITS/CONFLICT.MONS\", Health is chosen already in row 2."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.rows);
        const std::string text = "File,Field,Value\r\n" + b.rows;
        exchange::ByteReader in(exchange::ByteReader::InMemory{text});
        MergeChoices chosen;
        std::vector<std::string> all;
        exchange::readChoices(in, "\"r.csv\"", chosen, all);
        const exchange::MergeResult result = exchange::mergeLayers(set, chosen);
        // A bad choice may be found while the table is read or only when it is merged, so the
        // faults of both steps are joined, those of reading first.
        all.insert(all.end(), result.faults.begin(), result.faults.end());
        // An assertion that ends the test, because front() on an empty list is undefined.
        ASSERT_FALSE(all.empty());
        EXPECT_NE(all.front().find(b.fault), std::string::npos) << all.front();
    }

    // A table without the Value column is refused at its header, with one fault.
    exchange::ByteReader noValue(exchange::ByteReader::InMemory{"File,Field\r\n"});
    faults.clear();
    exchange::readChoices(noValue, "\"r.csv\"", choices, faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "\"r.csv\", row 1: the header must name the columns File, Field and Value.");
}

TEST_F(LayersTest, MergingAMergeWithAFourthModIsMergingAllFour) {
    statusFixture();
    const Bytes one = unit(1), fresh = unit(9);
    // m4 repeats the Health of 9 from m2, which is the same change and no conflict, and adds a
    // change of Cost.
    put("m4", "units/ONE.MONS", with(with(one, "Health", 9), "Cost", 1));
    put("m4", "units/COPY.MONS", with(unit(5), "Cost", 2));
    // A third value for the same byte. In the merge of merges it meets the 2 that Last kept from
    // m2, and m4 must win in both ways of merging.
    put("m4", "units/TAIL.MONS", withTail(unit(6), 4));
    put("m4", "units/FRESH.MONS", fresh);
    put("m4", "units/SAME.MONS", unit(2));  // a copy over m1 and m3's change
    // A preference is needed, since CONFLICT.MONS and TAIL.MONS would otherwise stop the merge.
    const MergeChoices last{MergeChoices::Prefer::Last, {}};

    const exchange::MergeResult firstThree = exchange::mergeLayers(read({"m1", "m2", "m3"}), last);
    // The result is written out as a layer of its own, so that it can be read back as a mod over
    // the same base.
    for (const exchange::MergedFile& f : firstThree.files) put("merged", f.name, f.bytes);
    const exchange::MergeResult ofMerges = exchange::mergeLayers(read({"merged", "m4"}), last);
    const exchange::MergeResult allFour = exchange::mergeLayers(read({"m1", "m2", "m3", "m4"}), last);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(ofMerges.files.size(), allFour.files.size());
    for (std::size_t i = 0; i < allFour.files.size(); ++i) {
        EXPECT_EQ(ofMerges.files[i].name, allFour.files[i].name);
        EXPECT_EQ(ofMerges.files[i].bytes, allFour.files[i].bytes) << allFour.files[i].name;
    }
    // The eight files of the first three mods and FRESH.MONS.
    EXPECT_EQ(allFour.files.size(), 9u);
}

TEST_F(LayersTest, UnreadableModFilesAreNamedAndLeftOut) {
    put("base", "A.MONS", unit(1));
    // Shorter than a record. The file is left out of the set altogether, although the base's own
    // copy is whole, and B.MONS is still read.
    put("m1", "A.MONS", Bytes(100));
    put("m1", "B.MONS", unit(2));
    const LayerSet set = read({"m1"});
    ASSERT_EQ(set.faults.size(), 1u);
    EXPECT_NE(set.faults[0].find("A.MONS\": it holds 100 bytes, fewer than the 576 of a MONS record."),
              std::string::npos)
        << set.faults[0];
    ASSERT_EQ(set.files.size(), 1u);
    EXPECT_EQ(set.files[0].name, "B.MONS");

    // No put() has made this folder, so reading it gives a fault in the set and throws nothing.
    const LayerSet missing = exchange::readLayers(folder("base"), {folder("none")}, systemFileOps());
    ASSERT_EQ(missing.faults.size(), 1u);
    EXPECT_NE(missing.faults[0].find("Cannot read the folder"), std::string::npos);
}

// Enough files that several threads read them: each file still gets its own bytes, the files
// and the faults come in the order of the names.
TEST_F(LayersTest, ManyFilesComeInTheOrderOfTheirNames) {
    constexpr unsigned kFiles = 1500;
    for (unsigned i = 0; i < kFiles; ++i) {
        // The numbers run down, from "u/1500.MONS" for i = 0 to "u/1.MONS" for i = 1499, so the
        // files are not made in the order of their names.
        const std::string name = "u/" + std::to_string(kFiles - i) + ".MONS";
        put("base", name, unit(i));
        // Every hundredth file is too short to read: i = 7, 107 and so on up to 1407, which makes
        // 15 faults and leaves 1485 files. The cast keeps the low byte of i, so 300 is written as
        // 44.
        put("m1", name, i % 100 == 7 ? Bytes(10) : with(unit(i), "Health", static_cast<std::uint8_t>(i)));
    }
    const LayerSet set = read({"m1"});
    ASSERT_EQ(set.files.size(), kFiles - kFiles / 100);
    ASSERT_EQ(set.faults.size(), kFiles / 100);
    for (std::size_t f = 1; f < set.files.size(); ++f)
        EXPECT_LT(exchange::foldedName(set.files[f - 1].name), exchange::foldedName(set.files[f].name));
    for (std::size_t f = 1; f < set.faults.size(); ++f) EXPECT_LT(set.faults[f - 1], set.faults[f]);
    for (const LayerFile& f : set.files) {
        // Undoes the naming above: substr(2) drops "u/" and stoul stops at the dot, so
        // "u/1200.MONS" gives i = 300, the seed of that file.
        const unsigned i = kFiles - static_cast<unsigned>(std::stoul(f.name.substr(2)));
        // Layer 0 is the base and layer 1 is m1. Bytes that ended up under another file's name
        // would not match the seed worked out from this one.
        ASSERT_EQ(*f.bytes[0], unit(i)) << f.name;
        ASSERT_EQ(*f.bytes[1], with(unit(i), "Health", static_cast<std::uint8_t>(i))) << f.name;
    }
}

}  // namespace
}  // namespace tavo::testing
