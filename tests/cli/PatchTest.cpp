// diff --patch and patch, run as a user runs them: a patch carries a change from one version
// of a file to another file, leaves a patched file alone, and writes nothing over a conflict
// unless told to.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// The changes of one kind's patch: assignments as set takes them.
struct PatchCase {
    // Serves both as the kind argument of set, diff and patch and as the extension of the files a
    // test makes, as in new.mons.
    std::string kind;
    std::size_t size;
    // At least one must change the record: patchFile expects diff to find a difference.
    std::vector<std::string> assignments;
};

// Values that need care on the way through JSON are among these: a quote and a backslash in Name,
// a zero, a space, and a character outside ASCII in Sound.
const std::vector<PatchCase> kCases = {
    {"mons", 576, {"Health=120", "Name=W\"Z\\", "Raw064=deadbeef"}},
    {"proj", 256, {"Radius=0", "Sprite=P 1"}},
    {"prgr", 576, {"Spawn3.FirstNum=200", "Spawn15.Name=XY", "Sound=S\xe2\x90\x81"}},
};

class CliPatchTest : public ::testing::Test {
protected:
    // Record files are made here, through agedFile, as their snapshots are compared later. Patches
    // and other inputs go through text, which does not age them.
    std::string file(const std::string& name, const Bytes& content) const {
        return agedFile(dir_.file(name, content));
    }
    std::string text(const std::string& name, const std::string& content) const {
        return dir_.file(name, bytesOf(content));
    }

    // The record of `old` changed by set with the case's assignments, in a file of its own.
    std::string changed(const PatchCase& c, const std::string& old, const std::string& name) const {
        // set writes in place, so it works on a copy and the old file stays as the other side of
        // the diff.
        const std::string f = file(name, contents(old));
        std::vector<std::string> args = {"set", c.kind};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        // The -- divides the assignments from the file name.
        args.insert(args.end(), {"--", f});
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return f;
    }

    // The patch from old to new, as diff --patch writes it, in a file.
    std::string patchFile(const std::string& kind, const std::string& oldFile,
                          const std::string& newFile) const {
        const ToolResult r = runTool({"diff", "--patch", kind, oldFile, newFile});
        // Status 1 is diff's answer for files that differ, not a failure; equal files give 0. Call
        // this only with records that differ.
        EXPECT_EQ(r.status, 1) << r.err;
        // The name depends on the kind alone, so a second patch of the same kind in one test would
        // take the same path.
        return text(kind + ".patch.json", r.out);
    }

    TempFolder dir_;
};

TEST_F(CliPatchTest, DiffWritesThePatchOneChangeALine) {
    Bytes mons = randomBytes(576, 1);
    // In a MONS record Health is the byte at 360 and Name the four bytes at 380.
    mons = patched(patched(mons, 360, {100}), 380, bytesOf("ABCD"));
    const std::string a = file("a.mons", mons);
    // The new Name holds the four bytes A, quote, backslash, D. In the patch the quote and the
    // backslash are each escaped, so the value reads A\"\\D there.
    const std::string b = file("b.mons", patched(patched(mons, 360, {120}), 380, bytesOf("A\"\\D")));
    const ToolResult r = runTool({"diff", "--patch", "mons", a, b});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "{\n  \"kind\": \"mons\",\n  \"changes\": {\n"
              "    \"Health\": {\"from\": 100, \"to\": 120},\n"
              "    \"Name\": {\"from\": \"ABCD\", \"to\": \"A\\\"\\\\D\"}\n  }\n}\n");

    // Equal files still give a complete patch document, with empty changes, and status 0.
    const ToolResult same = runTool({"diff", "--patch", "mons", a, a});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "{\n  \"kind\": \"mons\",\n  \"changes\": {}\n}\n");
}

TEST_F(CliPatchTest, PatchReproducesTheChangeAndLeavesAPatchedFileAlone) {
    // Raised before each use, so every record and every tail has its own bytes: the first case
    // takes 11 and 12, the second 13 and 14.
    unsigned seed = 10;
    for (const PatchCase& c : kCases) {
        SCOPED_TRACE(c.kind);
        const Bytes old = randomBytes(c.size, ++seed);
        const std::string oldFile = file("old.dat", old);
        const std::string newFile = changed(c, oldFile, "new." + c.kind);
        const std::string p = patchFile(c.kind, oldFile, newFile);

        // A copy of the old record with a tail of its own: the patch makes it the new record.
        Bytes copy = old;
        // With the tail a MONS target is 576 + 50 = 626 bytes. patch must change the record at its
        // start and keep the rest.
        const Bytes tail = randomBytes(50, ++seed);
        copy.insert(copy.end(), tail.begin(), tail.end());
        const std::string target = file("copy." + c.kind, copy);
        const ToolResult r = runTool({"patch", c.kind, p, target});
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes expected = contents(newFile);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(contents(target), expected);

        // Laid over again, and over the new file itself, it changes nothing and writes nothing.
        agedFile(target);
        // Taken after the patch and the aging, so that only a write by the second run could make
        // them differ. Both files already hold the "to" values, which patch must accept although
        // they are not the "from" values.
        const Snapshot patchedBefore = snapshot(target), newBefore = snapshot(newFile);
        const ToolResult again = runTool({"patch", c.kind, p, target, newFile});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(snapshot(target), patchedBefore);
        EXPECT_EQ(snapshot(newFile), newBefore);
    }
}

// A file named twice is patched once: its second name finds the change made by its first.
TEST_F(CliPatchTest, AFileNamedTwiceIsPatchedOnce) {
    const PatchCase& c = kCases[1];
    const std::string oldFile = file("old.dat", randomBytes(c.size, 30));
    const std::string newFile = changed(c, oldFile, "new." + c.kind);
    const std::string p = patchFile(c.kind, oldFile, newFile);
    const std::string target = file("copy." + c.kind, contents(oldFile));
    // The second path has a /./ in it, so the two names differ as text and still reach one file.
    const ToolResult r = runTool({"patch", c.kind, p, target, (dir_.path() / "." / ("copy." + c.kind)).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(target), contents(newFile));
}

TEST_F(CliPatchTest, AConflictWritesNothingUnlessForced) {
    Bytes mons = patched(patched(randomBytes(576, 20), 360, {100}), 380, bytesOf("ABCD"));
    const std::string oldFile = file("old.mons", mons);
    const std::string newFile = file("new.mons", patched(patched(mons, 360, {120}), 380, bytesOf("WXYZ")));
    const std::string p = patchFile("mons", oldFile, newFile);

    // The targets share no random bytes with the old record: only the fields the patch names have
    // to match. fine holds both "from" values, Health 100 and Name ABCD; clash has Health 90 and
    // so conflicts in that field alone.
    const Bytes clean = patched(randomBytes(576, 21), 380, bytesOf("ABCD"));
    const Bytes other = patched(patched(randomBytes(576, 22), 360, {90}), 380, bytesOf("ABCD"));
    const std::string fine = file("fine.mons", patched(clean, 360, {100}));
    const std::string clash = file("clash.mons", other);
    const Snapshot fineBefore = snapshot(fine), clashBefore = snapshot(clash);

    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--dry-run"}}) {
        // fine comes before clash, so it stays unwritten only if every file is checked before the
        // first write.
        std::vector<std::string> args = {"patch", "mons", p, fine, clash};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("\"" + clash + "\": Health is 90; the patch changes it from 100 to 120."),
                  std::string::npos)
            << r.err;
        // The message names only the file in conflict.
        EXPECT_EQ(r.err.find(fine), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(fine), fineBefore);
        EXPECT_EQ(snapshot(clash), clashBefore);
    }

    // Under --force the line starts from the value the file holds, 90, not from the patch's 100.
    const ToolResult dry = runTool({"patch", "--force", "--dry-run", "mons", p, clash});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "Health: 90 -> 120\nName: \"ABCD\" -> \"WXYZ\"\n");
    EXPECT_EQ(snapshot(clash), clashBefore);

    const ToolResult forced = runTool({"patch", "--force", "mons", p, fine, clash});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Both files get the new fields and keep their own bytes everywhere else.
    EXPECT_EQ(contents(fine), patched(patched(clean, 360, {120}), 380, bytesOf("WXYZ")));
    EXPECT_EQ(contents(clash), patched(patched(other, 360, {120}), 380, bytesOf("WXYZ")));
}

TEST_F(CliPatchTest, ABadPatchOrOneOfAnotherKindIsRefused) {
    const Bytes proj = randomBytes(256, 30);
    const std::string target = file("t.proj", proj);
    const Snapshot before = snapshot(target);
    // Each document is paired with a text the error must contain. The first is refused for its
    // kind even though it changes nothing. 1e999 is well-formed JSON but too large for a double.
    // The last document ends after 28 characters, so the error is at column 29, just past its end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"kind": "mons", "changes": {}})", "MONS"},
        {R"({"kind": "unit", "changes": {}})", "\"kind\""},
        {R"({"kind": "proj", "changes": {"Helth": {"from": 1, "to": 2}}})", "\"Helth\""},
        {R"({"kind": "proj", "changes": {"Radius": {"from": 1, "to": 256}}})", "Radius"},
        {R"({"kind": "proj", "changes": {"Radius": {"from": 1e999, "to": 2}}})", "1e999"},
        {R"({"kind": "proj", "changes": {"Radius": {"from": 1}}})", "\"to\""},
        {R"({"kind": "proj", "changes": {"Radius": {"from": 1, "to": 2, "to": 3}}})",
         "\"changes.Radius.to\" appears twice"},
        {R"({"kind": "proj", "changes": {"Sprite": {"from": "AB", "to": "ABCD"}}})", "Sprite"},
        {R"({"kind": "proj", "changes": {"Radius": {"from": [[[1]]], "to": 2}}})",
         "nesting too deep at \"changes.Radius.from\""},
        {R"({"kind": "proj", "changes": {}, "extra": 1})", "\"extra\""},
        {R"({"kind": "proj", "changes": )", "not JSON at line 1, column 29"},
    };
    for (const auto& [document, named] : cases) {
        SCOPED_TRACE(document);
        const ToolResult r = runTool({"patch", "proj", text("p.json", document), target});
        // A refused patch gives 2, which sets it apart from the 1 of a conflict.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(target), before);
    }
}

}  // namespace
}  // namespace tavo::testing
