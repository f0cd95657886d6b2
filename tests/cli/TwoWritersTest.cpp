// Two tavo-record processes writing the same files at once, each changing a field of its own:
// every change that a process reports as written is in the files afterwards. A writer holds
// each file locked from its check that the file is as its read pass found it through its
// write, so the other either waits or is refused; neither writes over the other's change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "record/Notation.h"
#include "record/modProjDef.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 300;  // a PROJ record and bytes behind it

// A change that one writer makes to every file it is given: a field and its new text.
struct Change {
    std::string field;
    std::string text;

    std::string assignment() const { return field + "=" + text; }
    std::size_t offset() const { return ProjRecord.find(field)->offset; }
    // The field's bytes as the file holds them after the change.
    Bytes bytes() const {
        if (ProjRecord.find(field)->kind != FieldKind::Byte) return bytesOf(text);
        return {static_cast<std::uint8_t>(std::stoi(text))};
    }
    bool isIn(const Bytes& file) const {
        const Bytes want = bytes();
        return std::equal(want.begin(), want.end(), file.begin() + static_cast<long>(offset()));
    }
};

const char* const kFields[] = {"Sprite", "Radius"};

// PROJ files whose fields of both writers hold what neither of them ever writes.
std::vector<std::string> projFiles(const TempFolder& dir, std::size_t count, std::vector<Bytes>& originals) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes bytes = randomBytes(kFileSize, static_cast<unsigned>(i));
        for (const Change& initial : {Change{"Sprite", "INIT"}, Change{"Radius", "0"}}) {
            const Bytes field = initial.bytes();
            std::copy(field.begin(), field.end(), bytes.begin() + static_cast<long>(initial.offset()));
        }
        originals.push_back(bytes);
        paths.push_back(dir.file(std::to_string(1000 + i) + ".proj", bytes));
    }
    return paths;
}

// How many files, from the first on, a run reports as written: all of them after exit 0;
// after exit 3 those before the file it stopped at, as its last line counts them, or none
// when it stopped before it wrote any (in its read pass, or at its first file).
std::size_t reportedWritten(const ToolResult& run, const std::vector<std::string>& files) {
    if (run.status == 0) return files.size();
    EXPECT_EQ(run.status, 3) << run.err;
    std::smatch counted;
    if (!std::regex_search(run.err, counted, std::regex("The ([0-9]+) files? before it (was|were) written")))
        return 0;
    const std::size_t written = std::stoul(counted[1]);
    EXPECT_LT(written, files.size()) << run.err;
    if (written >= files.size()) return 0;
    EXPECT_NE(run.err.find(inQuotes(files[written])), std::string::npos) << "it names where it stopped\n"
                                                                         << run.err;
    return written;
}

// Every file that the run reports as written holds its change.
void expectKept(const ToolResult& run, const Change& change, const std::vector<std::string>& files) {
    const std::size_t written = reportedWritten(run, files);
    std::vector<std::string> lost;
    for (std::size_t i = 0; i < written; ++i)
        if (!change.isIn(contents(files[i]))) lost.push_back(files[i]);
    EXPECT_TRUE(lost.empty()) << lost.size() << " of the " << written << " files that the run reported as"
                              << " written have lost " << change.assignment() << ", the first "
                              << lost.front() << "; it said:\n"
                              << run.err;
}

// Nothing but the two writers' fields has changed: no write put back a record torn by the
// other's, and the bytes behind the record stay.
void expectOnlyTheFieldsChanged(const std::vector<std::string>& files, const std::vector<Bytes>& originals) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        Bytes now = contents(files[i]);
        ASSERT_EQ(now.size(), kFileSize) << files[i];
        // The writers' fields are put back as they were; then every byte must match.
        for (const char* name : kFields) {
            const FieldSpec& written = *ProjRecord.find(name);
            std::copy_n(originals[i].begin() + static_cast<long>(written.offset), written.width,
                        now.begin() + static_cast<long>(written.offset));
        }
        EXPECT_EQ(now, originals[i]) << files[i];
    }
}

// Several rounds of two runs of set started at once over the same 100 files, one storing a new
// Radius from the first file to the last, the other a new Sprite from the last to the first,
// so that their writes meet within the batch; each round new values. When and where the two
// meet is up to the system; whatever each run reports as written must be there.
TEST(CliTwoWritersTest, TwoRunsOfSetOverTheSameFilesLoseNoChangeThatTheyReport) {
    const TempFolder dir;
    std::vector<Bytes> originals;
    const std::vector<std::string> files = projFiles(dir, 100, originals);
    const std::vector<std::string> backwards(files.rbegin(), files.rend());
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Change radius{"Radius", std::to_string(round)};
        const Change sprite{"Sprite", std::to_string(1000 + round)};
        const auto args = [](const Change& change, const std::vector<std::string>& paths) {
            std::vector<std::string> words{"set", "proj", change.assignment(), "--"};
            words.insert(words.end(), paths.begin(), paths.end());
            return words;
        };
        // Each round another of the two starts first.
        std::vector<StartedTool> runs;
        runs.push_back(startTool(round % 2 ? args(radius, files) : args(sprite, backwards)));
        runs.push_back(startTool(round % 2 ? args(sprite, backwards) : args(radius, files)));
        const ToolResult first = runs[0].wait();
        const ToolResult second = runs[1].wait();

        expectKept(round % 2 ? first : second, radius, files);
        expectKept(round % 2 ? second : first, sprite, backwards);
        expectOnlyTheFieldsChanged(files, originals);
    }
}

// Waits until something stands at the path, a minute at most.
bool appears(const std::string& path) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(pathOf(path))) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The meeting that loses a change, made to happen: one run of set is held by the test build
// of the program after it has checked the file and before it writes, while another command
// writes the same file to its end. The held one holds the file locked, so the other is
// refused, saying why; without the lock the other's change would be written and then lost.
TEST(CliTwoWritersTest, AWriterHeldBetweenItsCheckAndItsWriteKeepsAnotherWriterOut) {
    const TempFolder dir;
    std::vector<Bytes> originals;
    const std::vector<std::string> files = projFiles(dir, 1, originals);
    const std::string& unit = files[0];
    const Change sprite{"Sprite", "OTHR"};
    const std::string table = dir.file("t.csv", bytesOf("File,Sprite\n" + unit + "," + sprite.text + "\n"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"set", {"set", "proj", sprite.assignment(), "--", unit}},
        {"apply-table", {"apply-table", "proj", table}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(unit, originals[0]);
        const TempFolder signals;
        const Change radius{"Radius", "7"};
        // The held run works in a folder of its own, so that the folder's lock, which a batch
        // holds from its start to its end, does not keep the other out before the files' locks can.
        StartedTool held = [&] {
            const RunIn elsewhere(utf8Of(signals.path()));
            return startFaultyTool("hold-at-write:" + utf8Of(signals.path()),
                                   {"set", "proj", radius.assignment(), "--outside", "--", unit});
        }();
        ToolResult other;
        {
            // Let go of the held run, whatever happens here.
            struct Release {
                std::string go;
                ~Release() { writeFile(go, {}); }
            } release{signals.pathTo("go")};
            ASSERT_TRUE(appears(signals.pathTo("held"))) << "the held run never reached its write";
            other = runTool(c.args);
        }
        const ToolResult heldRun = held.wait();

        EXPECT_EQ(heldRun.status, 0) << heldRun.err;
        expectKept(heldRun, radius, files);
        expectKept(other, sprite, files);
        EXPECT_EQ(other.status, 3) << other.err;
        EXPECT_NE(other.err.find("Cannot write " + inQuotes(unit) + ": another program is writing it."),
                  std::string::npos)
            << other.err;
        expectOnlyTheFieldsChanged(files, originals);
    }
}

}  // namespace
}  // namespace tavo::testing
