// set with values computed from each file's own fields, and --where, run as a user runs
// them: the bytes written, the files left alone, and refusals that write nothing.
#include <gtest/gtest.h>

#include "record/RecordKinds.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

// Finds a MONS field's byte offset through the tool's own tables. Both lookups are dereferenced
// unchecked, so `field` must be a name MONS has.
std::size_t offsetOf(const char* field) { return findField(*findKind("mons"), field)->ref.offset(); }

class SetExpressionTest : public ::testing::Test {
protected:
    // Writes three files whose Health, Cost and Walk sit on chosen sides of the conditions the
    // tests use: a.MONS and c.MONS meet "Cost > 100 and Walk < 5", c.MONS just barely with 101 and
    // 4, and b.MONS fails both halves.
    SetExpressionTest() {
        // name, Health, Cost, Walk
        for (const auto& [name, health, cost, walk] :
             {std::tuple{"a.MONS", 100, 150, 3}, {"b.MONS", 200, 50, 9}, {"c.MONS", 240, 101, 4}}) {
            // Health doubles as the random seed, so the three files differ in their other bytes
            // too.
            Bytes bytes = randomBytes(600, static_cast<unsigned>(health));
            bytes[offsetOf("Health")] = static_cast<std::uint8_t>(health);
            bytes[offsetOf("Cost")] = static_cast<std::uint8_t>(cost);
            bytes[offsetOf("Walk")] = static_cast<std::uint8_t>(walk);
            original_[name] = bytes;
            paths_.push_back(folder_.file(name, bytes));
        }
    }
    // Runs set over all three files in the order a, b, c. Options such as --where have to be in
    // `args`, since whatever follows "--" is a file.
    ToolResult set(std::vector<std::string> args) {
        args.insert(args.begin(), {"set", "mons"});
        args.push_back("--");
        args.insert(args.end(), paths_.begin(), paths_.end());
        return runTool(args);
    }
    Bytes now(const char* name) { return contents(folder_.pathTo(name)); }
    // The whole original file with one byte replaced, so comparing against it also catches a stray
    // write anywhere else. `name` must be one the constructor stored: operator[] would make an
    // empty entry for any other.
    Bytes withHealth(const char* name, std::uint8_t health) {
        Bytes b = original_[name];
        b[offsetOf("Health")] = health;
        return b;
    }

    TempFolder folder_;
    std::map<std::string, Bytes> original_;
    std::vector<std::string> paths_;
};

TEST_F(SetExpressionTest, AnExpressionOverEachFilesFieldsWritesOnlyTheFilesWhereTheConditionHolds) {
    // For a.MONS 100 * 1.1 rounds to 110; for c.MONS 240 * 1.1 gives 264, which min brings down to
    // the 255 a byte can hold.
    const ToolResult r = set({"Health=min(255, round(Health * 1.1))", "--where", "Cost > 100 and Walk < 5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(now("a.MONS"), withHealth("a.MONS", 110));
    EXPECT_EQ(now("b.MONS"), original_["b.MONS"]) << "Cost 50: left alone";
    EXPECT_EQ(now("c.MONS"), withHealth("c.MONS", 255)) << "264 clamped by min";
}

TEST_F(SetExpressionTest, ExpressionsReadTheRecordAsTheFileHoldsItAndPlainValuesStoreAsBefore) {
    // Health and Cost swap. Were Cost computed after Health had been stored, it would read 150
    // back instead of 100. The condition here is a plain number: 1 selects a.MONS, 0 leaves the
    // other two alone.
    const ToolResult r = set({"Health=Cost", "Cost=Health", "Walk=7", "--where", "if(Cost == 150, 1, 0)"});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes expected = original_["a.MONS"];
    expected[offsetOf("Health")] = 150;
    expected[offsetOf("Cost")] = 100;
    expected[offsetOf("Walk")] = 7;
    EXPECT_EQ(now("a.MONS"), expected);
    EXPECT_EQ(now("b.MONS"), original_["b.MONS"]);
    EXPECT_EQ(now("c.MONS"), original_["c.MONS"]);
}

TEST_F(SetExpressionTest, ARefusedExpressionOrValueWritesNothingAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The first two messages start inside the quoted file name, as those values fail for one
    // particular file: 240 + 20 is 260 in c.MONS, and 100 / 3 is no whole number in a.MONS.
    const std::vector<Case> cases = {
        {{"Health=Health + 20"}, "\", Health: the expression gives 260, beyond 0 to 255."},
        {{"Health=Health / 3"}, "\", Health: the expression gives 33.333333333333336, not a whole number."},
        {{"Health=Spelling + 1"}, "Health: \"Spelling + 1\" names \"Spelling\", which is not a number field"},
        {{"Health=Helth + 1"}, "Health: \"Helth + 1\" names no field of MONS: \"Helth\"."},
        {{"Health=1", "--where", "Cost = 100"}, "--where: \"Cost = 100\" holds a lone =; == compares two values."},
        {{"Health=1", "--where", "Cost >"}, "--where: \"Cost >\" is not an expression"},
        // Mistyped numbers are told as ever.
        {{"Health=3x"}, "Health: \"3x\" is not a whole number from 0 to 255."},
        {{"Health=-1"}, "Health: \"-1\" is not a whole number from 0 to 255."},
    };
    for (const Case& c : cases) {
        const ToolResult r = set(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.front() << "\n" << r.err;
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        // Health + 20 fits a.MONS (120) and b.MONS (220) and fails at c.MONS alone, so this also
        // shows that one bad file holds back the good ones.
        for (const char* name : {"a.MONS", "b.MONS", "c.MONS"}) EXPECT_EQ(now(name), original_[name]) << c.args.front();
    }
}

TEST_F(SetExpressionTest, ADryRunListsTheChangesOfTheFilesWhereTheConditionHolds) {
    const ToolResult r = set({"Health=Health + 1", "--where", "Cost > 100", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Health: 100 -> 101"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Health: 240 -> 241"), std::string::npos) << r.out;
    // b.MONS has Cost 50, so no change line may start from its Health of 200.
    EXPECT_EQ(r.out.find("Health: 200"), std::string::npos) << r.out;
    for (const char* name : {"a.MONS", "b.MONS", "c.MONS"}) EXPECT_EQ(now(name), original_[name]);
}

}  // namespace
}  // namespace tavo::testing
