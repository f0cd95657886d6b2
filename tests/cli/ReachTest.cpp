// What a table, a stream, a list or a plain relative FILE can reach: only files inside the
// folder tavo-record works in, opened beneath it, and only files whose name as finally opened
// is the command's kind's, unless the user widens the reach with --outside or --any-kind. A
// FILE typed as an absolute path or with ".." is taken where it points.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// A game folder to work in, with a sub folder, and beside it a folder the commands must not
// reach, holding the target of every attack. Where the system lets a test make links, the
// game folder also holds a link to the target and a link to its folder.
class CliReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() / "game" / "sub");
        fs::create_directories(root_.path() / "away");
        target_ = root_.pathTo("away/target.MONS");
        writeFile(target_, randomBytes(600, 1));
        // The record of every command's stream: Health 7, as the other commands write it.
        inside_ = root_.pathTo("game/inside.MONS");
        writeFile(inside_, patched(randomBytes(576, 2), 360, {7}));
        std::error_code error;
        fs::create_symlink(target_, root_.path() / "game" / "link.MONS", error);
        fs::create_directory_symlink(root_.path() / "away", root_.path() / "game" / "folder", error);
        linksMade_ = !error && fs::is_symlink(root_.path() / "game" / "link.MONS");
    }

    std::string game(const std::string& name) const { return root_.pathTo("game/" + name); }

    // How each attack names the target from inside the game folder; `typed` when a FILE
    // argument so named is the user's own word for the place.
    struct Path {
        const char* name;
        std::string path;
        bool link;
        bool typed;
    };
    std::vector<Path> attacks() const {
        return {{"an absolute path", target_, false, true},
                {"a path that climbs out", "../away/target.MONS", false, true},
                {"a path that climbs out past a sub folder", "sub/../../away/target.MONS", false, true},
                {"a link to a file outside", "link.MONS", true, false},
                {"a link to a folder outside", "folder/target.MONS", true, false}};
    }

    // The words of each command that writes the file at `path` with a Health of 7; `typed`
    // when it takes the path as a FILE argument.
    struct Command {
        const char* name;
        std::vector<std::string> args;
        bool typed = false;
    };
    std::vector<Command> commands(const std::string& path) const {
        const std::string table = game("t.csv");
        writeFile(table, bytesOf("File,Health\n\"" + path + "\",7\n"));
        const std::string shown = runTool({"show", "--all", "--json", "mons", inside_}).out;
        std::string line = withFileNamed(shown, inside_, path);
        const std::string stream = game("s.jsonl");
        writeFile(stream, bytesOf(line));
        const std::string list = game("list.txt");
        writeFile(list, bytesOf(path + "\n"));
        const std::string patch = game("p.json");
        writeFile(patch, bytesOf(R"({"kind": "mons", "changes": {"Health": {"from": )" +
                                 std::to_string(contents(target_)[360]) + R"(, "to": 7}}})"));
        return {{"apply-table", {"apply-table", "mons", table}},
                {"import --lines", {"import", "mons", "--lines", stream}},
                {"set --files-from", {"set", "mons", "--files-from", list, "Health=7", "--"}},
                {"patch", {"patch", "--force", "mons", patch, path}, true},
                {"set", {"set", "mons", "Health=7", "--", path}, true}};
    }

    TempFolder root_;
    std::string target_, inside_;
    bool linksMade_ = false;
};

TEST_F(CliReachTest, NothingOutsideTheFolderIsWrittenUnlessOutsideIsGiven) {
    const RunIn inGame(root_.pathTo("game"));
    for (const Path& attack : attacks()) {
        if (attack.link && !linksMade_) continue;  // the system does not let this test make links
        for (const Command& command : commands(attack.path)) {
            SCOPED_TRACE(std::string(command.name) + " over " + attack.name);
            const Bytes before = contents(target_);
            const Bytes insideBefore = contents(inside_);
            if (command.typed && attack.typed) {
                const ToolResult written = runTool(command.args);
                EXPECT_EQ(written.status, 0) << written.err;
                EXPECT_EQ(contents(target_)[360], 7) << "the user typed the place";
                writeFile(target_, before);
                continue;
            }
            const ToolResult refused = runTool(command.args);
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_NE(refused.err.find("current folder (--outside allows any)"), std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find("Nothing was written."), std::string::npos) << refused.err;
            EXPECT_EQ(contents(target_), before);
            EXPECT_EQ(contents(inside_), insideBefore);

            std::vector<std::string> allowed = command.args;
            allowed.insert(allowed.begin() + 1, "--outside");
            const ToolResult written = runTool(allowed);
            EXPECT_EQ(written.status, 0) << written.err;
            EXPECT_EQ(contents(target_).size(), before.size());
            EXPECT_EQ(contents(target_)[360], 7) << "the user asked for it";
            writeFile(target_, before);
        }
    }
}

// A batch whose first file is a plain name inside the folder has looked at that folder
// already; a link beside that file, or a folder link, must still be followed and refused.
TEST_F(CliReachTest, ALinkBesideAFileAlreadyCheckedIsStillRefused) {
    if (!linksMade_) GTEST_SKIP() << "the system does not let this test make links";
    const RunIn inGame(root_.pathTo("game"));
    const std::string shown = runTool({"show", "--all", "--json", "mons", inside_}).out;
    for (const std::string link : {"link.MONS", "folder/target.MONS", "./link.MONS"}) {
        writeFile(game("t.csv"), bytesOf("File,Health\ninside.MONS,7\n\"" + link + "\",7\n"));
        writeFile(game("s.jsonl"), bytesOf(withFileNamed(shown, inside_, "inside.MONS") +
                                           withFileNamed(shown, inside_, link)));
        const std::vector<Command> batches = {
            {"set", {"set", "mons", "Health=7", "--", "inside.MONS", "sub/../inside.MONS", link}},
            {"apply-table", {"apply-table", "mons", "t.csv"}},
            {"import --lines", {"import", "mons", "--lines", "s.jsonl"}}};
        for (const Command& command : batches) {
            SCOPED_TRACE(std::string(command.name) + " over " + link);
            writeFile(inside_, randomBytes(576, 2));
            const Bytes before = contents(target_);
            const Bytes insideBefore = contents(inside_);
            const ToolResult refused = runTool(command.args);
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_NE(refused.err.find("leads out of the current folder through a link"), std::string::npos)
                << refused.err;
            EXPECT_EQ(contents(target_), before);
            EXPECT_EQ(contents(inside_), insideBefore) << "nothing of the batch is written";
        }
    }
}

TEST_F(CliReachTest, AFileInsideTheFolderIsWrittenHoweverItIsNamed) {
    const RunIn inGame(root_.pathTo("game"));
    for (const std::string& path : {std::string("inside.MONS"), std::string("sub/../inside.MONS"), inside_}) {
        SCOPED_TRACE(path);
        const ToolResult set = runTool({"set", "mons", "Health=9", "--", path});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(contents(inside_)[360], 9);
        writeFile(inside_, randomBytes(576, 2));
    }
}

// Only game data files are written: a file whose name, as finally opened, does not end in the
// kind's extension is refused, whether it is named as another kind's, as no kind's, or leads
// there through a link (which a mod's archive can carry); --any-kind writes it.
TEST_F(CliReachTest, OnlyFilesNamedAsTheKindsAreWrittenUnlessAnyKindIsGiven) {
    const RunIn inGame(root_.pathTo("game"));
    const std::string shown = runTool({"show", "--all", "--json", "mons", inside_}).out;
    struct Victim {
        std::string name;     // as the command names it
        std::string file;     // what it opens
        std::string because;  // the refusal, after the file's name
    };
    std::vector<Victim> victims = {
        {"GROUP.PRGR", "GROUP.PRGR", ": it is not named as a MONS file (--any-kind writes it all the same)."},
        {".bashrc", ".bashrc", ": it is not named as a MONS file (--any-kind writes it all the same)."},
        {"notes.txt", "notes.txt", ": it is not named as a MONS file (--any-kind writes it all the same)."},
    };
    std::error_code error;
    fs::create_symlink("GROUP.PRGR", root_.path() / "game" / "unit.MONS", error);
    if (!error)
        victims.push_back({"unit.MONS", "GROUP.PRGR",
                           ": it leads to \"" + fs::canonical(root_.path() / "game").string() +
                               "/GROUP.PRGR\", which is not named as a MONS file (--any-kind writes it all the same)."});
    for (const Victim& victim : victims) {
        const std::string file = game(victim.file);
        writeFile(file, randomBytes(576, 3));
        writeFile(game("t.csv"), bytesOf("File,Health\n\"" + victim.name + "\",8\n"));
        writeFile(game("s.jsonl"), bytesOf(withFileNamed(shown, inside_, victim.name)));
        const std::vector<Command> batches = {
            {"set", {"set", "mons", "Health=8", "--", inside_, victim.name}},
            {"apply-table", {"apply-table", "mons", "t.csv"}},
            {"import --lines", {"import", "mons", "--lines", "s.jsonl"}},
            {"import", {"import", "mons", game("doc.json"), victim.name}}};
        writeFile(game("doc.json"), bytesOf(runTool({"export", "mons", inside_}).out));
        for (const Command& command : batches) {
            SCOPED_TRACE(std::string(command.name) + " over " + victim.name);
            const Bytes before = contents(file);
            const Bytes insideBefore = contents(inside_);
            const ToolResult refused = runTool(command.args);
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_NE(refused.err.find("Cannot write \"" + victim.name + "\"" + victim.because), std::string::npos)
                << refused.err;
            EXPECT_EQ(contents(file), before);
            EXPECT_EQ(contents(inside_), insideBefore) << "nothing of the batch is written";

            std::vector<std::string> allowed = command.args;
            allowed.insert(allowed.begin() + 1, "--any-kind");
            const ToolResult written = runTool(allowed);
            EXPECT_EQ(written.status, 0) << written.err;
            EXPECT_NE(contents(file), before);
            writeFile(file, before);
        }
    }
    // A new file is made only under the kind's name.
    writeFile(game("doc.json"), bytesOf(runTool({"export", "mons", inside_}).out));
    const ToolResult created = runTool({"import", "--create", "mons", "doc.json", "new.txt"});
    EXPECT_EQ(created.status, 2) << created.err;
    EXPECT_NE(created.err.find("Cannot create \"new.txt\": it is not named as a MONS file (--any-kind"), std::string::npos)
        << created.err;
    EXPECT_FALSE(fs::exists(root_.path() / "game" / "new.txt"));
    EXPECT_EQ(runTool({"import", "--create", "mons", "doc.json", "new.mons"}).status, 0);
}

}  // namespace
}  // namespace tavo::testing
