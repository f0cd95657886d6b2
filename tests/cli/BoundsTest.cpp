// Tables and streams of any size: tavo-record reads them a row or a line at a time, so that
// its memory stays near one row whatever the size of the text; it refuses a row or a line
// beyond its bound by its number, gives at most a hundred messages for any number of faults,
// and reads a table that xargs split into parts, each under a header row of its own, as one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Csv.h"
#include "cli/FileAccess.h"
#include "cli/Report.h"
#include "tests/cli/ToolRun.h"
#include "tests/support/FaultyFileOps.h"

namespace tavo::testing {
namespace {

using exchange::ByteReader;
using exchange::CsvLimits;
using exchange::CsvReader;
using exchange::CsvRow;

// How much more memory than for a text of one row or line the program may hold for the
// 100 MB texts read here: far more than a row, a line and the files of a batch take, far less
// than the text. Measured from that run, the memory that a build adds to any run is left out:
// Wine's, AddressSanitizer's shadow memory, and on Linux this test's own memory when it
// starts the program, which the program's count takes in.
constexpr long kGrowthBoundKiB = 48 * 1024;
constexpr std::size_t kLargeText = std::size_t{100} << 20;

// A file of `head` and then `piece` again and again, written a large block at a time, to
// `size` bytes or a little more.
std::string largeFile(const TempFolder& dir, const std::string& name, const std::string& head,
                      const std::string& piece, std::size_t size) {
    std::string block;
    while (block.size() < (std::size_t{1} << 20)) block += piece;
    std::ofstream out(dir.path() / name, std::ios::binary);
    out << head;
    for (std::size_t written = head.size(); written < size; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return dir.pathTo(name);
}

// What reading a whole text came to: the rows with their numbers, or the refusal.
struct CsvResult {
    std::vector<CsvRow> rows;
    std::string why;
};

CsvResult readCsv(std::string_view text, std::size_t piece, CsvLimits limits) {
    ByteReader source(ByteReader::InMemory{text, piece});
    CsvReader reader(source, limits);
    CsvResult result;
    for (CsvRow row; reader.next(row, result.why);) result.rows.push_back(row);
    return result;
}

// A pipe gives a text in pieces of any size: a row that spans them, a quote, a CR or a
// byte-order mark cut in two reads as it does when the text comes at once.
TEST(CliBoundsTest, TheCsvReaderReadsATextInPiecesAsAtOnce) {
    const std::string quoted(38, 'y');
    const std::string texts[] = {
        "File,Health\r\na.MONS,12\r\n",
        "\xEF\xBB\xBF" "File\na\n",
        "\"say \"\"hi\"\"\"\n\"a,b\",\"c\r\nd\"\r\n\"\"\"\"\n",
        "File\r\na\r",
        "\"a\"\r",
        "h\n\n,\n\"\"\nx\n\n\n",
        "a,",
        "a\nb\"c\n",
        "\"a\"b\n",
        "\"a\"\rb",
        "a\n\"open\n",
        "1\n2\n3\n4\n",
        "a,b,c,d\n",
        std::string(39, 'x') + "\n",
        std::string(40, 'x') + "\n",
        "\"" + quoted + "\"\n",
    };
    const CsvLimits limits{.rows = 3, .cells = 3, .rowBytes = 40};
    for (const std::string& text : texts) {
        const CsvResult whole = readCsv(text, 0, limits);
        for (const std::size_t piece : {1u, 2u, 3u, 7u}) {
            SCOPED_TRACE(::testing::PrintToString(text) + " in pieces of " + std::to_string(piece));
            const CsvResult pieces = readCsv(text, piece, limits);
            EXPECT_EQ(pieces.why, whole.why);
            ASSERT_EQ(pieces.rows.size(), whole.rows.size());
            for (std::size_t r = 0; r < whole.rows.size(); ++r) {
                EXPECT_EQ(pieces.rows[r].number, whole.rows[r].number);
                EXPECT_EQ(pieces.rows[r].cells, whole.rows[r].cells);
            }
        }
    }
}

TEST(CliBoundsTest, TheCsvReaderRefusesARowBeyondItsBytesByItsNumber) {
    struct Case {
        std::string text;
        std::size_t rowBytes;
        std::size_t rows;  // read before the refusal, or in all
        std::string why;
    };
    const std::string beyond = " bytes, far more than any row of a table of this kind.";
    const Case cases[] = {
        {"ab,cd\r\n", 7, 1, ""},
        {"ab,cd\r\n", 6, 0, "row 1 is longer than 6" + beyond},
        {"\"abcd\"\n", 7, 1, ""},
        {"\"abcd\"\n", 6, 0, "row 1 is longer than 6" + beyond},
        {"a\n\nbbbb\n", 4, 1, "row 3 is longer than 4" + beyond},
        {"a\n" + std::string(100000, 'x'), 1000, 1, "row 2 is longer than 1000" + beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        for (const std::size_t piece : {0u, 1u, 3u}) {
            const CsvResult result = readCsv(c.text, piece, {.rows = 10, .cells = 3, .rowBytes = c.rowBytes});
            EXPECT_EQ(result.rows.size(), c.rows);
            EXPECT_EQ(result.why, c.why);
        }
    }
}

TEST(CliBoundsTest, TheByteReaderGivesLinesWithinTheirBound) {
    using Line = ByteReader::Line;
    struct Case {
        std::string text;
        char end;
        std::size_t limit;
        std::vector<std::string> lines;
        Line last;  // what comes after them
    };
    const Case cases[] = {
        {"a\nbc\r\n\nlast", '\n', 10, {"a", "bc\r", "", "last"}, Line::End},
        {"a\nb\n", '\n', 10, {"a", "b"}, Line::End},
        {"", '\n', 10, {}, Line::End},
        {std::string("a b\0\0c\nd\0", 9), '\0', 10, {"a b", "", "c\nd"}, Line::End},
        {"abcdef\nabcdefg\n", '\n', 6, {"abcdef"}, Line::TooLong},
        {"abcdefg", '\n', 6, {}, Line::TooLong},
    };
    // Each line into a string, and in place where it lies whole in the bytes at hand (or
    // gathered into room of the caller's): the same lines either way.
    for (const Case& c : cases) {
        for (const std::size_t piece : {0u, 1u, 2u, 5u}) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::PrintToString(c.text) + " in pieces of " + std::to_string(piece) +
                             (inPlace ? ", in place" : ""));
                ByteReader source(ByteReader::InMemory{c.text, piece});
                std::vector<std::string> lines;
                std::string line, room;
                std::string_view view;
                Line read = Line::Read;
                while ((read = inPlace ? source.line(view, room, c.limit, c.end) : source.line(line, c.limit, c.end)) ==
                       Line::Read)
                    lines.emplace_back(inPlace ? view : std::string_view(line));
                EXPECT_EQ(lines, c.lines);
                EXPECT_EQ(read, c.last);
            }
        }
    }
}

// A table, a stream, a list of names or a document is opened and read through the command's
// file operations, so that a fault of the source reaches its reader: the reading stops there,
// and the message names the source and gives the reason.
TEST(CliBoundsTest, AFaultOfTheSourceReachesItsReader) {
    const TempFolder dir;
    std::string text;
    while (text.size() < 3 * ByteReader::kBufferSize) text += "File,Level\nunit.MONS,7\n";
    const std::string path = dir.file("table.csv", Bytes(text.begin(), text.end()));
    struct Case {
        const char* name;
        std::string source;
        std::function<void(FaultyFileOps&)> inject;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"the open fails", path, [](FaultyFileOps& ops) { ops.openFailure = "Permission denied"; },
         "Permission denied"},
        {"standard input cannot be had", "-", [](FaultyFileOps& ops) { ops.openFailure = "Bad file descriptor"; },
         "Bad file descriptor"},
        {"the status fails", path, [](FaultyFileOps& ops) { ops.statusFailure = "Input/output error"; },
         "Input/output error"},
        {"a read fails after the first buffer", path,
         [](FaultyFileOps& ops) {
             ops.reads = {ReadStep::upTo(ByteReader::kBufferSize), ReadStep::fails("Stale file handle")};
         },
         "Stale file handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = "Cannot read " + cli::documentName(c.source) + ": " + c.reason + ".";
        FaultyFileOps ops;
        c.inject(ops);
        ByteReader source(c.source, ops);
        std::string line;
        std::size_t lines = 0;
        while (source.line(line, 100) == ByteReader::Line::Read) ++lines;
        EXPECT_EQ(source.failure(), said);
        EXPECT_LT(lines, 2 * ByteReader::kBufferSize / 20) << "the reading stopped at the fault";

        FaultyFileOps again;
        c.inject(again);
        std::string document = "as it was";
        const cli::DocumentRead read = cli::readDocument(again, c.source, text.size(), document);
        EXPECT_EQ(read.outcome, cli::DocumentRead::Failed);
        EXPECT_EQ(read.message, said);
        EXPECT_EQ(document, "as it was");
    }
}

// A bad header is refused before any row is read, and rows that are all bad are each read
// and forgotten, whether the table comes by its name or on standard input.
TEST(CliBoundsTest, ALargeTableIsReadInTheMemoryOfARow) {
    TempFolder dir;
    const std::string cell(10000, 'x');
    const std::string row = "\"" + cell + "\",y\r\n";  // two cells under a header of three
    struct Case {
        const char* what;
        std::string header;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a bad header", "File,Helth,Name\r\n", {"row 1, column 2: ", "\"Helth\""}},
        {"rows that are all bad", "File,Health,Name\r\n",
         {"row 2: it has 2 cells; the header row has 3.", "row 101: ", "more, not shown."}},
    };
    const std::string oneRow = dir.file("small.csv", bytesOf(cases[0].header + row));
    const long small = runTool({"apply-table", "mons", oneRow}).peakKiB;
    for (const Case& c : cases) {
        const std::string table = largeFile(dir, "large.csv", c.header, row, kLargeText);
        for (const bool onInput : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (onInput ? " on standard input" : " by its name"));
            const ToolResult r = onInput ? runTool({"apply-table", "mons", "-"}, "", table)
                                         : runTool({"apply-table", "mons", table});
            EXPECT_EQ(r.status, 2);
            for (const std::string& part : c.said) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("row 102: "), std::string::npos) << r.err;
            EXPECT_TRUE(r.err.ends_with("tavo-record: Nothing was written.\n")) << r.err;
            EXPECT_LT(r.peakKiB, small + kGrowthBoundKiB);
        }
    }
}

// 25 million bad lines: the first hundred are shown, the rest counted, and the stream ends
// at its millionth line.
TEST(CliBoundsTest, AGarbageStreamGetsAHundredMessagesAndACount) {
    TempFolder dir;
    const std::string stream = largeFile(dir, "garbage.jsonl", "", "x\n", kLargeText / 2);
    const ToolResult r = runTool({"import", "mons", "--lines", stream});
    EXPECT_EQ(r.status, 2);
    // The faults shown, how many more there were, why the stream ended, and that nothing was written.
    EXPECT_LE(linesOf(r.err).size(), cli::Faults::kShown + 3);
    EXPECT_NE(r.err.find(", line 100: "), std::string::npos);
    EXPECT_EQ(r.err.find(", line 101: "), std::string::npos);
    EXPECT_NE(r.err.find("... and 999900 more, not shown.\n"), std::string::npos);
    EXPECT_NE(r.err.find(": it has more than 1000000 lines.\n"), std::string::npos);
    EXPECT_TRUE(r.err.ends_with("tavo-record: Nothing was written.\n"));
#ifndef __SANITIZE_ADDRESS__  // whose quarantine keeps hundreds of MiB that the million faults freed
    const std::string oneLine = dir.file("small.jsonl", bytesOf("x\n"));
    EXPECT_LT(r.peakKiB, runTool({"import", "mons", "--lines", oneLine}).peakKiB + kGrowthBoundKiB);
#endif
}

class CliBoundsFilesTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const {
        return agedFile(dir_.file(name, content));
    }

    TempFolder dir_;
    // The program runs in the folder of the files, so that the rows name them as table does.
    const RunIn here_{dir_.path().string()};
};

// A line of a stream at its bound is read; one byte more is refused by its number.
TEST_F(CliBoundsFilesTest, AStreamLineBeyondItsBoundIsRefusedByItsNumber) {
    const Bytes record = randomBytes(576, 70);
    file("a.mons", record);
    const ToolResult shown = runTool({"show", "--all", "--json", "mons", "a.mons"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::string line = shown.out.substr(0, shown.out.size() - 1);  // without its line end
    const std::size_t bound = std::size_t{64} << 10;
    const std::string target = file("b.mons", randomBytes(576, 71));
    const std::string atBound = withFileNamed(line, "a.mons", "b.mons");
    const std::string padded = atBound + std::string(bound - atBound.size(), ' ');

    const std::string longer = dir_.file("long.jsonl", bytesOf(shown.out + padded + " \n"));
    const ToolResult beyond = runTool({"import", "mons", "--lines", longer});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.err.find("long.jsonl\", line 2: it is longer than 65536 bytes"), std::string::npos)
        << beyond.err;
    EXPECT_NE(contents(target), record);

    const std::string full = dir_.file("at.jsonl", bytesOf(padded + "\n"));
    const ToolResult at = runTool({"import", "mons", "--lines", full});
    EXPECT_EQ(at.status, 0) << at.err;
    EXPECT_EQ(contents(target), record);
}

TEST_F(CliBoundsFilesTest, ATableRowBeyondItsBoundIsRefusedByItsNumber) {
    const Snapshot before = snapshot(file("a.mons", randomBytes(576, 72)));
    const std::string cell(std::size_t{1} << 20, 'a');
    const std::string table = "File,Health\r\na.mons,1\r\n\"" + cell + "\",2\r\n";
    const ToolResult r = runTool({"apply-table", "mons", dir_.file("t.csv", bytesOf(table))});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("t.csv\": row 3 is longer than 1048576 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir_.pathTo("a.mons")), before);
}

// xargs runs table once for each part of a long list of files: each part comes with its
// own header row, and apply-table takes the parts together as one table.
TEST_F(CliBoundsFilesTest, ATableSplitByXargsIsReadAsOne) {
    std::vector<std::string> names;
    std::vector<Bytes> records;
    for (unsigned i = 0; i < 6; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("u" + number + ".mons");
        records.push_back(randomBytes(576, 80 + i));
        file(names.back(), records.back());
    }
    std::string table;
    for (std::size_t part = 0; part < 3; ++part) {
        const ToolResult r = runTool({"table", "mons", names[2 * part], names[2 * part + 1]});
        ASSERT_EQ(r.status, 0) << r.err;
        table += r.out;
    }
    // Every file changed since: the table, applied, puts back what each part held.
    const std::vector<std::string> all = {"set", "mons", "Health=7", "Name=ZZZZ", "--"};
    std::vector<std::string> args = all;
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(runTool(args).status, 0);
    const std::string tablePath = dir_.file("parts.csv", bytesOf(table));
    const ToolResult applied = runTool({"apply-table", "mons", tablePath});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err, "");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(contents(dir_.pathTo(names[i])), records[i]) << names[i];

    // A fault in a later part is named by its row in the whole table: the header rows count.
    const std::size_t sixth = table.find(names[5] + ",");
    ASSERT_NE(sixth, std::string::npos);
    const std::string bad = table.substr(0, sixth) + names[5] + ",1\r\n";
    const ToolResult refused = runTool({"apply-table", "mons", dir_.file("bad.csv", bytesOf(bad))});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("bad.csv\", row 9: it has 2 cells"), std::string::npos) << refused.err;
    EXPECT_EQ(linesOf(refused.err).size(), 2u) << refused.err;
}

}  // namespace
}  // namespace tavo::testing
