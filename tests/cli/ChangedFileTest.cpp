// set, import and the batch commands beside other programs and failing disks, run through the
// test build of the program: a file changed between the read pass and the write pass is refused with exit
// status 3 and left exactly as the other program made it, and import --create leaves no file
// behind that it could not finish.
#include <gtest/gtest.h>

#include <filesystem>

#include "record/Notation.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

Bytes flippedFirstByte(Bytes bytes) {
    bytes[0] ^= 0xff;
    return bytes;
}

class CliChangedFileTest : public ::testing::Test {
protected:
    // A PROJ file with bytes behind its record and a JSON document for another record.
    void SetUp() override {
        original_ = randomBytes(300, 7);
        unit_ = dir_.file("unit.proj", original_);
        const ToolResult exported = runTool({"export", "proj", dir_.file("other.proj", randomBytes(256, 8))});
        ASSERT_EQ(exported.status, 0) << exported.err;
        document_ = dir_.file("record.json", bytesOf(exported.out));
    }

    TempFolder dir_;
    Bytes original_;
    std::string unit_;
    std::string document_;
};

TEST_F(CliChangedFileTest, AFileChangedBetweenThePassesIsRefusedAndLeftAsTheOtherProgramMadeIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // The batch commands, each with a document that changes the file's Radius.
    const std::string radius = std::to_string(original_[188] ^ 1);
    const std::string table = dir_.file("t.csv", bytesOf("File,Radius\n" + unit_ + "," + radius + "\n"));
    const std::string patch =
        dir_.file("p.json", bytesOf(R"({"kind": "proj", "changes": {"Radius": {"from": )" +
                                    std::to_string(original_[188]) + R"(, "to": )" + radius + "}}}"));
    const std::string other = (dir_.path() / "other.proj").string();
    const std::string shown = runTool({"show", "--all", "--json", "proj", other}).out;
    const std::string lines = dir_.file("s.jsonl", bytesOf(withFileNamed(shown, other, unit_)));
    const std::vector<Case> cases = {
        {"set", {"set", "proj", "Sprite=ABCD", "--", unit_}},
        {"import", {"import", "proj", document_, unit_}},
        {"import --create over an existing file", {"import", "--create", "proj", document_, unit_}},
        {"apply-table", {"apply-table", "proj", table}},
        {"patch", {"patch", "proj", patch, unit_}},
        {"import --lines", {"import", "proj", "--lines", lines}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(unit_, original_);

        const ToolResult changed = runFaultyTool("changed", c.args);
        EXPECT_EQ(changed.status, 3) << changed.err;
        const std::string refused = "\"" + unit_ + "\" has changed since it was read; nothing was written to it.";
        EXPECT_NE(changed.err.find(refused), std::string::npos) << changed.err;
        EXPECT_EQ(contents(unit_), flippedFirstByte(original_)) << "only the other program's change is there";

        // The same command on a file that nobody touches writes it.
        writeFile(unit_, original_);
        const ToolResult untouched = runFaultyTool("none", c.args);
        EXPECT_EQ(untouched.status, 0) << untouched.err;
        EXPECT_NE(contents(unit_), original_);
        EXPECT_EQ(contents(unit_).size(), original_.size());
    }
}

// The write pass writes only the file that the read pass read: another file under the same
// name is refused as changed even when it holds the same bytes, and a link put in the file's
// place writes nothing where it leads, whichever way the command was given the name.
TEST_F(CliChangedFileTest, AFileThatIsNowAnotherIsRefusedAndNothingOfItIsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "the faults make links, which Windows keeps for administrators";
#else
    const std::string away = dir_.file("away.proj", randomBytes(300, 9));
    const Bytes awayBefore = contents(away);
    const std::string radius = std::to_string(original_[188] ^ 1);
    const std::string table = dir_.file("t.csv", bytesOf("File,Radius\n" + unit_ + "," + radius + "\n"));
    const std::string other = (dir_.path() / "other.proj").string();
    const std::string shown = runTool({"show", "--all", "--json", "proj", other}).out;
    const std::string lines = dir_.file("s.jsonl", bytesOf(withFileNamed(shown, other, unit_)));
    // An absolute FILE argument is taken where it points, the link too, and the file it finds
    // is not the one read; a document's name is opened beneath the current folder, and the
    // link leads out of it.
    const std::string changed = "\"" + unit_ + "\" has changed since it was read; nothing was written to it.";
    const std::string leadsOut = "Cannot write \"" + unit_ + "\": it leads out of the current folder through a link";
    struct Command {
        const char* name;
        std::vector<std::string> args;
        std::string linkedOut;  // the message of the link put in the file's place
    };
    const std::vector<Command> commands = {
        {"set", {"set", "proj", "Sprite=ABCD", "--", unit_}, changed},
        {"import", {"import", "proj", document_, unit_}, changed},
        {"apply-table", {"apply-table", "proj", table}, leadsOut},
        {"import --lines", {"import", "proj", "--lines", lines}, leadsOut},
    };
    for (const auto& [name, args, linkedOut] : commands) {
        SCOPED_TRACE(name);
        writeFile(unit_, original_);
        const ToolResult replaced = runFaultyTool("replaced", args);
        EXPECT_EQ(replaced.status, 3) << replaced.err;
        EXPECT_NE(replaced.err.find(changed), std::string::npos) << replaced.err;
        EXPECT_EQ(contents(unit_), original_) << "the other file is left as it came";

        fs::remove(unit_);
        writeFile(unit_, original_);
        const ToolResult linked = runFaultyTool("linked-out:" + away, args);
        EXPECT_EQ(linked.status, 3) << linked.err;
        EXPECT_NE(linked.err.find(linkedOut), std::string::npos) << linked.err;
        EXPECT_EQ(contents(away), awayBefore) << "nothing is written where the link leads";
        fs::remove(unit_);
    }
#endif
}

TEST_F(CliChangedFileTest, AWriteWithoutProgressFailsAndLeavesNothingHalfWritten) {
    const ToolResult set = runFaultyTool("no-progress", {"set", "proj", "Sprite=ABCD", "--", unit_});
    EXPECT_EQ(set.status, 3);
    EXPECT_NE(set.err.find("Cannot write \"" + unit_ + "\""), std::string::npos) << set.err;
    EXPECT_EQ(contents(unit_), original_);

    const std::string created = (dir_.path() / "new.proj").string();
    const ToolResult import =
        runFaultyTool("no-progress", {"import", "--create", "proj", document_, created});
    EXPECT_EQ(import.status, 3);
    EXPECT_NE(import.err.find("Cannot create \"" + created + "\""), std::string::npos) << import.err;
    EXPECT_FALSE(fs::exists(created)) << "a file that could not be finished is removed";

    const ToolResult made = runFaultyTool("none", {"import", "--create", "proj", document_, created});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(contents(created).size(), 256u);
}

TEST_F(CliChangedFileTest, ABatchThatStopsAtItsSecondFileSaysWhatBecameOfTheOthers) {
    const std::string second = dir_.file("second.proj", randomBytes(256, 9));
    const std::string third = dir_.file("third.proj", randomBytes(256, 10));
    const Bytes secondBefore = contents(second);
    struct Case {
        const char* fault;
        const char* trailer;  // the last line of the messages
        bool secondChanged;   // the second file holds the new record or the other program's change
    };
    const Case cases[] = {
        {"second-changed", "tavo-record: The 1 file before it was written; it and the files after it were not.\n",
         true},
        {"second-flush-fails", "tavo-record: The 1 file before it was written; the files after it were not.\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        writeFile(unit_, original_);
        writeFile(second, secondBefore);
        const Bytes thirdBefore = contents(third);
        const ToolResult set = runFaultyTool(c.fault, {"set", "proj", "Sprite=ABCD", "--", unit_, second, third});
        EXPECT_EQ(set.status, 3) << set.err;
        EXPECT_TRUE(set.err.ends_with(c.trailer)) << set.err;
        const Bytes unit = contents(unit_);
        EXPECT_EQ(std::string(unit.begin() + 68, unit.begin() + 72), "ABCD") << "the first file is written";
        EXPECT_EQ(contents(second) != secondBefore, c.secondChanged);
        EXPECT_EQ(contents(third), thirdBefore) << "no file after the failed one is written";
    }
}

TEST_F(CliChangedFileTest, AFileThatCannotBeWrittenEndsTheBatchBeforeAnyIsWritten) {
    const std::string second = dir_.file("ro.proj", randomBytes(256, 11));
    const std::string third = dir_.file("third.proj", randomBytes(256, 12));
    const std::string table = dir_.file("t.csv", bytesOf("File,Radius\n" + unit_ + ",1\n" + second + ",1\n"));
    const std::vector<std::vector<std::string>> commands = {
        {"set", "proj", "Radius=1", "--", unit_, second, third},
        {"set", "--dry-run", "proj", "Radius=1", "--", unit_, second, third},
        {"apply-table", "proj", table},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[1]);
        const Bytes before[] = {contents(unit_), contents(second), contents(third)};
        const ToolResult r = runFaultyTool("read-only:ro.proj", args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find("Cannot write " + inQuotes(second) + ": Permission denied."), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "a dry run lists no change of a batch that cannot be written";
        EXPECT_EQ(contents(unit_), before[0]);
        EXPECT_EQ(contents(second), before[1]);
        EXPECT_EQ(contents(third), before[2]);
    }
}

}  // namespace
}  // namespace tavo::testing
