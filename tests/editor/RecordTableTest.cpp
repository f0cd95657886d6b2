// The table window's model over real files in a temporary folder: which files become rows,
// cells taken under the editors' rules, Apply writing only the changed fields' bytes with the
// changed-on-disk check, Undo and Redo Apply, Export and Import, and sorting and filtering
// that keep each edit with its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>

#include "editor/RecordTable.h"
#include "exchange/ByteReader.h"
#include "exchange/Expression.h"
#include "exchange/FieldValues.h"
#include "record/RecordKinds.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/editor/ReadFolder.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::contents;
using testing::TempFolder;

// Looks up the kind from the program's own table, so its fields and layout are the ones the table
// window uses.
const RecordKind& mons() { return *findKind("mons"); }

// Takes the offset from the kind's field table, so the tests need no byte positions of their own.
// The name has to be a field of the MONS kind.
std::size_t offsetOf(const char* field) { return findField(mons(), field)->ref.offset(); }

// A unit file: a random record and a tail of 20 bytes behind it.
Bytes unitFile(unsigned seed) { return testing::randomBytes(576 + 20, seed); }

// Answers each question with the next of the given choices and keeps the questions.
struct Answers {
    // Taken from the front, one for each question. Once they run out the answer is Cancel, so an
    // unexpected question writes nothing and still shows up in asked.
    std::deque<Question::Choice> choices;
    std::vector<Question> asked;
    // The returned function refers to this object, which therefore has to outlive the call it is
    // passed to.
    RecordTable::Asker asker() {
        return [this](const Question& q) {
            asked.push_back(q);
            if (choices.empty()) return Question::Choice::Cancel;
            const Question::Choice c = choices.front();
            choices.pop_front();
            return c;
        };
    }
};

// The row is a position among the rows shown now, so it has to be looked up again after sorting or
// filtering. A missing name records a failure and gives row 0, which lets the test run on.
std::size_t rowNamed(const RecordTable& table, const std::string& name) {
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        if (table.fileName(row) == name) return row;
    ADD_FAILURE() << name << " is no row";
    return 0;
}

// The folder holds one case of each kind: the extension in three spellings, a MONS file too short
// for the record, files of other extensions though long enough, a subfolder, and a directory that
// is itself named like a MONS file.
TEST(RecordTableTest, RowsAreTheKindsFilesSortedByNameAndUnreadOnesAreListed) {
    TempFolder folder;
    folder.file("b.MONS", unitFile(1));
    folder.file("A.mons", unitFile(2));
    folder.file("c.MoNs", unitFile(3));
    folder.file("short.MONS", Bytes(100, 7));
    folder.file("x.PROJ", testing::randomBytes(256, 4));
    folder.file("notes.txt", Bytes(600, 1));
    std::filesystem::create_directory(folder.path() / "sub");
    folder.file("sub/d.MONS", unitFile(5));
    std::filesystem::create_directory(folder.path() / "dir.MONS");

    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    ASSERT_EQ(table.rowCount(), 3u);
    EXPECT_EQ(table.fileName(0), "A.mons");
    EXPECT_EQ(table.fileName(1), "b.MONS");
    EXPECT_EQ(table.fileName(2), "c.MoNs");
    // Just the short file is listed as unread. Files of other kinds and the directory dir.MONS are
    // passed over without an entry, since they are not failures.
    ASSERT_EQ(table.unread().size(), 1u);
    EXPECT_EQ(table.unread()[0].first, "short.MONS");
    EXPECT_NE(table.unread()[0].second.find("100 bytes"), std::string::npos) << table.unread()[0].second;

    // The second reading resets the table first, so the result is four rows and not the old three
    // with four more.
    testing::readFolder(table, testing::utf8Of(folder.path()), true);
    ASSERT_EQ(table.rowCount(), 4u);
    // A file in a subfolder is named by its path from the folder, with a slash, and path() turns
    // that name back into a file that can be opened.
    EXPECT_EQ(table.fileName(3), "sub/d.MONS");
    EXPECT_EQ(contents(table.path(3)), unitFile(5));
}

// A folder's files come in the order a file manager lists them: numbers by their value,
// letter case aside, and names beyond ASCII after the ASCII ones, not before everything; so do
// the rows of its subfolders and those that could not be read.
TEST(RecordTableTest, RowsComeInTheOrderFileManagersListNames) {
    // The expected order. The last name is written as two literals because the b and e of "ber"
    // are hexadecimal digits and would otherwise be read as part of the escape.
    const std::vector<std::string> listed = {
        "Einheit 2.MONS", "einheit 3.MONS", "Einheit 10.MONS", "Zwerg.MONS",
        "\xC3\x84pfel.MONS",  // Äpfel
        "\xC3\xBC" "ber.MONS",  // über
    };
    TempFolder folder;
    // The files are made from last to first, so an order of creation cannot pass for the sorted
    // one. The index is tested before it is lowered, which lets an unsigned counter run down to 0
    // and stop.
    for (std::size_t i = listed.size(); i-- > 0;) folder.file(listed[i], unitFile(static_cast<std::uint8_t>(i)));
    std::filesystem::create_directory(folder.path() / "Teil 10");
    std::filesystem::create_directory(folder.path() / "Teil 9");
    folder.file("Teil 10/a.MONS", unitFile(20));
    folder.file("Teil 9/a.MONS", unitFile(21));
    folder.file("Teil 10/short.MONS", Bytes(10, 1));
    folder.file("Teil 9/short.MONS", Bytes(10, 1));

    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), true);
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < table.rowCount(); ++row) rows.push_back(table.fileName(row));
    std::vector<std::string> expected = listed;
    // The subfolders fall between "Einheit 10" and "Zwerg", and 9 comes before 10 in a folder's
    // name as it does in a file's.
    expected.insert(expected.begin() + 3, {"Teil 9/a.MONS", "Teil 10/a.MONS"});
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(table.unread().size(), 2u);
    EXPECT_EQ(table.unread()[0].first, "Teil 9/short.MONS");
    EXPECT_EQ(table.unread()[1].first, "Teil 10/short.MONS");
}

TEST(RecordTableTest, TheKindsOfAFolderAreThoseOfItsFilesNotOfItsSubfolders) {
    TempFolder folder;
    folder.file("a.prgr", unitFile(1));
    folder.file("b.MONS", unitFile(2));
    folder.file("C.mons", unitFile(3));
    folder.file("notes.txt", Bytes(10, 1));
    // A directory with a kind's extension, which must leave the list of PROJ files empty.
    std::filesystem::create_directory(folder.path() / "dir.PROJ");
    const std::string path = testing::utf8Of(folder.path());
    std::string failure;
    const auto listings = listFolderByKind(path, failure);
    ASSERT_TRUE(listings.has_value()) << failure;
    // One listing for each kind, in the order of recordKinds(), which is what lets the loop below
    // use one index for both.
    ASSERT_EQ(listings->size(), recordKinds().size());
    // Keyed by the kind's name, so the order of the kinds does not matter here. A kind without an
    // entry makes at() throw, so adding a kind means adding a line.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"mons", {"b.MONS", "C.mons"}}, {"proj", {}}, {"prgr", {"a.prgr"}}};
    for (std::size_t k = 0; k < recordKinds().size(); ++k) {
        const RecordKind& kind = recordKinds()[k];
        SCOPED_TRACE(std::string(kind.title));
        EXPECT_EQ((*listings)[k].names, expected.at(std::string(kind.name)));
        // The same files as the kind's own listing, which the window would make otherwise.
        EXPECT_EQ((*listings)[k].names, listFolder(kind, path, false).names);
        EXPECT_TRUE((*listings)[k].failure.empty());
    }

    // A folder that cannot be read gives no listings at all and a reason, which keeps it apart
    // from a folder that merely has no files of any kind.
    EXPECT_FALSE(listFolderByKind(testing::utf8Of(folder.path() / "none"), failure).has_value());
    EXPECT_NE(failure.find("Cannot read the folder"), std::string::npos) << failure;
}

// sortFileNames against std::sort by fileNameBefore, over names made to meet every step of
// the order: letter case, numbers with and without leading zeros, digits beside other
// characters, letters beyond ASCII (folded or not), bytes of no UTF-8, and names that are
// the start of others.
TEST(RecordTableTest, FileNamesSortAsFileNameBeforeOrdersThem) {
    std::vector<std::string> names = {"",          "a",         "A",          "a1",        "a01",      "a001",
                                      "a10",       "a9",        "a 9",        "a.9",       "a:9",      "a/9",
                                      "0",         "00",        "000",        "007",       "7",        "a0",
                                      "\xC3\xA9",    "\xC3\x89",    "e\xC3\xA9",    "E\xC3\x89",   "\xD0\x96",   "\xD0\xB6",
                                      "a\xFF",     "a\x80" "b",    "Unit 2",     "Unit 10",   "unit 2",   "Unit 02",
                                      std::string(300, '9'), std::string(300, '9') + "a", "x" + std::string(260, '1')};
    // And random names from a small alphabet, so that most share a start with others.
    const std::vector<std::string> alphabet = {"a", "A", "b", "0", "1", "9", " ", ".", "_", "\xC3\xA9", "\xC3\x89", "\xFF"};
    // Random but repeatable, so a failing order can be reproduced.
    const Bytes random = testing::randomBytes(20000, 7);
    // Each name uses up 13 bytes: the first gives its length, 0 to 11 pieces, and the following
    // ones choose the pieces. With 20000 bytes that makes 1538 names, some of them empty or
    // repeated.
    for (std::size_t i = 0; i + 12 < random.size(); i += 13) {
        std::string name;
        for (std::size_t k = 1; k <= random[i] % 12u; ++k) name += alphabet[random[i + k] % alphabet.size()];
        names.push_back(name);
    }
    // unique drops equal neighbours only, so the names are sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());  // a folder's names differ
    // std::sort with the plain comparison is the reference. The match below can be exact only if
    // the comparison puts any two different names in a definite order.
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), fileNameBefore);
    // Input in byte order and in its reverse has to give the same result, so the order in which a
    // folder delivers its names cannot show through.
    for (const bool reversed : {false, true}) {
        std::vector<std::string> sorted = names;
        if (reversed) std::reverse(sorted.begin(), sorted.end());
        sortFileNames(sorted);
        EXPECT_EQ(sorted, expected);
    }
}

TEST(RecordTableTest, ColumnsAreFileThenTheFieldsOfTheTableHeaderOpaqueOnesOnlyWhenShown) {
    for (const RecordKind& kind : recordKinds()) {
        RecordTable table(kind);
        // The same table is switched from hidden to shown, so the columns have to be worked out
        // anew and not fixed when the table is made.
        for (const bool opaque : {false, true}) {
            table.setOpaqueShown(opaque);
            std::vector<std::string> expected{"File"};
            // The header follows the order of the kind's fields; an opaque field appears at its
            // own place among them, not at the end.
            for (const ValueField& f : kind.fields)
                if (f.kind() != ValueKind::Opaque || opaque) expected.push_back(f.name);
            std::vector<std::string> names;
            for (std::size_t c = 0; c < table.columnCount(); ++c) names.push_back(table.columnName(c));
            EXPECT_EQ(names, expected) << kind.title << (opaque ? " with opaque fields" : "");
        }
    }
}

TEST(RecordTableTest, CellsShowNumbersInDecimalTextsAsTheyAreAndOpaqueFieldsInHex) {
    TempFolder folder;
    Bytes file = unitFile(9);
    file[offsetOf("Health")] = 7;
    // Four bytes are copied by count, so the NUL in the middle goes into the file along with the d
    // after it.
    std::copy_n("ab\0d", 4, file.begin() + static_cast<long>(offsetOf("Spelling")));
    folder.file("u.MONS", file);
    RecordTable table(mons());
    // Without this the opaque columns have no number and columnOf could not find the one checked
    // below.
    table.setOpaqueShown(true);
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    EXPECT_EQ(table.cell(0, *table.columnOf("Health")), "7");
    EXPECT_EQ(table.cell(0, *table.columnOf("Spelling")), std::string("ab\0d", 4));
    // The first opaque field of the kind, whichever it is, so the test does not depend on a
    // field's name.
    const ValueField& opaque = *std::ranges::find_if(mons().fields, [](const ValueField& f) { return f.kind() == ValueKind::Opaque; });
    std::string hex;
    // The expected text is made here by hand: two lower-case digits for each byte, the high half
    // first, so a byte of 63 gives "3f".
    for (std::size_t i = 0; i < opaque.ref.width(); ++i) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[file[opaque.ref.offset() + i] >> 4];
        hex += digits[file[opaque.ref.offset() + i] & 15];
    }
    EXPECT_EQ(table.cell(0, *table.columnOf(opaque.name)), hex);
    EXPECT_EQ(table.columnKind(*table.columnOf(opaque.name)), RecordTable::CellKind::Opaque);
    // A value returned from setCell is the reason for a refusal. Opaque cells can be looked at but
    // not typed into, and the attempt leaves nothing to write.
    EXPECT_TRUE(table.setCell(0, *table.columnOf(opaque.name), "00").has_value());
    EXPECT_EQ(table.unappliedFiles(), 0u);
}

TEST(RecordTableTest, ApplyWritesExactlyTheBytesOfTheEditedFields) {
    TempFolder folder;
    const std::string a = folder.file("a.MONS", unitFile(11));
    const std::string b = folder.file("b.MONS", unitFile(12));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);

    // setCell gives no value when it has stored the text and the fault's wording when it has not.
    // Storing changes the table alone; the file waits for Apply.
    EXPECT_EQ(table.setCell(0, *table.columnOf("Health"), "0123"), std::nullopt);
    EXPECT_EQ(table.setCell(0, *table.columnOf("Spelling"), "ab"), std::nullopt);
    EXPECT_TRUE(table.marked(0, *table.columnOf("Health")));
    EXPECT_TRUE(table.marked(0, *table.columnOf("Spelling")));
    EXPECT_FALSE(table.marked(0, *table.columnOf("Ammo")));
    EXPECT_FALSE(table.rowMarked(1));
    // The cell shows the value as it will be stored, not as it was typed: the leading zero is gone
    // and the short text is filled to its four characters.
    EXPECT_EQ(table.cell(0, *table.columnOf("Health")), "123");
    EXPECT_EQ(table.cell(0, *table.columnOf("Spelling")), "ab  ");

    Answers answers;
    const RecordTable::Outcome outcome = table.apply(answers.asker());
    // Files are counted, not cells: two edited fields in one file make one write.
    EXPECT_EQ(outcome.written, 1u);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(answers.asked.empty());
    // The whole file is compared, with its 20 bytes behind the record, so Apply may change neither
    // a neighbouring field nor the tail.
    Bytes expected = unitFile(11);
    expected[offsetOf("Health")] = 123;
    std::copy_n("ab  ", 4, expected.begin() + static_cast<long>(offsetOf("Spelling")));
    EXPECT_EQ(contents(a), expected);
    EXPECT_EQ(contents(b), unitFile(12));
    EXPECT_FALSE(table.marked(0, *table.columnOf("Health")));
    EXPECT_EQ(table.unappliedFiles(), 0u);

    // Setting a cell back to what the file holds leaves nothing to write.
    ASSERT_EQ(table.setCell(1, *table.columnOf("Health"), "5"), std::nullopt);
    // A mark means that the cell differs from the file, not that it was touched. Putting the
    // file's own number back clears it.
    ASSERT_EQ(table.setCell(1, *table.columnOf("Health"), std::to_string(unitFile(12)[offsetOf("Health")])),
              std::nullopt);
    EXPECT_EQ(table.unappliedFiles(), 0u);
}

TEST(RecordTableTest, ARefusedValueKeepsTheCellSaysWhyAndWritesNothing) {
    struct Case {
        const char* column;
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"Health", "3x", "\"a.MONS\", Health: \"3x\" is not a whole number from 0 to 255."},
        {"Health", "256", "\"a.MONS\", Health: \"256\" is not a whole number from 0 to 255."},
        {"Health", "", "\"a.MONS\", Health: \"\" is not a whole number from 0 to 255."},
        {"Health", "-1", "\"a.MONS\", Health: \"-1\" is not a whole number from 0 to 255."},
        {"Spelling", "abcde", "\"a.MONS\", Spelling: \"abcde\" has 5 characters; the field holds 4."},
    };
    for (const Case& c : cases) {
        // A new folder and table for each case, so a value wrongly stored by one case could not
        // hide in the next.
        TempFolder folder;
        const std::string a = folder.file("a.MONS", unitFile(21));
        RecordTable table(mons());
        testing::readFolder(table, testing::utf8Of(folder.path()), false);
        const std::size_t column = *table.columnOf(c.column);
        const std::string before = table.cell(0, column);
        // The result is compared with the full sentence, which also fails if the text was
        // accepted, since an empty result equals no string.
        EXPECT_EQ(table.setCell(0, column, c.text), c.says) << c.text;
        EXPECT_EQ(table.cell(0, column), before);
        EXPECT_FALSE(table.marked(0, column));
        Answers answers;
        // The refusal left nothing pending, so Apply has no file to write and the file stays byte
        // for byte as it was.
        EXPECT_EQ(table.apply(answers.asker()).written, 0u);
        EXPECT_EQ(contents(a), unitFile(21));
    }
}

// The changed-on-disk question of the write policy, in the editors' words: Write My Changes
// (the default) keeps the other program's field, Write Whole Record writes every field.
TEST(RecordTableTest, AFileChangedOnDiskIsAskedAboutAndEachAnswerDoesWhatItSays) {
    // The answers in the question's own words: Proceed is Write My Changes, Alternative is Reload,
    // Further is Write Whole Record. Cancel has no text of its own here.
    for (const Question::Choice choice : {Question::Choice::Cancel, Question::Choice::Alternative,
                                          Question::Choice::Proceed, Question::Choice::Further}) {
        TempFolder folder;
        const std::string a = folder.file("a.MONS", unitFile(31));
        RecordTable table(mons());
        testing::readFolder(table, testing::utf8Of(folder.path()), false);
        ASSERT_EQ(table.setCell(0, *table.columnOf("Health"), "200"), std::nullopt);
        // Another program changes another field of the same file.
        Bytes other = unitFile(31);
        // Adding one and cutting back to a byte gives a different value whatever the byte was; 255
        // becomes 0.
        other[offsetOf("Ammo")] = static_cast<std::uint8_t>(other[offsetOf("Ammo")] + 1);
        testing::writeFile(a, other);

        Answers answers{{choice}};
        const RecordTable::Outcome outcome = table.apply(answers.asker());
        ASSERT_EQ(answers.asked.size(), 1u);
        const Question& q = answers.asked[0];
        // The question names Ammo alone. It compares the file with what the table last read, so
        // the Health typed in this window is not counted as a difference.
        EXPECT_EQ(q.text, "\"a.MONS\" has changed on disk since this window last read or wrote it."
                          " Fields that differ: Ammo. Write My Changes writes over it only the fields that this"
                          " window changes, and the other program's changes to the rest stay. Reload reads the"
                          " file's record into this window and drops the values not yet written. Write Whole"
                          " Record writes all of the record in the table over it, the other program's changes"
                          " too.");
        EXPECT_EQ(q.proceed, "Write My Changes");
        EXPECT_EQ(q.defaultChoice, Question::Choice::Proceed);
        EXPECT_EQ(q.alternative, "Reload");
        EXPECT_EQ(q.further, "Write Whole Record");
        // Two possible results that differ in Ammo. merged starts from what the other program
        // left, whole starts from what the table had read; both take the new Health of 200.
        Bytes merged = other;
        merged[offsetOf("Health")] = 200;
        Bytes whole = unitFile(31);
        whole[offsetOf("Health")] = 200;
        switch (choice) {
        case Question::Choice::Cancel:
            EXPECT_EQ(contents(a), other);
            EXPECT_EQ(outcome.cancelled, 1u);
            EXPECT_TRUE(table.marked(0, *table.columnOf("Health")));
            break;
        // Reload takes the file's record into the table, so the other program's Ammo shows and the
        // typed Health is gone.
        case Question::Choice::Alternative:
            EXPECT_EQ(contents(a), other);
            EXPECT_EQ(outcome.reloaded, 1u);
            EXPECT_EQ(table.unappliedFiles(), 0u);
            EXPECT_EQ(table.cell(0, *table.columnOf("Ammo")), std::to_string(other[offsetOf("Ammo")]));
            break;
        case Question::Choice::Proceed:
            // Only the field edited here is written over the file's new record.
            EXPECT_EQ(contents(a), merged);
            EXPECT_EQ(outcome.written, 1u);
            // After the write the table shows the merged record, with the Ammo it had not known
            // before.
            EXPECT_EQ(table.cell(0, *table.columnOf("Ammo")), std::to_string(other[offsetOf("Ammo")]));
            break;
        case Question::Choice::Further:
            EXPECT_EQ(contents(a), whole) << "every field of the table's record";
            EXPECT_EQ(outcome.written, 1u);
            // The table's older Ammo went over the other program's value, so the cell shows it
            // still.
            EXPECT_EQ(table.cell(0, *table.columnOf("Ammo")), std::to_string(unitFile(31)[offsetOf("Ammo")]));
            break;
        }
        // Cancel is the one answer that leaves the edit waiting for a later Apply.
        EXPECT_EQ(table.unappliedFiles(), choice == Question::Choice::Cancel ? 1u : 0u);
    }
}

// A file that another program changes again while the question is open is asked about
// again, with the fields it holds then, and Write My Changes keeps both changes.
TEST(RecordTableTest, AFileChangedWhileItsQuestionIsOpenIsAskedAboutAgain) {
    TempFolder folder;
    const std::string a = folder.file("a.MONS", unitFile(32));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    ASSERT_EQ(table.setCell(0, *table.columnOf("Health"), "200"), std::nullopt);
    Bytes other = unitFile(32);
    // Flipping one bit makes the field differ from the original whatever value it had.
    other[offsetOf("Ammo")] ^= 1;
    testing::writeFile(a, other);
    std::vector<std::string> asked;
    Bytes again = other;
    again[offsetOf("Turn")] ^= 1;
    // A function of its own in place of Answers, because this asker has to write the file while it
    // is being asked.
    const RecordTable::Outcome outcome = table.apply([&](const Question& q) {
        asked.push_back(q.text);
        // Only the first question is met by another write, so the second describes the file as it
        // stays.
        if (asked.size() == 1) testing::writeFile(a, again);  // while the question is open
        return Question::Choice::Proceed;
    });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Fields that differ: Ammo."), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("Fields that differ: Ammo, Turn."), std::string::npos) << asked[1];
    // All three changes have to be there: the flipped Ammo and Turn of the other program and the
    // Health of this window.
    Bytes expected = again;
    expected[offsetOf("Health")] = 200;
    EXPECT_EQ(contents(a), expected);
    EXPECT_EQ(outcome.written, 1u);
    EXPECT_TRUE(outcome.failures.empty());
}

TEST(RecordTableTest, AFileThatFailsIsNamedAndTheOthersAreWritten) {
    TempFolder folder;
    const std::string a = folder.file("a.MONS", unitFile(41));
    const std::string b = folder.file("b.MONS", unitFile(42));
    const std::string c = folder.file("c.MONS", unitFile(43));
    // Made before the table, which works through it for as long as it lives. Faults set on it
    // later therefore reach a table that already exists.
    testing::FaultyFileOps ops;
    RecordTable table(mons(), ops);
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    for (std::size_t row = 0; row < 3; ++row) ASSERT_EQ(table.setCell(row, *table.columnOf("Health"), "9"), std::nullopt);
    // Set after the folder was read, so that the reading meets no fault. The hook runs before an
    // open and sets the failure or clears it according to the path; without the clearing, the
    // failure of b would carry over to c.
    ops.beforeOpen = [&](const std::string& path, FileOps::Access) {
        ops.openFailure = path == b ? std::optional<std::string>("Permission denied") : std::nullopt;
    };
    Answers answers;
    const RecordTable::Outcome outcome = table.apply(answers.asker());
    // The file after the failing one is written as well, so one failure does not end the Apply.
    EXPECT_EQ(outcome.written, 2u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(outcome.failures[0].find("b.MONS"), std::string::npos) << outcome.failures[0];
    EXPECT_NE(outcome.failures[0].find("Permission denied"), std::string::npos) << outcome.failures[0];
    EXPECT_EQ(contents(a)[offsetOf("Health")], 9);
    EXPECT_EQ(contents(b), unitFile(42));
    EXPECT_EQ(contents(c)[offsetOf("Health")], 9);
    // The failed file keeps its edit and its mark, which is what the second Apply below works
    // from.
    EXPECT_TRUE(table.rowMarked(1));
    EXPECT_FALSE(table.rowMarked(0));

    // The next Apply writes what is left once the file can be opened again.
    ops.beforeOpen = nullptr;
    // Removing the hook is not enough, since openFailure keeps the value that the hook set last.
    ops.openFailure.reset();
    // One file and not three: a and c already hold what the table shows.
    EXPECT_EQ(table.apply(answers.asker()).written, 1u);
    EXPECT_EQ(contents(b)[offsetOf("Health")], 9);
}

// A write that failed part way, whose bytes could not be put back: the next Apply asks, as
// the editors ask, before it writes the record whole over what the file holds.
TEST(RecordTableTest, AFileLeftHoldingPartOfAWriteIsAskedAboutBeforeItIsWrittenWhole) {
    TempFolder folder;
    const Bytes original = unitFile(44);
    const std::string a = folder.file("a.MONS", original);
    testing::FaultyFileOps ops;
    ops.unfaulted = testing::isJournal;  // the faults meet the file, not the journal of the Apply
    RecordTable table(mons(), ops);
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    ASSERT_EQ(table.setCell(0, *table.columnOf("SpriteSet"), "ZZZZ"), std::nullopt);
    const std::size_t at = offsetOf("SpriteSet");
    // Three outcomes in order: the first write gets as far as two of the four new bytes, the next
    // one fails, and so does the attempt to put the old bytes back. That leaves "ZZ" followed by
    // the two old bytes in the file.
    ops.writes = {testing::WriteStep::upTo(at + 2), testing::WriteStep::fails("Input/output error"),
                  testing::WriteStep::fails("Input/output error")};
    Answers answers;
    const RecordTable::Outcome failed = table.apply(answers.asker());
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_EQ(failed.written, 0u);
    // The edit is still pending although part of it is already in the file.
    EXPECT_TRUE(table.rowMarked(0));
    Bytes part = original;
    part[at] = part[at + 1] = 'Z';
    // Checks the setup before the behaviour: if the faults had left any other contents, the
    // questions below would be about a different case.
    ASSERT_EQ(contents(a), part) << "the fixture leaves part of the write in the file";

    // The question is put although no other program touched the file, and Cancel leaves the
    // half-written bytes as they are.
    answers.choices = {Question::Choice::Cancel};
    EXPECT_EQ(table.apply(answers.asker()).cancelled, 1u);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].text.find("may still hold part"), std::string::npos) << answers.asked[0].text;
    EXPECT_EQ(contents(a), part);

    // The three faults are used up by now, so this write goes through and leaves all four new
    // letters with the rest of the original around them.
    answers.choices = {Question::Choice::Proceed};
    EXPECT_EQ(table.apply(answers.asker()).written, 1u);
    Bytes expected = original;
    for (std::size_t i = 0; i < 4; ++i) expected[at + i] = 'Z';
    EXPECT_EQ(contents(a), expected);
    EXPECT_FALSE(table.rowMarked(0));
}

TEST(RecordTableTest, UndoApplyAndRedoApplyGoBackAndForthWithTheChangedFileCheck) {
    TempFolder folder;
    const std::string a = folder.file("a.MONS", unitFile(51));
    const std::string b = folder.file("b.MONS", unitFile(52));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    Answers answers;
    EXPECT_FALSE(table.canUndo());
    ASSERT_EQ(table.setCell(0, *table.columnOf("Health"), "1"), std::nullopt);
    ASSERT_EQ(table.setCell(1, *table.columnOf("Health"), "2"), std::nullopt);
    // Two files in one Apply, which later counts as one step for Undo Apply.
    table.apply(answers.asker());
    // Kept so that Redo Apply can be held to exactly the bytes that Apply wrote.
    const Bytes aWritten = contents(a), bWritten = contents(b);
    ASSERT_TRUE(table.canUndo());

    EXPECT_EQ(table.undoApply(answers.asker()).written, 2u);
    EXPECT_EQ(contents(a), unitFile(51));
    EXPECT_EQ(contents(b), unitFile(52));
    // One undo used up the one Apply, for both files together, and moved it to the redo side.
    EXPECT_FALSE(table.canUndo());
    ASSERT_TRUE(table.canRedo());
    // The table follows the files back, so the cell shows the old value and not the one just
    // undone.
    EXPECT_EQ(table.cell(0, *table.columnOf("Health")), std::to_string(unitFile(51)[offsetOf("Health")]));

    EXPECT_EQ(table.redoApply(answers.asker()).written, 2u);
    EXPECT_EQ(contents(a), aWritten);
    EXPECT_EQ(contents(b), bWritten);
    // No question in the whole round: files that the table itself wrote do not count as changed by
    // another program.
    EXPECT_TRUE(answers.asked.empty());

    // A file changed since: Undo Apply asks, and Cancel leaves it and what is left to undo.
    Bytes other = aWritten;
    // The first byte of a is changed behind the table's back, while b is left as the redo wrote
    // it.
    other[0] ^= 1;
    testing::writeFile(a, other);
    answers.choices = {Question::Choice::Cancel};
    const RecordTable::Outcome undone = table.undoApply(answers.asker());
    EXPECT_EQ(answers.asked.size(), 1u);
    // Cancel holds for the one file asked about; b is undone all the same.
    EXPECT_EQ(undone.written, 1u);
    EXPECT_EQ(contents(a), other);
    EXPECT_EQ(contents(b), unitFile(52));
    // The step is not finished while a still has its part to undo.
    EXPECT_TRUE(table.canUndo());

    // Write My Changes puts back only the fields that the Apply changed: the other program's byte
    // stays, and Redo Apply goes on from what the file then holds, without a question.
    answers.asked.clear();
    answers.choices = {Question::Choice::Proceed};
    // One file is written, since b went back in the call before.
    EXPECT_EQ(table.undoApply(answers.asker()).written, 1u);
    EXPECT_EQ(answers.asked.size(), 1u);
    Bytes undoneA = unitFile(51);
    // The undone file is the original except for the first byte, which the other program changed
    // and which this undo has no claim on.
    undoneA[0] = other[0];
    EXPECT_EQ(contents(a), undoneA);
    answers.asked.clear();
    // The redo again covers a alone and needs no question, because the undo took the file's new
    // first byte into what the table knows.
    EXPECT_EQ(table.redoApply(answers.asker()).written, 1u);
    EXPECT_TRUE(answers.asked.empty());
    Bytes redoneA = aWritten;
    redoneA[0] = other[0];
    EXPECT_EQ(contents(a), redoneA);

    // Values not yet written are only dropped when the user agrees.
    ASSERT_EQ(table.setCell(0, *table.columnOf("Ammo"), "3"), std::nullopt);
    answers.asked.clear();
    answers.choices = {Question::Choice::Cancel};
    // The question here is about the typed Ammo and not about a changed file. Cancel keeps the
    // edit and undoes nothing.
    EXPECT_TRUE(table.undoApply(answers.asker()).asked);
    EXPECT_TRUE(table.rowMarked(0));
}

// The filter takes the user's text: a file name beyond ASCII is found by it.
TEST(RecordTableTest, TheFilterFindsAFileNameBeyondAscii) {
    TempFolder folder;
    folder.file("Drachenz\xC3\xA4hmer.MONS", unitFile(7));
    folder.file("orc.MONS", unitFile(8));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    // The name has a small z where the filter has a capital one, so the match must set aside the
    // case of the ASCII letter and still find the two bytes of the letter after it.
    table.setFilter("Z\xC3\xA4h");
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.fileName(0), "Drachenz\xC3\xA4hmer.MONS");
}

TEST(RecordTableTest, ExportThenImportIsByteExactAndImportedCellsAreMarkedUntilApplied) {
    TempFolder one, two;
    // Both folders start with the same names and the same bytes, so after the round trip any
    // difference comes from the export or the import.
    for (const unsigned seed : {61u, 62u, 63u}) {
        const std::string name = std::string("f").append(std::to_string(seed)).append(".MONS");
        one.file(name, unitFile(seed));
        two.file(name, unitFile(seed));
    }
    RecordTable edited(mons()), fresh(mons());
    // With the opaque fields shown the export holds every field of the record, and so the
    // comparison can cover all of it.
    edited.setOpaqueShown(true);
    fresh.setOpaqueShown(true);
    testing::readFolder(edited, testing::utf8Of(one.path()), false);
    testing::readFolder(fresh, testing::utf8Of(two.path()), false);
    ASSERT_EQ(edited.setCell(1, *edited.columnOf("Health"), "77"), std::nullopt);
    // A NUL, a quote and a comma, the characters most likely to be lost or to split a cell in a
    // text table. The length is given because the literal holds a NUL.
    ASSERT_EQ(edited.setCell(2, *edited.columnOf("Spelling"), std::string("q\0\",", 4)), std::nullopt);
    const std::string csv = edited.exportTable();

    exchange::ByteReader source(exchange::ByteReader::InMemory{csv});
    const RecordTable::ImportResult imported = fresh.importTable(source, "the table");
    ASSERT_TRUE(imported) << imported.faults.front();
    // The table names three files and all their fields, but only cells that differ from what the
    // importing table holds are counted: one in each of two files.
    EXPECT_EQ(imported.filesChanged, 2u);
    EXPECT_EQ(imported.cellsChanged, 2u);
    EXPECT_TRUE(fresh.marked(1, *fresh.columnOf("Health")));
    // Before any file is written the second table exports the same text, so imported values count
    // as the cells' values at once.
    EXPECT_EQ(fresh.exportTable(), csv);
    Answers answers;
    // Both tables write their own folder from their own edits, and the files are then compared in
    // pairs.
    EXPECT_EQ(fresh.apply(answers.asker()).written, 2u);
    EXPECT_EQ(edited.apply(answers.asker()).written, 2u);
    for (const unsigned seed : {61u, 62u, 63u}) {
        const std::string name = std::string("f").append(std::to_string(seed)).append(".MONS");
        EXPECT_EQ(contents(two.pathTo(name)), contents(one.pathTo(name))) << name;
    }
}

// A table written on Windows names a file of a subfolder with \ between the parts, one
// written elsewhere with /: Import takes both on every system, and "./" before a name.
TEST(RecordTableTest, ImportTakesEitherSeparatorInAFileCell) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "sub" / "deep");
    folder.file("sub/deep/a.MONS", unitFile(81));
    folder.file("sub/b.MONS", unitFile(82));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), true);
    // The first row uses backslashes through two levels of folders, the second a leading "./";
    // neither is how the table itself spells the names.
    const std::string csv = "File,Health\r\nsub\\deep\\a.MONS,5\r\n./sub/b.MONS,6\r\n";
    exchange::ByteReader source(exchange::ByteReader::InMemory{csv});
    const RecordTable::ImportResult imported = table.importTable(source, "the table");
    ASSERT_TRUE(imported) << imported.faults.front();
    EXPECT_EQ(imported.filesChanged, 2u);
    // The rows are found under the table's own spelling with slashes, so the import matched them
    // to existing rows and did not add any.
    EXPECT_EQ(table.cell(rowNamed(table, "sub/deep/a.MONS"), *table.columnOf("Health")), "5");
    EXPECT_EQ(table.cell(rowNamed(table, "sub/b.MONS"), *table.columnOf("Health")), "6");
}

TEST(RecordTableTest, ImportChecksEveryCellAsApplyTableDoesAndAnyFaultTakesNothing) {
    TempFolder folder;
    folder.file("a.MONS", unitFile(71));
    folder.file("b.MONS", unitFile(72));
    Bytes numberLike = unitFile(73);
    // Digits with leading zeros, because a spreadsheet that takes the text for a number writes it
    // back as 70. The import recognises this by comparing the cell with the value the record
    // holds.
    std::copy_n("0070", 4, numberLike.begin() + 376);  // Spelling
    folder.file("c.MONS", numberLike);
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    struct Case {
        std::string csv;
        std::string fault;
    };
    // Rows are counted with the header as row 1, so the second file is row 3. A text of two
    // characters, which typing into a cell would fill with spaces, is refused here: an imported
    // text has to have the field's exact length. The UTF-16 case is cut into two literals because
    // the F after the escape is a hexadecimal digit.
    const Case cases[] = {
        {"File,Health\r\na.MONS,5\r\nb.MONS,x\r\n",
         "the table, row 3, column Health (\"b.MONS\"): \"x\" is not a whole number from 0 to 255."},
        {"File,Health\r\nz.MONS,5\r\n", "the table, row 2, column File (\"z.MONS\"): no file of this name"},
        {"File,Health\r\na.MONS,5\r\na.MONS,6\r\n",
         "the table, row 3, column File (\"a.MONS\"): row 2 already names this file."},
        {"File,Spelling\r\na.MONS,ab\r\n", "\"ab\" has 2 characters; the field holds exactly 4"},
        {"File,Nothing\r\n", "Cannot import the table: row 1, column 2: a MONS record has no field \"Nothing\"."},
        {"File,Health\r\na.MONS\r\n", "the table, row 2: it has 1 cell; the header row has 2."},
        // A spreadsheet's rewrite of the row's own value, and a table cut by semicolons.
        {"File,Spelling\r\nc.MONS,70\r\n",
         "the table, row 2, column Spelling (\"c.MONS\"): \"70\" is the field's \"0070\" read as a number and "
         "written back by a spreadsheet; import the columns as Text"},
        {"File;Health\r\nc.MONS;5\r\n",
         "Cannot import the table: row 1, column 1: \"File;Health\" is the whole header: the cells are separated "
         "by semicolons, not commas"},
        {std::string("\xFF\xFE" "F\0i\0", 6), "Cannot import the table: it is UTF-16"},
        {"File,Spelling\r\na.MONS,\"\xE9t\xE9 \"\r\n", "it is not UTF-8: row 2, column Spelling"},
    };
    // One table serves all cases, so a value let through by a refused import would still be there
    // to be counted.
    for (const Case& c : cases) {
        exchange::ByteReader source(exchange::ByteReader::InMemory{c.csv});
        const RecordTable::ImportResult result = table.importTable(source, "the table");
        ASSERT_FALSE(result) << c.csv;
        // The first fault is searched for the piece given, because some cases state only part of
        // the sentence.
        EXPECT_NE(result.faults.front().find(c.fault), std::string::npos) << result.faults.front();
        // In the first case the row for a.MONS is in order, and yet its 5 is not taken, because
        // the row after it is at fault.
        EXPECT_EQ(table.unappliedFiles(), 0u) << c.csv;
    }
}

// A table of every column in plain cells, as a person or a script writes one (no quotes, the
// opaque fields in hexadecimal), is taken whole: every byte of the record it names becomes
// the table's, the bytes behind the record and the other files stay as they were.
TEST(RecordTableTest, ImportOfEveryColumnInPlainCellsTakesEveryByte) {
    TempFolder folder;
    const std::string a = folder.file("a.MONS", unitFile(81));
    const std::string b = folder.file("b.MONS", unitFile(82));
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);

    RecordImage wanted(*mons().layout);
    // The record the import should produce. Byte and opaque cells are written from it, while its
    // texts are replaced below, so it stays the reference for the end result.
    wanted.replaceBytes(testing::randomBytes(576, 83));
    std::string csv = "File";
    std::string row = "a.MONS";
    for (std::size_t i = 0; i < mons().fields.size(); ++i) {
        const ValueField& field = mons().fields[i];
        csv += "," + field.name;
        row += ',';
        if (field.kind() == ValueKind::Opaque) {
            // The 0x in front marks the cell as hexadecimal and keeps a value made of digits from
            // looking like a decimal number.
            row += "0x" + exchange::toHex(wanted.fieldBytes(field.ref));
        } else if (field.ref.kind() == FieldKind::Byte) {
            row += std::to_string(wanted.readByte(field.ref));
        } else {
            // Random bytes could hold commas, quotes or bytes that are not UTF-8, which plain
            // cells cannot carry, so letters are used. The start moves with the field's number:
            // field 0 begins at A, field 1 at B, so two neighbouring texts that were swapped would
            // show.
            std::string text(field.ref.width(), 'A');
            for (std::size_t c = 0; c < text.size(); ++c) text[c] = static_cast<char>('A' + (i + c) % 26);
            // The letters go into the reference as well; otherwise it would still hold the random
            // bytes.
            wanted.writeText(field.ref, text);
            row += text;
        }
    }
    csv += "\r\n" + row + "\r\n";

    exchange::ByteReader source(exchange::ByteReader::InMemory{csv});
    // The opaque fields are not shown in this table, and the import takes them none the less.
    const RecordTable::ImportResult imported = table.importTable(source, "the table");
    ASSERT_TRUE(imported) << imported.faults.front();
    EXPECT_EQ(imported.filesChanged, 1u);
    // A lower bound and not an exact number, because a random byte can happen to equal the one
    // already in the file, and such a cell is not counted as changed.
    EXPECT_GT(imported.cellsChanged, mons().fields.size() / 2);
    Answers answers;
    EXPECT_EQ(table.apply(answers.asker()).written, 1u);
    Bytes expected(wanted.bytes().begin(), wanted.bytes().end());
    const Bytes before = unitFile(81);
    // The record is 576 bytes; what follows it in the file has to be the old tail.
    expected.insert(expected.end(), before.begin() + 576, before.end());
    EXPECT_EQ(contents(a), expected);
    EXPECT_EQ(contents(b), unitFile(82));
}

TEST(RecordTableTest, SortingAndFilteringKeepEachEditWithItsFile) {
    TempFolder folder;
    // The Health values put the files in the order b, c, a, which differs from the order of their
    // names. They also serve as the seeds.
    for (const auto& [name, health] : {std::pair{"a.MONS", 30}, {"b.MONS", 10}, {"c.MONS", 20}}) {
        Bytes file = unitFile(static_cast<unsigned>(health));
        file[offsetOf("Health")] = static_cast<std::uint8_t>(health);
        folder.file(name, file);
    }
    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(folder.path()), false);
    const std::size_t health = *table.columnOf("Health");
    // An edit on one file, in a column that is not sorted by. The rest of the test follows it by
    // the file's name through every change of order.
    ASSERT_EQ(table.setCell(rowNamed(table, "b.MONS"), *table.columnOf("Ammo"), "99"), std::nullopt);

    table.sortBy(health);
    EXPECT_EQ(table.fileName(0), "b.MONS");
    EXPECT_EQ(table.fileName(1), "c.MONS");
    EXPECT_EQ(table.fileName(2), "a.MONS");
    // The opaque fields shown or hidden, the rows stay sorted by Health.
    for (const bool shown : {true, false}) {
        table.setOpaqueShown(shown);
        // Showing opaque fields can move Health to another column number, so the sort has to
        // follow the field and not the number. The loop ends with them hidden, which makes the
        // number looked up at the start right again for the calls below.
        EXPECT_EQ(table.sortColumn(), table.columnOf("Health")) << shown;
        EXPECT_EQ(table.fileName(0), "b.MONS") << shown;
    }
    EXPECT_TRUE(table.marked(0, *table.columnOf("Ammo")));
    EXPECT_EQ(table.cell(0, *table.columnOf("Ammo")), "99");
    table.sortBy(health, true);
    EXPECT_EQ(table.fileName(0), "a.MONS");
    EXPECT_EQ(table.fileName(2), "b.MONS");
    // The edit moved from row 0 to row 2 together with its file.
    EXPECT_TRUE(table.marked(2, *table.columnOf("Ammo")));
    // Equal values keep the order of the file names, either way.
    const std::size_t cost = *table.columnOf("Cost");
    // Equal values in every row leave the names as the only thing to order by.
    for (std::size_t row = 0; row < table.rowCount(); ++row) ASSERT_EQ(table.setCell(row, cost, "5"), std::nullopt);
    for (const bool descending : {false, true}) {
        // Sorting downwards is not a reversal of the rows: a.MONS stays first among equals in both
        // directions.
        table.sortBy(cost, descending);
        EXPECT_EQ(table.fileName(0), "a.MONS") << descending;
        EXPECT_EQ(table.fileName(2), "c.MONS") << descending;
    }
    table.sortBy(health, true);

    // Only a part of the name, and in other letter case than the file has.
    table.setFilter("B.mo");
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.fileName(0), "b.MONS");
    EXPECT_EQ(table.cell(0, *table.columnOf("Ammo")), "99");
    table.setFilter("99");  // a cell's text keeps its row too
    // At least one and not exactly one, since the random bytes of the other files may show a 99
    // too.
    ASSERT_GE(table.rowCount(), 1u);
    EXPECT_EQ(table.rowOf(1).has_value(), true);
    table.setFilter("");
    // Clearing the filter brings all rows back; the filter had hidden them and dropped nothing.
    EXPECT_EQ(table.rowCount(), 3u);
    // No sort column means the order of the names again, with b.MONS in the middle and its edit
    // still marked.
    table.sortBy(std::nullopt);
    EXPECT_EQ(table.fileName(1), "b.MONS");
    EXPECT_TRUE(table.marked(1, *table.columnOf("Ammo")));

    // A file read while the rows are sorted goes where the sort puts it.
    table.sortBy(health);
    Bytes late = unitFile(1);
    late[offsetOf("Health")] = 15;
    // Health 15 falls between the 10 of b.MONS and the 20 of c.MONS, so the new file becomes row
    // 1, which is what addRecord reports. It is handed the 576 bytes of the record without the
    // tail.
    EXPECT_EQ(table.addRecord("d.MONS", std::span(late).first(576)), std::optional<std::size_t>(1));
}

// The table window opens its files beneath its folder and takes only its kind's: a link that
// leads out is no row, a link to another kind's file is none either, and a file that becomes
// such a link after it was read is not written through, Import Table and Apply alike.
TEST(RecordTableTest, NoFileOutsideTheFolderOrOfAnotherKindIsReadOrWritten) {
    namespace fs = std::filesystem;
    TempFolder root;
    fs::create_directories(root.path() / "game");
    fs::create_directories(root.path() / "away");
    // All three files are long enough for a MONS record, so a refusal below cannot be put down to
    // their size.
    const std::string away = root.file("away/target.MONS", unitFile(41));
    const std::string group = root.file("game/GROUP.PRGR", unitFile(42));
    const std::string unit = root.file("game/UNIT.MONS", unitFile(43));
    std::error_code error;
    fs::create_symlink(testing::pathOf(away), root.path() / "game" / "OUT.MONS", error);
    // The second link is tried only if the first was made, so error keeps the first failure. It
    // points to a file inside the folder and tests the kind alone, while the first one leads out.
    if (!error) fs::create_symlink("GROUP.PRGR", root.path() / "game" / "GROUP.MONS", error);
    // Some systems allow links only to users with a special right; without links there is nothing
    // to test, so the test is skipped and not failed.
    if (error) GTEST_SKIP() << "the system does not let this test make links: " << error.message();

    RecordTable table(mons());
    testing::readFolder(table, testing::utf8Of(root.path() / "game"), false);
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.fileName(0), "UNIT.MONS");
    // Both links have the extension of the kind and are listed for it, so they are reported with a
    // reason and not passed over in silence.
    ASSERT_EQ(table.unread().size(), 2u);
    EXPECT_NE(table.unread()[0].second.find("GROUP.PRGR\", which is not named as a MONS file."), std::string::npos)
        << table.unread()[0].second;  // GROUP.MONS
    EXPECT_NE(table.unread()[1].second.find("it leads out of its folder"), std::string::npos)
        << table.unread()[1].second;  // OUT.MONS

    // A stranger's table that names the link: it is no row, so nothing is taken.
    exchange::ByteReader strangers(exchange::ByteReader::InMemory{"File,Health\nOUT.MONS,9\n"});
    // The link was refused on reading and has no row, and an import can only name files that have
    // one.
    EXPECT_FALSE(table.importTable(strangers, "the table"));

    // The row's file swapped for a link after it was read: Apply writes nothing there.
    exchange::ByteReader mine(exchange::ByteReader::InMemory{"File,Health\nUNIT.MONS,9\n"});
    // Leaves Health 9 pending for UNIT.MONS, which is still a plain file at this point.
    ASSERT_TRUE(table.importTable(mine, "the table"));
    // First a target outside the folder, then one inside it of another kind. The failed Apply
    // keeps the edit pending, so the second round has something to write again.
    for (const std::string& to : {away, group}) {
        SCOPED_TRACE(to);
        // Removing a link removes the link and not the file it points to, so in the second round
        // the file outside stays.
        fs::remove(testing::pathOf(unit));
        fs::create_symlink(testing::pathOf(to), testing::pathOf(unit));
        const Bytes before = contents(to);
        Answers answers;
        const RecordTable::Outcome outcome = table.apply(answers.asker());
        EXPECT_EQ(outcome.written, 0u);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_NE(outcome.failures[0].find("UNIT.MONS"), std::string::npos) << outcome.failures[0];
        EXPECT_EQ(contents(to), before);
        // The swapped file is refused outright and not offered as a file changed on disk, since an
        // answer of Write My Changes would have written through the link.
        EXPECT_TRUE(answers.asked.empty());
    }
}

// Four files with known Health, Cost and Walk, and a table over them.
class BlockTest : public ::testing::Test {
protected:
    // The values are chosen for the filters: a Cost above 100 picks a, c and d and leaves out b.
    // Health spans the cases of the arithmetic, with 240 near the top of a byte and 10 giving a
    // half when multiplied by 1.05. It is also the seed.
    BlockTest() {
        // name, Health, Cost, Walk
        for (const auto& [name, health, cost, walk] : {std::tuple{"a.MONS", 100, 150, 3}, {"b.MONS", 200, 50, 9},
                                                       {"c.MONS", 240, 101, 4}, {"d.MONS", 10, 120, 7}}) {
            Bytes bytes = unitFile(static_cast<unsigned>(health));
            bytes[offsetOf("Health")] = static_cast<std::uint8_t>(health);
            bytes[offsetOf("Cost")] = static_cast<std::uint8_t>(cost);
            bytes[offsetOf("Walk")] = static_cast<std::uint8_t>(walk);
            original_[name] = bytes;
            paths_[name] = folder_.file(name, bytes);
        }
        testing::readFolder(table_, testing::utf8Of(folder_.path()), false);
    }
    // Holds for the columns as they are shown now; none of these tests shows the opaque fields, so
    // a number once looked up stays right.
    std::size_t col(const char* name) const { return *table_.columnOf(name); }
    // A filter gives the files other row numbers, so the row is looked up by name at each use.
    std::size_t row(const char* name) const { return rowNamed(table_, name); }
    // No answers are prepared, so a question would be answered with Cancel and leave its file
    // unwritten, which the comparison of contents that follows would show.
    void applyAll() {
        Answers answers;
        const RecordTable::Outcome outcome = table_.apply(answers.asker());
        EXPECT_TRUE(outcome.failures.empty());
    }
    // Works on a copy of the original bytes, so the stored originals stay fit for later
    // comparisons.
    Bytes with(const char* name, std::initializer_list<std::pair<const char*, std::uint8_t>> values) {
        Bytes b = original_[name];
        for (const auto& [field, value] : values) b[offsetOf(field)] = value;
        return b;
    }
    void expectFilesAsTheyWere() {
        for (const auto& [name, bytes] : original_) EXPECT_EQ(contents(paths_[name]), bytes) << name;
    }

    TempFolder folder_;
    std::map<std::string, Bytes> original_;
    std::map<std::string, std::string> paths_;
    RecordTable table_{mons()};
};

TEST_F(BlockTest, ABlockWithAnyBadCellStoresNothingAndNamesEveryBadCell) {
    // One good cell and four that are bad in different ways: no number, a text too long, the
    // file's name, and a number beyond a byte.
    const std::vector<RecordTable::CellText> cells = {{row("a.MONS"), col("Health"), "1"},
                                                      {row("b.MONS"), col("Health"), "3x"},
                                                      {row("c.MONS"), col("Spelling"), "toolong"},
                                                      {row("d.MONS"), 0, "e.MONS"},
                                                      {row("d.MONS"), col("Walk"), "256"}};
    const RecordTable::Block refused = table_.setCells(cells);
    // The checking goes on after the first fault, and the faults come in the order of the cells.
    ASSERT_EQ(refused.faults.size(), 4u);
    EXPECT_EQ(refused.faults[0], "\"b.MONS\", Health: \"3x\" is not a whole number from 0 to 255.");
    EXPECT_NE(refused.faults[1].find("\"c.MONS\", Spelling: \"toolong\" has 7 characters"), std::string::npos);
    EXPECT_EQ(refused.faults[2], "\"d.MONS\", File: a file's name is not changed here.");
    EXPECT_EQ(refused.faults[3], "\"d.MONS\", Walk: \"256\" is not a whole number from 0 to 255.");
    EXPECT_EQ(table_.unappliedFiles(), 0u);
    // The good cell was the first in the block and is still not stored: the block is checked whole
    // before anything is taken.
    EXPECT_EQ(table_.cell(row("a.MONS"), col("Health")), "100");

    const RecordTable::Block stored =
        table_.setCells(std::vector<RecordTable::CellText>{{row("a.MONS"), col("Health"), "1"},
                                                           {row("a.MONS"), col("Walk"), "3"},  // as it was
                                                           {row("d.MONS"), col("Walk"), "8"}});
    ASSERT_TRUE(stored) << stored.faults.front();
    // Three cells were given and two are counted, because the Walk of a.MONS already was 3.
    EXPECT_EQ(stored.cellsChanged, 2u);
    EXPECT_EQ(stored.filesChanged, 2u);
    applyAll();
    EXPECT_EQ(contents(paths_["a.MONS"]), with("a.MONS", {{"Health", 1}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Walk", 8}}));
    EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);
}

TEST_F(BlockTest, AnExpressionOverAFilteredSelectionSetsEachCellFromItsOwnRow) {
    table_.setFilter("Cost > 100");
    // The text reads as an expression over fields, so it filters by value and is not looked for in
    // the cells.
    ASSERT_TRUE(table_.filterIsExpression());
    ASSERT_EQ(table_.rowCount(), 3u);  // a, c, d
    std::string why;
    // Here the expression itself rounds, so the results are whole: 110, 264 and 11.
    const std::optional<exchange::Expression> e = exchange::Expression::parse(mons(), "round(Health * 1.1)", why);
    ASSERT_TRUE(e) << why;
    // Pairs of row and column over the rows shown, so b.MONS, which the filter hides, is not among
    // them.
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t r = 0; r < table_.rowCount(); ++r) cells.emplace_back(r, col("Health"));

    // 10 * 1.05 is no whole number: refused, naming the row, unless rounded, halves away
    // from zero; 100 * 1.05 and 240 * 1.05 are within a billionth of one.
    const std::optional<exchange::Expression> five = exchange::Expression::parse(mons(), "Health * 1.05", why);
    ASSERT_TRUE(five) << why;
    // 100 and 240 give 105 and 252, and the tiny error of the floating-point product does not
    // count against them. 10 gives 10.5 and is the single fault.
    const RecordTable::Block notWhole = table_.computeCells(cells, *five, {});
    ASSERT_EQ(notWhole.faults.size(), 1u);
    EXPECT_EQ(notWhole.faults[0], "\"d.MONS\", Health: the expression gives 10.5, not a whole number.");
    // The same expression with rounding asked for: the results are 105, 252 and 11.
    const RecordTable::Block rounded = table_.computeCells(cells, *five, {.round = true});
    ASSERT_TRUE(rounded);
    std::vector<std::string> texts;
    for (const RecordTable::CellText& c : rounded.cells) texts.push_back(table_.fileName(c.row) + " " + c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a.MONS 105", "c.MONS 252", "d.MONS 11"}));

    // 240 * 1.1 is beyond a byte: refused, naming the row, unless clamped.
    const RecordTable::Block refused = table_.computeCells(cells, *e, {});
    ASSERT_EQ(refused.faults.size(), 1u);
    EXPECT_EQ(refused.faults[0], "\"c.MONS\", Health: the expression gives 264, beyond 0 to 255.");
    // Clamping brings the 264 down to 255 and leaves 110 and 11 alone.
    const RecordTable::Block clamped = table_.computeCells(cells, *e, {.clamp = true});
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped.cellsChanged, 3u);
    EXPECT_EQ(table_.unappliedFiles(), 0u) << "computing stores nothing";
    // Computing returns the cells and storing them is a second step. The row numbers in the block
    // are those of the current filter, so the filter must stay the same between the two.
    ASSERT_TRUE(table_.setCells(clamped.cells));
    applyAll();
    EXPECT_EQ(contents(paths_["a.MONS"]), with("a.MONS", {{"Health", 110}}));
    EXPECT_EQ(contents(paths_["c.MONS"]), with("c.MONS", {{"Health", 255}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Health", 11}}));
    // The row hidden by the filter has not been touched.
    EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);

    // A text cell takes no expression's value.
    const std::pair<std::size_t, std::size_t> text{0, col("Spelling")};
    // Clamping is switched on to show that it does not help: the fault lies in the kind of the
    // cell, not in the size of the number.
    const RecordTable::Block onText = table_.computeCells(std::span(&text, 1), *e, {.clamp = true});
    ASSERT_EQ(onText.faults.size(), 1u);
    EXPECT_NE(onText.faults[0].find("Spelling: not a number cell"), std::string::npos) << onText.faults[0];
}

TEST_F(BlockTest, TheFilterTellsAnExpressionFromATextToLookFor) {
    struct Case {
        const char* text;
        bool expression;
        std::vector<std::string> rows;
    };
    // An expression keeps a row when its value is not zero. "=Walk - 3" gives 0, 6, 1 and 4 for
    // the four files, so a.MONS is left out. Comparisons joined by "and" and "or" work the same
    // way.
    const std::vector<Case> cases = {
        {"Cost > 100 and Walk < 5", true, {"a.MONS", "c.MONS"}},
        {"Walk == 9 or Health < 50", true, {"b.MONS", "d.MONS"}},
        {"=Walk - 3", true, {"b.MONS", "c.MONS", "d.MONS"}},  // "=" makes any expression one
        {"b.MONS", false, {"b.MONS"}},
        {"a<b", false, {}},  // names no field: a text, in no row
        {"Grand or", false, {}},
    };
    for (const Case& c : cases) {
        table_.setFilter(c.text);
        EXPECT_EQ(table_.filterIsExpression(), c.expression) << c.text;
        // A text that is not an expression is no problem to report unless it starts with "=", as
        // the last case of this test does.
        EXPECT_EQ(table_.filterProblem(), "") << c.text;
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < table_.rowCount(); ++r) rows.push_back(table_.fileName(r));
        EXPECT_EQ(rows, c.rows) << c.text;
    }
    // A text keeps exactly the rows whose name or shown cell holds it, letter case aside.
    for (const std::string needle : {"1", "15", "0", "a", "Q", "zz", "b.mons"}) {
        // Rows and cells can be read only while they are shown, so the filter is cleared before
        // the expected rows are worked out.
        table_.setFilter("");
        std::vector<std::string> expected;
        const auto lowered = [](std::string t) {
            // tolower is defined for the values of an unsigned char, and the cells hold random
            // bytes above 127, hence the cast.
            for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return t;
        };
        for (std::size_t r = 0; r < table_.rowCount(); ++r) {
            bool holds = false;
            // The expected rows are found the slow way, by searching every shown cell of every
            // row, the file's name in column 0 included.
            for (std::size_t c = 0; c < table_.columnCount(); ++c)
                holds = holds || lowered(table_.cell(r, c)).find(lowered(needle)) != std::string::npos;
            if (holds) expected.push_back(table_.fileName(r));
        }
        table_.setFilter(needle);
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < table_.rowCount(); ++r) rows.push_back(table_.fileName(r));
        EXPECT_EQ(rows, expected) << needle;
    }
    // A value stored under the filter is filtered by the next change of it.
    table_.setFilter("Walk == 9");
    // With Walk at 9 asked for, row 0 is b.MONS. Its new value no longer fits the filter.
    ASSERT_EQ(table_.setCell(0, col("Walk"), "1"), std::nullopt);
    // The new filter has to see the value just typed and not the 9 that the file still holds.
    table_.setFilter("Walk == 1");
    ASSERT_EQ(table_.rowCount(), 1u);
    EXPECT_EQ(table_.fileName(0), "b.MONS");
    // An "=" text that is no expression keeps every row and says why.
    table_.setFilter("=Cost >");
    EXPECT_FALSE(table_.filterIsExpression());
    EXPECT_NE(table_.filterProblem().find("is not an expression"), std::string::npos) << table_.filterProblem();
    EXPECT_EQ(table_.rowCount(), 4u);
}

TEST_F(BlockTest, ABlockPastedFromASpreadsheetStoresEachCellAndOneBeyondTheTableIsRefused) {
    // Three rows of four cells as a spreadsheet copies them: tabs, CR LF, a quoted cell.
    const std::string block = "1\t2\t3\t\"Ab\"\"c\"\r\n4\t5\t6\tXyz\r\n7\t8\t9\tQ\r\n";
    const std::size_t health = col("Health");
    // The block is laid out for these four neighbouring columns. If the kind's fields were ordered
    // differently, the assertions stop the test before the paste.
    ASSERT_EQ(col("Hit"), health + 1);  // the four columns from Health on
    ASSERT_EQ(col("Death"), health + 2);
    ASSERT_EQ(col("Spelling"), health + 3);
    // Hit and Death are texts, which take the digits as texts.
    const RecordTable::Block pasted = table_.pasteCells(row("b.MONS"), health, block);
    ASSERT_TRUE(pasted) << pasted.faults.front();
    EXPECT_EQ(table_.cell(row("b.MONS"), health), "1");
    // The quotes around the cell are gone and the doubled one inside has become one, which leaves
    // the four characters that the field holds.
    EXPECT_EQ(table_.cellUtf8(row("b.MONS"), col("Spelling")), "Ab\"c");
    EXPECT_EQ(table_.cell(row("d.MONS"), health), "7");
    // The single Q is filled with spaces to the width of the field, as a typed text is.
    EXPECT_EQ(table_.cellUtf8(row("d.MONS"), col("Spelling")).substr(0, 2), "Q ");
    EXPECT_EQ(pasted.filesChanged, 3u);

    // From the last row down, three rows do not fit: nothing is stored.
    const RecordTable::Block beyond = table_.pasteCells(row("d.MONS"), health, "9\n9\n9\n");
    ASSERT_EQ(beyond.faults.size(), 1u);
    EXPECT_EQ(beyond.faults[0], "The block of 3 rows and 1 column reaches beyond the table from row 4, Health.");
    EXPECT_EQ(table_.cell(row("d.MONS"), health), "7");

    // The table's own copy pastes back to the same cells.
    const std::vector<std::size_t> rows = {row("a.MONS"), row("b.MONS")};
    // Column 0 is the file's name, which can be copied out although it cannot be changed.
    const std::vector<std::size_t> columns = {0, health, col("Spelling")};
    const std::string copied = table_.copyCells(rows, columns);
    EXPECT_TRUE(copied.starts_with("a.MONS\t100\t")) << copied;
    // Tabs stand between the cells, and a text with a quote in it is quoted again with the quote
    // doubled, the form that the paste above was given.
    EXPECT_NE(copied.find("b.MONS\t1\t\"Ab\"\"c"), std::string::npos) << copied;
    // The same four columns without the name, because a paste over names would be refused.
    const std::vector<std::size_t> four = {health, health + 1, health + 2, health + 3};
    // Rows a and b go over c and d. a.MONS was not part of the first paste, so its Health is still
    // 100, and that is what c.MONS receives.
    const RecordTable::Block again = table_.pasteCells(row("c.MONS"), health, table_.copyCells(rows, four));
    ASSERT_TRUE(again) << again.faults.front();
    EXPECT_EQ(table_.cell(row("c.MONS"), health), "100");
    EXPECT_EQ(table_.cellUtf8(row("d.MONS"), col("Spelling")), table_.cellUtf8(row("b.MONS"), col("Spelling")));
}

TEST_F(BlockTest, FillDownAndRightCopyTheFirstCellOverTheRowsShown) {
    table_.setFilter("Cost > 100");  // a, c, d
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < table_.rowCount(); ++r) rows.push_back(r);
    // The name's column is among those selected, as it is when whole rows are marked. The fill
    // passes it over and does not fail on it.
    const std::vector<std::size_t> columns = {0, col("Health"), col("Walk")};
    // The first row shown is a.MONS, and its Health of 100 and Walk of 3 go to the rows below it.
    ASSERT_TRUE(table_.fillDown(rows, columns));
    applyAll();
    EXPECT_EQ(contents(paths_["c.MONS"]), with("c.MONS", {{"Health", 100}, {"Walk", 3}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Health", 100}, {"Walk", 3}}));
    EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]) << "hidden by the filter";

    // b.MONS has a row again only once the filter is gone.
    table_.setFilter("");
    const std::vector<std::size_t> one = {row("b.MONS")};
    ASSERT_TRUE(table_.fillRight(one, columns));
    // With the name passed over, Health is the first cell that counts, so its 200 goes into Walk.
    EXPECT_EQ(table_.cell(row("b.MONS"), col("Walk")), "200");
    // A number into a text is fine, a text into a number is not: all or nothing.
    const std::vector<std::size_t> mixed = {col("Spelling"), col("Walk")};
    // The source is now Spelling, whose random characters are no number that Walk could take.
    const RecordTable::Block refused = table_.fillRight(one, mixed);
    ASSERT_EQ(refused.faults.size(), 1u);
    // Walk still holds the 200 from the fill before.
    EXPECT_EQ(table_.cell(row("b.MONS"), col("Walk")), "200");
}

}  // namespace
}  // namespace tavo
