// set, import and the batch commands beside other programs and failing disks, run through the
// test build of the program: a file changed between the read pass and the write pass is refused with exit
// status 3 and left exactly as the other program made it, and import --create leaves no file
// behind that it could not finish.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace tavo::testing
