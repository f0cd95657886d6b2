// File names that Windows and Linux read differently, and tables that go from one to the
// other: a name with dots or spaces at its end (Windows opens it without them), a path that
// begins with / (a path on both, never an option), and a table's File cell with \ between
// its folders (a separator on both), which table itself never writes.
#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

constexpr std::size_t kHealth = 360;  // of a MONS record

// The folder the commands run in.
class CliNamesTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_.path() / "sub"); }

    std::string in(const std::string& name) const { return dir_.pathTo(name); }

    // A file's path in the form that begins with /: on Windows without its drive, which the
    // current folder's drive then stands for. Wine reads such a path as a path of the Unix
    // system below it, so there it is the file's Unix path.
    static std::string slashed(const std::string& path) {
#ifdef _WIN32
        using UnixName = char*(CDECL*)(const wchar_t*);
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        const auto unixName =
            kernel ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")))
                   : nullptr;
        if (unixName) {
            const std::wstring wide = pathOf(path).wstring();
            char* name = unixName(wide.c_str());
            const std::string out = name ? name : "";
            if (name) ::HeapFree(::GetProcessHeap(), 0, name);
            return out;
        }
#endif
        std::string out = path.size() > 1 && path[1] == ':' ? path.substr(2) : path;
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }

    // The JSON Lines stream that writes a MONS record with this Health into the file named.
    std::string lineFor(const std::string& file, std::uint8_t health) const {
        const std::string model = dir_.file("model.MONS", patched(randomBytes(576, 3), kHealth, {health}));
        std::string line = withFileNamed(runTool({"show", "--all", "--json", "mons", model}).out, model, file);
        fs::remove(model);
        return line;
    }

    TempFolder dir_;
    RunIn here_{utf8Of(dir_.path())};
};

// Windows opens "g.PRGR." and "g.PRGR " as the PRGR file g.PRGR, so every command that writes
// a MONS record refuses them as it refuses g.PRGR; on Linux they name no file. Either way the
// PRGR file keeps every byte.
TEST_F(CliNamesTest, EveryWritingCommandRefusesANameWithTrailingDotsOrSpacesAsItsOpenedName) {
    const std::string prgr = dir_.file("g.PRGR", randomBytes(600, 1));
    const Snapshot before = snapshot(agedFile(prgr));
    const std::string document = dir_.file("u.json", bytesOf(runTool({"export", "mons", dir_.file("u.MONS", randomBytes(576, 2))}).out));
    const std::string patch = dir_.file("p.json", bytesOf(R"({"kind": "mons", "changes": {"Health": {"from": )" +
                                                          std::to_string(contents(prgr)[kHealth]) + R"(, "to": 7}}})"));
    for (const std::string name : {"g.PRGR.", "g.PRGR ", "g.prgr. .", "sub/../g.PRGR."}) {
        const std::string table = dir_.file("t.csv", bytesOf("File,Health\r\n\"" + name + "\",7\r\n"));
        const std::string stream = dir_.file("s.jsonl", bytesOf(lineFor(name, 7)));
        const struct {
            const char* command;
            std::vector<std::string> args;
        } commands[] = {
            {"set", {"set", "mons", "Health=7", "--", name}},
            {"import", {"import", "mons", document, name}},
            {"import --lines", {"import", "mons", "--lines", stream}},
            {"apply-table", {"apply-table", "mons", table}},
            {"patch", {"patch", "--force", "mons", patch, name}},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.command) + " on \"" + name + "\"");
            const ToolResult r = runTool(c.args);
            EXPECT_NE(r.status, 0) << r.out;
            if (kOnWindows) {
                // Refused for its name or for the name of the file opened, whichever is looked at first.
                EXPECT_NE(r.err.find("named as a"), std::string::npos) << r.err;
            }
            EXPECT_EQ(snapshot(prgr), before);
        }
    }
}

// A path that begins with / is a path after the command's words and after --, on Windows
// as on Linux: only - and -- begin an option. "/all" is a file, not --all.
TEST_F(CliNamesTest, APathThatBeginsWithASlashIsNeverAnOption) {
    const std::string unit = dir_.file("x.MONS", patched(randomBytes(576, 4), kHealth, {42}));
    const std::string path = slashed(unit);
    ASSERT_TRUE(path.starts_with('/')) << path;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "mons", path}, {"show", "mons", "--", path}}) {
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Health = 42"), std::string::npos) << r.out;
    }
    const ToolResult exported = runTool({"export", "mons", path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("\"Health\": 42"), std::string::npos) << exported.out;
    // Under Wine the Unix path reaches the file by another drive than the current folder.
    const ToolResult set = runTool({"set", "--outside", "mons", "Health=43", "--", path});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(contents(unit)[kHealth], 43);

    // Taken for --all, /all would show the opaque fields of x.MONS and succeed.
    const ToolResult all = runTool({"show", "mons", "/all", path});
    EXPECT_EQ(all.status, 3) << all.out;
    EXPECT_NE(all.err.find("\"/all\""), std::string::npos) << all.err;
    EXPECT_EQ(all.out.find("Raw"), std::string::npos) << all.out;
}

// A table or stream written on Windows names a file of a subfolder with \, one written on
// Linux with /: apply-table and import --lines take both on either system, and still refuse
// a name that climbs out of the folder by either.
TEST_F(CliNamesTest, ApplyTableAndImportLinesTakeEitherSeparatorInARelativeName) {
    fs::create_directories(dir_.path() / "sub" / "deep");
    const std::string unit = dir_.file("sub/deep/s1.MONS", randomBytes(600, 5));
    TempFolder away;
    const std::string outside = away.file("o.MONS", randomBytes(600, 6));
    const Snapshot untouched = snapshot(agedFile(outside));
    std::uint8_t health = 10;
    for (const std::string name : {"sub\\deep\\s1.MONS", "sub/deep\\s1.MONS", ".\\sub\\deep/s1.MONS"}) {
        SCOPED_TRACE(name);
        ++health;
        const ToolResult table =
            runTool({"apply-table", "mons", dir_.file("t.csv", bytesOf("File,Health\r\n\"" + name + "\"," +
                                                                         std::to_string(health) + "\r\n"))});
        EXPECT_EQ(table.status, 0) << table.err;
        EXPECT_EQ(contents(unit)[kHealth], health);
        ++health;
        const ToolResult lines =
            runTool({"import", "mons", "--lines", dir_.file("s.jsonl", bytesOf(lineFor(name, health)))});
        EXPECT_EQ(lines.status, 0) << lines.err;
        EXPECT_EQ(contents(unit)[kHealth], health);
    }
    const std::string climbing = "..\\" + utf8Of(away.path().filename()) + "\\o.MONS";
    const ToolResult out = runTool({"apply-table", "mons", dir_.file("t.csv", bytesOf("File,Health\r\n\"" + climbing + "\",1\r\n"))});
    EXPECT_EQ(out.status, 2) << out.err;
    EXPECT_EQ(snapshot(outside), untouched);
}

// table writes / between the folders of every name on every system, so that its table
// applies on either; the other system's apply-table reads it back as the same file.
TEST_F(CliNamesTest, TableWritesSlashesOnEverySystemAndApplyTableReadsItsRowsBack) {
    const std::string unit = dir_.file("sub/s1.MONS", patched(randomBytes(576, 7), kHealth, {5}));
    const std::string native = kOnWindows ? "sub\\s1.MONS" : "sub/s1.MONS";
    const ToolResult table = runTool({"table", "mons", native});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> rows = linesOf(table.out);
    ASSERT_EQ(rows.size(), 2u) << table.out;
    const std::string cell = rows[1].substr(0, rows[1].find(','));
    EXPECT_EQ(cell, "sub/s1.MONS");
    const ToolResult applied =
        runTool({"apply-table", "mons", dir_.file("t.csv", bytesOf("File,Health\r\n" + cell + ",9\r\n"))});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(contents(unit)[kHealth], 9);
}

#ifndef _WIN32
// A Linux name may hold a \ of its own. A table would read it back as a folder separator,
// so table names no such file by a relative name and says to name it by its absolute path,
// which a table takes as written.
TEST_F(CliNamesTest, ALinuxNameThatHoldsABackslashIsTabledByItsAbsolutePathOnly) {
    const std::string unit = dir_.file("a\\b.MONS", patched(randomBytes(576, 8), kHealth, {5}));
    const ToolResult relative = runTool({"table", "mons", "a\\b.MONS"});
    EXPECT_EQ(relative.status, 2);
    EXPECT_EQ(linesOf(relative.out).size(), 1u) << "the header only: " << relative.out;
    EXPECT_NE(relative.err.find("\"a\\b.MONS\""), std::string::npos) << relative.err;
    EXPECT_NE(relative.err.find("name this file by its absolute path"), std::string::npos) << relative.err;

    const ToolResult absolute = runTool({"table", "mons", unit});
    ASSERT_EQ(absolute.status, 0) << absolute.err;
    const std::vector<std::string> rows = linesOf(absolute.out);
    ASSERT_EQ(rows.size(), 2u) << absolute.out;
    const std::string cell = rows[1].substr(0, rows[1].find(','));
    EXPECT_EQ(cell, unit);
    const ToolResult applied =
        runTool({"apply-table", "mons", dir_.file("t.csv", bytesOf("File,Health\r\n" + cell + ",9\r\n"))});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(contents(unit)[kHealth], 9);
}
#endif

}  // namespace
}  // namespace tavo::testing
