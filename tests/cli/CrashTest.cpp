// tavo-record's writing commands, and an editor's Apply, stopped as a crash stops them, then
// recovered: every file holds wholly its old record or wholly its new one, the batch as a
// whole is all old or all new, and the bytes behind the records and every other file are
// untouched.
//
// The stops come from a hook preloaded into the program (CrashHook.cpp), which ends it at
// the N-th call that changes what the folder holds, for every N of the batch, or at the N-th
// write after writing only its first 512 bytes, as a power cut tears a record; and from
// SIGKILL at random moments of a 1,000-file apply-table. Linux only: elsewhere nothing can be
// preloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "record/FileOps.h"
#include "record/Journal.h"
#include "record/Notation.h"
#include "record/modMonsDef.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kStopped = 86;  // the hook's exit status
constexpr std::size_t kRecord = 576;
constexpr std::size_t kFileSize = kRecord + 24;  // bytes behind each record

using Files = std::map<std::string, std::optional<Bytes>>;  // by name; nothing: no file

// The environment of the programs started within its scope: the hook preloaded, striking at
// the N-th call in `folder`.
class CrashHook {
public:
    CrashHook(const std::string& folder, long at, bool tear) {
        set("LD_PRELOAD", TAVO_CRASH_HOOK);
        set("TAVO_CRASH_FOLDER", folder);
        set("TAVO_CRASH_AT", std::to_string(at));
        if (tear) set("TAVO_CRASH_TEAR", "1");
        // A build with AddressSanitizer wants its runtime first; the hook comes before it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        set("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0");
    }
    ~CrashHook() {
        for (const auto& [name, was] : saved_) {
            if (was)
                ::setenv(name.c_str(), was->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    CrashHook(const CrashHook&) = delete;
    CrashHook& operator=(const CrashHook&) = delete;

private:
    void set(const std::string& name, const std::string& value) {
        const char* was = std::getenv(name.c_str());
        saved_.emplace(name, was ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// The folder a batch works in, its files, and the inputs that lie outside it.
class CliCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = utf8Of(fs::canonical(work_.path()));
        for (unsigned i = 0; i < 3; ++i) old_[std::string(1, static_cast<char>('a' + i)) + ".mons"] = randomBytes(kFileSize, i + 1);
        old_["keep.bin"] = randomBytes(100, 9);  // no command names it
        old_["new.mons"] = std::nullopt;          // import --create makes it
        // The inputs: a table, a patch, a document and a stream of lines.
        const std::string source = inputs_.file("source.mons", randomBytes(kFileSize, 20));
        const ToolResult exported = runTool({"export", "mons", source});
        ASSERT_EQ(exported.status, 0) << exported.err;
        document_ = inputs_.file("record.json", bytesOf(exported.out));
        table_ = inputs_.file("table.csv", bytesOf("File,Health,Ammo\na.mons,7,8\nb.mons,7,8\nc.mons,7,8\n"));
        patch_ = inputs_.file("patch.json",
                              bytesOf(R"({"kind": "mons", "changes": {"Health": {"from": 1, "to": 7}}})"));
        std::string lines;
        for (const char* name : {"a.mons", "b.mons", "c.mons"}) {
            const ToolResult shown = runTool({"show", "mons", "--all", "--json", source});
            ASSERT_EQ(shown.status, 0) << shown.err;
            lines += withFileNamed(shown.out, source, name);
        }
        lines_ = inputs_.file("lines.jsonl", bytesOf(lines));
    }

    void reset() {
        for (const auto& [name, bytes] : old_) {
            const std::string path = folder_ + "/" + name;
            std::error_code error;
            fs::remove(pathOf(path), error);
            if (bytes) writeFile(path, *bytes);
        }
    }

    // The folder as `files` had it, each file that stands rewritten in place, so that it
    // stays the same file.
    void restore(const Files& files) const {
        for (const auto& entry : fs::directory_iterator(work_.path())) {
            const auto kept = files.find(utf8Of(entry.path().filename()));
            if (kept == files.end() || !kept->second) fs::remove(entry.path());
        }
        for (const auto& [name, bytes] : files)
            if (bytes) writeFile(folder_ + "/" + name, *bytes);
    }

    Files now() const {
        Files files;
        for (const auto& entry : fs::directory_iterator(work_.path())) {
            const std::string name = utf8Of(entry.path().filename());
            files[name] = contents(utf8Of(entry.path()));
        }
        for (const auto& [name, bytes] : old_) files.try_emplace(name, std::nullopt);
        return files;
    }

    ToolResult run(const std::vector<std::string>& args) {
        const RunIn here(folder_);
        return runTool(args);
    }

    // What the folder holds after a recovery: exactly the old files or exactly the new ones,
    // and no journal left behind (the folder holds no other name).
    void expectAllOldOrAllNew(const Files& newer, const std::string& what) const {
        const Files files = now();
        EXPECT_TRUE(files == old_ || files == newer) << what << ": the files are neither all old nor all new";
        for (const auto& [name, bytes] : files) {
            const bool old = old_.count(name) && old_.at(name) == bytes;
            const bool made = newer.count(name) && newer.at(name) == bytes;
            EXPECT_TRUE(old || made) << what << ": " << name << " holds neither its old bytes nor its new ones";
        }
    }

    // A finished journal of one entry in the folder, as a stranger's archive may carry one.
    void plantJournal(const JournalEntry& entry) const {
        JournalWriter journal(systemFileOps());
        ASSERT_TRUE(journal.create(journalPlaces(folder_)));
        ASSERT_TRUE(journal.add(entry));
        ASSERT_TRUE(journal.commit());
    }

    // Runs `write` stopped at each call that changes the folder, then torn at each write, for
    // every N until a run is no longer stopped. After each stop `recover(N)` must leave the
    // folder wholly old or wholly new (`newer` is what a whole run leaves), with nothing more
    // to recover; some stop must fall midway. `label` names the runs in the counts printed.
    void stopAtEachPoint(const std::string& label, const std::function<ToolResult()>& write,
                         const std::function<ToolResult(long n)>& recover, const Files& newer) {
        for (const bool tear : {false, true}) {
            bool struckMidway = false;  // some stop left the folder neither all old nor all new
            long n = 1;
            for (;; ++n) {
                const std::string what = std::string(tear ? "torn at write " : "stopped at call ") + std::to_string(n);
                reset();
                ToolResult stopped;
                {
                    const CrashHook hook(folder_, n, tear);
                    stopped = write();
                }
                if (stopped.status != kStopped) {
                    EXPECT_EQ(stopped.status, 0) << what << "\n" << stopped.err;
                    EXPECT_EQ(now(), newer) << what << ": a run that was not stopped writes every file";
                    break;
                }
                if (const Files left = now(); left != old_ && left != newer) struckMidway = true;
                const ToolResult recovered = recover(n);
                EXPECT_EQ(recovered.status, 0) << what << "\n" << recovered.err;
                expectAllOldOrAllNew(newer, what);
                const ToolResult again = run({"recover"});
                EXPECT_EQ(again.err, "tavo-record: Nothing to recover: every batch of writes in this folder finished.\n")
                    << what;
                ASSERT_LT(n, 200) << "the hook never lets the program finish";
            }
            if (n == 1) GTEST_SKIP() << "the hook cannot be preloaded here";
            std::cout << label << (tear ? ": torn at each of " : ": stopped at each of ") << n - 1 << " points\n";
            EXPECT_TRUE(struckMidway) << "no stop fell between the first write and the last";
        }
    }

    TempFolder work_, inputs_;
    std::string folder_;
    Files old_;
    std::string document_, table_, patch_, lines_;
};

TEST_F(CliCrashTest, EveryCommandStoppedAtAnyCallOrTornAtAnyWriteIsAllOldOrAllNewAfterRecovery) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"set", {"set", "mons", "Health=7", "Ammo=8", "--", "a.mons", "b.mons", "c.mons"}},
        {"apply-table", {"apply-table", "mons", table_}},
        {"patch --force", {"patch", "mons", "--force", patch_, "a.mons", "b.mons", "c.mons"}},
        {"import", {"import", "mons", document_, "b.mons"}},
        {"import --create", {"import", "mons", "--create", document_, "new.mons"}},
        {"import --lines", {"import", "mons", "--lines", lines_}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const ToolResult clean = run(c.args);
        ASSERT_EQ(clean.status, 0) << clean.err;
        const Files newer = now();
        ASSERT_NE(newer, old_) << "the command changes something";
        stopAtEachPoint(c.name, [&] { return run(c.args); }, [&](long) { return run({"recover"}); }, newer);
        if (IsSkipped() || HasFatalFailure()) return;
    }
}

// An editor's Apply (tavo-editor-apply), stopped at each call that changes the folder or torn
// at each write, then recovered by turns by tavo-record recover and by the editor's Open,
// which offers it: the file holds wholly its old record or wholly its new one, and no
// journal is left.
TEST_F(CliCrashTest, AnEditorsApplyStoppedAtAnyCallOrTornAtAnyWriteIsWhollyOldOrNewAfterRecovery) {
    const std::string file = folder_ + "/a.mons";
    const auto editor = [&](const std::vector<std::string>& args) {
        const RunIn here(folder_);
        return runEditorApply(args);
    };
    const std::vector<std::string> apply{file, "txtHealth", "7"};
    reset();
    const ToolResult clean = editor(apply);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.err, "");
    const Files newer = now();
    ASSERT_NE(newer, old_) << "the Apply changes the file";
    // By turns, the recovery is tavo-record's and the editor's Open, which offers it.
    stopAtEachPoint("editor Apply", [&] { return editor(apply); },
                    [&](long n) { return n % 2 == 0 ? editor({file}) : run({"recover"}); }, newer);
}

// A recovery is stopped too, at each of its own calls, after each stop of the batch: the
// next recovery finishes what it began, and the batch is all old or all new.
TEST_F(CliCrashTest, ARecoveryStoppedAtAnyCallIsFinishedByTheNext) {
    const std::vector<std::string> args{"set", "mons", "Health=7", "Ammo=8", "--", "a.mons", "b.mons", "c.mons"};
    reset();
    ASSERT_EQ(run(args).status, 0);
    const Files newer = now();
    bool recoveryStopped = false;
    for (long n = 1; n < 200; ++n) {
        reset();
        ToolResult stopped;
        {
            const CrashHook hook(folder_, n, false);
            stopped = run(args);
        }
        if (stopped.status != kStopped) break;
        const Files crashed = now();
        for (long m = 1; m < 200; ++m) {
            const std::string what = "batch stopped at " + std::to_string(n) + ", recovery at " + std::to_string(m);
            restore(crashed);
            ToolResult recovery;
            {
                const CrashHook hook(folder_, m, false);
                recovery = run({"recover"});
            }
            if (recovery.status != kStopped) {
                EXPECT_EQ(recovery.status, 0) << what << "\n" << recovery.err;
                expectAllOldOrAllNew(newer, what);
                break;
            }
            recoveryStopped = true;
            const ToolResult finished = run({"recover"});
            EXPECT_EQ(finished.status, 0) << what << "\n" << finished.err;
            expectAllOldOrAllNew(newer, what);
        }
    }
    if (!recoveryStopped) GTEST_SKIP() << "the hook cannot be preloaded here";
}

// A crash after the batch wrote its first file and tore its second; then another program
// writes the first file and the third before the recovery. Recovery puts back only the torn
// one, and names the two that it leaves as the other program made them.
TEST_F(CliCrashTest, RecoveryNeverUndoesAChangeThatAnotherProgramMadeAfterTheCrash) {
    reset();
    ToolResult stopped;
    {
        const CrashHook hook(folder_, 3, true);  // the journal, a.mons, then b.mons torn
        stopped = run({"set", "mons", "Health=7", "Ammo=8", "--", "a.mons", "b.mons", "c.mons"});
    }
    if (stopped.status != kStopped) GTEST_SKIP() << "the hook cannot be preloaded here";
    // Byte 0 (of SpriteSet, which the set leaves alone) gets a value that neither the old
    // record nor the new one holds.
    const auto otherProgramWrites = [&](const std::string& name) {
        Bytes bytes = contents(folder_ + "/" + name);
        bytes[0] = static_cast<std::uint8_t>(~old_.at(name)->at(0));
        writeFile(folder_ + "/" + name, bytes);
        return bytes;
    };
    const Bytes a = otherProgramWrites("a.mons");
    const Bytes c = otherProgramWrites("c.mons");
    ASSERT_NE(contents(folder_ + "/b.mons"), *old_["b.mons"]) << "b.mons is torn";

    const ToolResult recovered = run({"recover"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(contents(folder_ + "/a.mons"), a);
    EXPECT_EQ(contents(folder_ + "/b.mons"), *old_["b.mons"]);
    EXPECT_EQ(contents(folder_ + "/c.mons"), c);
    const std::vector<std::string> lines = linesOf(recovered.err);
    ASSERT_EQ(lines.size(), 3u) << recovered.err;
    EXPECT_EQ(lines[0].rfind("tavo-record: A batch of 3 files did not finish; it is undone", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the old record is back in 1 file; 0 files had not been written yet."),
              std::string::npos)
        << lines[0];
    for (const auto& [line, name] : {std::pair{lines[1], "a.mons"}, std::pair{lines[2], "c.mons"}})
        EXPECT_EQ(line, std::string("tavo-record: \"") + name + "\" is left alone: its record is neither the one "
                        "it held before the batch nor the batch's; another program has written it since.");
}

// A journal comes with its folder: it puts back a file outside the folder only when told
// to with --outside, and until then it stays and nothing is written. A batch run with
// --outside over a file elsewhere, stopped after that file is written, shows both.
TEST_F(CliCrashTest, AFileOutsideTheFolderIsPutBackOnlyWithOutside) {
    reset();
    const std::string outside = inputs_.file("far.mons", randomBytes(kFileSize, 30));
    const Bytes far = contents(outside);
    ToolResult stopped;
    {
        const CrashHook hook(folder_, 5, false);  // the journal and its two flushes, the write, its flush
        stopped = run({"set", "mons", "Health=7", "Ammo=8", "--outside", "--", outside, "a.mons"});
    }
    if (stopped.status != kStopped) GTEST_SKIP() << "the hook cannot be preloaded here";
    ASSERT_NE(contents(outside), far) << "the batch wrote the file outside";

    for (const std::vector<std::string>& refused : {std::vector<std::string>{"recover"},
                                                    {"set", "mons", "Health=1", "--", "b.mons"}}) {
        SCOPED_TRACE(refused[0]);
        const ToolResult kept = run(refused);
        EXPECT_EQ(kept.status, 3) << kept.err;
        EXPECT_NE(kept.err.find("tavo-record: Cannot write " + inQuotes(outside) +
                                ": it is an absolute path outside the current folder"),
                  std::string::npos)
            << kept.err;
        EXPECT_NE(kept.err.find("is kept"), std::string::npos) << kept.err;
        EXPECT_NE(contents(outside), far);
        EXPECT_EQ(contents(folder_ + "/b.mons"), *old_["b.mons"]) << "nothing written";
        EXPECT_TRUE(fs::exists(pathOf(folder_ + "/.tavo-journal")));
    }
    const ToolResult recovered = run({"recover", "--outside"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(contents(outside), far);
    expectAllOldOrAllNew(old_, "after recover --outside");
}

// SIGKILL at random moments of a real apply-table over 1,000 files, round after round, each
// recovered by the next writing command or by recover.
// A journal comes with its folder, perhaps from a stranger's archive: one that names a file of
// no record kind (a shell's start file) holding what the file holds now, as if a batch had
// written it, has nothing put back there, and says why.
TEST_F(CliCrashTest, APlantedJournalPutsNothingBackIntoAFileOfNoRecordKind) {
    const Bytes now = randomBytes(kFileSize, 50);
    const std::string startFile = folder_ + "/.bashrc";
    writeFile(startFile, now);
    JournalEntry entry;
    entry.path = ".bashrc";
    entry.before = bytesOf(std::string(kFileSize, '#'));
    entry.after = now;
    plantJournal(entry);

    const ToolResult recovered = run({"recover"});
    EXPECT_EQ(recovered.status, 3) << recovered.err;
    EXPECT_NE(recovered.err.find("Cannot put back \".bashrc\": its name names no kind of record file"),
              std::string::npos)
        << recovered.err;
    EXPECT_EQ(contents(startFile), now);
}

// Nor does one whose path leads out of the folder through a link: a planted journal names
// sub/u.MONS, sub leads to a folder elsewhere, and the file there holds what the journal says
// the batch wrote.
TEST_F(CliCrashTest, APlantedJournalPutsNothingBackThroughALinkThatLeadsOut) {
    const Bytes now = randomBytes(kFileSize, 51);
    const std::string far = inputs_.file("u.MONS", now);
    fs::create_directory_symlink(inputs_.path(), work_.path() / "sub");
    JournalEntry entry;
    entry.path = "sub/u.MONS";
    entry.before = randomBytes(kRecord, 52);
    entry.after.assign(now.begin(), now.begin() + kRecord);
    plantJournal(entry);

    const ToolResult recovered = run({"recover"});
    EXPECT_EQ(recovered.status, 3) << recovered.err;
    EXPECT_NE(recovered.err.find("sub/u.MONS"), std::string::npos) << recovered.err;
    EXPECT_EQ(contents(far), now);
}

TEST_F(CliCrashTest, AnApplyTableOverAThousandFilesKilledAtRandomMomentsIsAllOldOrAllNew) {
    constexpr std::size_t kFiles = 1000;
    std::string table = "File,Health,Ammo\n";
    old_.clear();
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(10000 + i) + ".mons";
        old_[name] = randomBytes(kFileSize, static_cast<unsigned>(100 + i));
        table += name + ",7,8\n";
    }
    const std::string tablePath = inputs_.file("thousand.csv", bytesOf(table));
    const std::string empty = inputs_.file("empty.jsonl", {});
    reset();
    const auto started = std::chrono::steady_clock::now();
    const ToolResult clean = run({"apply-table", "mons", tablePath});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(clean.status, 0) << clean.err;
    const Files newer = now();

    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << "\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0, midway = 0;
    for (; rounds < 20 && std::chrono::steady_clock::now() < giveUp; ++rounds) {
        const std::string what = "round " + std::to_string(rounds + 1);
        reset();
        StartedTool running = [&] {
            const RunIn here(folder_);
            return startTool({"apply-table", "mons", tablePath});
        }();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        running.kill();
        const ToolResult killed = running.wait();
        const Files left = now();
        if (left != old_ && left != newer) ++midway;
        // Every other round the recovery is the next writing command's: an import of no lines,
        // which writes nothing of its own.
        const ToolResult recovered = rounds % 2 ? run({"recover"}) : run({"import", "mons", "--lines", empty});
        EXPECT_EQ(recovered.status, 0) << what << "\n" << recovered.err;
        expectAllOldOrAllNew(newer, what + (killed.status == 0 ? " (it had finished)" : ""));
        if (::testing::Test::HasFailure()) break;
    }
    std::cout << rounds << " rounds, " << midway << " killed in the middle of the batch\n";
}

}  // namespace
}  // namespace tavo::testing
