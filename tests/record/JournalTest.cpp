// The journal of a batch over in-memory files: what it holds reads back as written, a journal
// that is cut short or damaged anywhere counts as unfinished and is removed without a file
// being touched, and recovery makes each of its decisions from what each file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/MemoryFiles.h"
#include "record/Journal.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using fuzz::MemoryFiles;
using testing::Bytes;
using testing::randomBytes;

constexpr std::size_t kRecord = 576;
constexpr std::size_t kBehind = 40;  // bytes behind each record, which nothing may touch

JournalPlaces placesIn(const std::string& folder) {
    return {{folder, folder + "/" + kJournalName, false}, JournalPlace{"state", "state/journal-x", false}};
}

// A batch over in-memory files: each file's record before and after, written or not.
class JournalTest : public ::testing::Test {
public:  // the cases' steps reach in
    // A file of the batch: `before` is at its start, the batch writes `after` there.
    JournalEntry addFile(const std::string& path, unsigned seed) {
        JournalEntry entry;
        entry.path = path;
        entry.before = randomBytes(kRecord, seed);
        entry.after = randomBytes(kRecord, seed + 1000);
        Bytes file = entry.before;
        const Bytes tail = randomBytes(kBehind, seed + 2000);
        file.insert(file.end(), tail.begin(), tail.end());
        files_.files[path] = file;
        FileStatus status;
        std::unique_ptr<OpenFile> handle;
        EXPECT_TRUE(files_.open(path, FileOps::Access::Read, handle));
        EXPECT_TRUE(handle->status(status));
        entry.identified = status.identified;
        entry.device = status.device;
        entry.index = status.index;
        entries_.push_back(entry);
        return entry;
    }

    void writeJournal() {
        JournalWriter writer(files_);
        ASSERT_TRUE(writer.create(places_)) << "journal";
        for (const JournalEntry& entry : entries_) ASSERT_TRUE(writer.add(entry));
        ASSERT_TRUE(writer.commit());
        committed_ = true;
    }

    // The file with `record` in place of its record, the bytes behind it as they were.
    Bytes withRecord(const std::string& path, const Bytes& record) const {
        Bytes file = files_.files.at(path);
        std::copy(record.begin(), record.end(), file.begin());
        return file;
    }
    void putRecord(const std::string& path, const Bytes& record) { files_.files[path] = withRecord(path, record); }

    bool journalStands() const { return files_.files.count(places_.beside.path) != 0; }

    // Every file and what was told of them gone, for the next case; identities go on counting.
    void forgetFiles() {
        files_.files.clear();
        files_.identities.clear();
        files_.folderFlushes.clear();
    }

    MemoryFiles files_;
    JournalPlaces places_ = placesIn("here");
    std::vector<JournalEntry> entries_;
    bool committed_ = false;
};

TEST_F(JournalTest, WhatIsWrittenReadsBackEntryByEntry) {
    addFile("here/a.MONS", 1);
    JournalEntry made;
    made.path = "here/new.MONS";
    made.created = true;
    made.after = randomBytes(kRecord, 5);
    entries_.push_back(made);
    addFile("here/sub/b.MONS", 2);
    writeJournal();
    ASSERT_TRUE(journalStands());
    EXPECT_EQ(files_.folderFlushes["here"], 1) << "the folder is flushed once the journal is made";

    std::vector<JournalEntry> read;
    std::string reason;
    EXPECT_EQ(readJournal(files_, places_.beside.path, [&](const JournalEntry& e) { read.push_back(e); }, reason),
              JournalState::Whole)
        << reason;
    ASSERT_EQ(read.size(), entries_.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(entries_[i].path);
        EXPECT_EQ(read[i].path, entries_[i].path);
        EXPECT_EQ(read[i].identified, entries_[i].identified);
        EXPECT_EQ(read[i].device, entries_[i].device);
        EXPECT_EQ(read[i].index, entries_[i].index);
        EXPECT_EQ(read[i].created, entries_[i].created);
        EXPECT_EQ(read[i].before, entries_[i].before);
        EXPECT_EQ(read[i].after, entries_[i].after);
    }
}

// An entry holds its new record as the runs where it differs from the record as read: every
// shape of change reads back byte for byte, and a change of a few bytes takes few in the
// journal.
TEST_F(JournalTest, ARecordReadsBackFromItsRunsOfChangedBytes) {
    struct Case {
        const char* name;
        std::vector<std::size_t> changed;  // the bytes of the record that the batch changes
    };
    std::vector<std::size_t> every(kRecord);
    for (std::size_t i = 0; i < kRecord; ++i) every[i] = i;
    const Case cases[] = {
        {"none", {}},
        {"the first byte", {0}},
        {"the last byte", {kRecord - 1}},
        {"two bytes 8 apart", {100, 108}},
        {"two bytes 9 apart", {100, 109}},
        {"the first and the last", {0, kRecord - 1}},
        {"every other byte", {1, 3, 5, 7, 9, 11, 13, 15, 17}},
        {"every byte", every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetFiles();
        entries_.clear();
        JournalEntry entry = addFile("here/a.MONS", 7);
        entry.after = entry.before;
        for (const std::size_t i : c.changed) entry.after[i] ^= 0x5a;
        entries_ = {entry};
        writeJournal();
        const std::size_t journalBytes = files_.files.at(places_.beside.path).size();
        if (c.changed.size() < 10) {
            EXPECT_LT(journalBytes, 2 * kRecord) << "the record is not held whole";
        }

        std::vector<JournalEntry> read;
        std::string reason;
        ASSERT_EQ(readJournal(files_, places_.beside.path, [&](const JournalEntry& e) { read.push_back(e); }, reason),
                  JournalState::Whole)
            << reason;
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].before, entry.before);
        EXPECT_EQ(read[0].after, entry.after);
    }
}

// The bytes of the format, little-endian on any machine, as a journal that an earlier program
// left holds them: the checksum of known bytes of every length around a word, and a journal
// laid out field by field from its description.
TEST(JournalFormatTest, TheChecksumOfKnownBytesIsTheFormats) {
    constexpr std::uint64_t kSums[] = {
        0x821a868afdb6a1e5ull, 0xa4b5fcc1d1d32e0dull, 0xfcb3c335571a323eull, 0x705e7b3e78bd7a8full,
        0xddcef95d909c08e2ull, 0x1508b66893c79baeull, 0x35da59b864e7ec7bull, 0x90f03f30e342a983ull,
        0x2c63b7450d7ea25full, 0x59824e60b8fd777aull, 0x6322a4f91531a65full, 0xbfcd710fcb72620dull,
        0x593e6f62c8a7ff9aull, 0xed79f0aa126c9e17ull, 0x5472141c7e8cab6dull, 0xacec18ddcba8cef6ull,
        0xbb4dd6ed5c7cb620ull, 0xecefb619c9067aa0ull, 0xd234871bad322650ull, 0x59df901d6d31e5f8ull,
        0xf5f4a338bd87b871ull,
    };
    Bytes bytes;
    for (std::size_t n = 0; n < std::size(kSums); ++n) {
        EXPECT_EQ(journalChecksum(bytes), kSums[n]) << n << " bytes";
        bytes.push_back(static_cast<std::uint8_t>(n * 37 + 11));
    }
    EXPECT_EQ(journalChecksum(bytes, 12345), 0x9a45cd89c1961aefull) << "from a seed";
}

TEST_F(JournalTest, AJournalHoldsItsFieldsInTheFormatsOrder) {
    JournalEntry entry;
    entry.path = "here/a.MONS";
    entry.identified = true;
    entry.device = 0x0102030405060708ull;
    entry.index = 0xF1F2F3F4F5F6F7F8ull;
    entry.before = randomBytes(kRecord, 7);
    entry.after = entry.before;
    entry.after[3] ^= 0xFF;
    entry.after[kRecord - 1] ^= 0x01;
    JournalWriter writer(files_);
    ASSERT_TRUE(writer.create(places_));
    ASSERT_TRUE(writer.add(entry));
    ASSERT_TRUE(writer.commit());

    const auto put = [](Bytes& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::string magic = "TAVO-JNL";
    Bytes expected(magic.begin(), magic.end());
    put(expected, 2, 4);
    put(expected, 0, 4);
    Bytes e;
    put(e, 0x4e454a54, 4);  // "TJEN"
    put(e, 1, 4);
    put(e, entry.device, 8);
    put(e, entry.index, 8);
    put(e, entry.path.size(), 4);
    put(e, kRecord, 4);
    put(e, kRecord, 4);
    put(e, 2 * 9, 4);  // two runs of one byte each
    e.insert(e.end(), entry.path.begin(), entry.path.end());
    e.insert(e.end(), entry.before.begin(), entry.before.end());
    for (const std::size_t at : {std::size_t{3}, kRecord - 1}) {
        put(e, at, 4);
        put(e, 1, 4);
        e.push_back(entry.after[at]);
    }
    const std::uint64_t sum = journalChecksum(e);
    put(e, sum, 8);
    expected.insert(expected.end(), e.begin(), e.end());
    // The journal's checksum: each entry's mixed into that of the header.
    std::uint64_t h = journalChecksum(Bytes(expected.begin(), expected.begin() + 16));
    h = (h ^ sum) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
    put(expected, 0x444e4a54, 4);  // "TJND"
    put(expected, 0, 4);
    put(expected, 1, 8);
    put(expected, h, 8);
    EXPECT_EQ(files_.files.at(places_.beside.path), expected);
}

TEST_F(JournalTest, ABatchOfManyFilesGoesOutABufferAtATimeAndReadsBackWhole) {
    constexpr std::size_t kFiles = 5000;  // some 6 MB of journal
    JournalWriter writer(files_);
    ASSERT_TRUE(writer.create(places_));
    JournalEntry entry;
    entry.before.assign(kRecord, 1);
    entry.after.assign(kRecord, 2);
    std::size_t largest = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        entry.path = "here/" + std::to_string(i) + ".MONS";
        ASSERT_TRUE(writer.add(entry));
        largest = std::max(largest, files_.files[places_.beside.path].size());
    }
    EXPECT_GT(largest, 0u) << "entries are written before the batch is whole";
    ASSERT_TRUE(writer.commit());
    std::size_t read = 0;
    std::string reason;
    EXPECT_EQ(readJournal(files_, places_.beside.path, [&](const JournalEntry& e) {
        EXPECT_EQ(e.path, "here/" + std::to_string(read) + ".MONS");
        ++read;
    }, reason), JournalState::Whole);
    EXPECT_EQ(read, kFiles);
}

// A journal cut short at any byte, or with any byte changed, counts as unfinished: it is
// removed and no file is touched, as its batch had written no record yet.
TEST_F(JournalTest, AJournalCutShortOrDamagedAnywhereIsUnfinishedAndTouchesNoFile) {
    addFile("here/a.MONS", 1);
    addFile("here/b.MONS", 2);
    writeJournal();
    const Bytes whole = files_.files[places_.beside.path];
    const std::map<std::string, Bytes> before = files_.files;
    const auto expectUnfinished = [&](const Bytes& journal, const std::string& what) {
        files_.files = before;
        // The files hold the batch's records: a recovery that took the journal for whole would
        // put the old ones back.
        putRecord("here/a.MONS", entries_[0].after);
        const Bytes a = files_.files["here/a.MONS"];
        files_.files[places_.beside.path] = journal;
        const Recovery recovery = recoverJournal(files_, places_);
        EXPECT_EQ(recovery.found, Recovery::Found::Unfinished) << what;
        EXPECT_TRUE(recovery.ok()) << what;
        EXPECT_FALSE(journalStands()) << what;
        EXPECT_EQ(files_.files["here/a.MONS"], a) << what;
        EXPECT_EQ(files_.files["here/b.MONS"], before.at("here/b.MONS")) << what;
    };
    for (std::size_t n = 0; n < whole.size(); ++n)
        expectUnfinished(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)), "cut at " + std::to_string(n));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        Bytes damaged = whole;
        damaged[i] ^= 0x20;
        expectUnfinished(damaged, "byte " + std::to_string(i) + " changed");
    }
    Bytes longer = whole;
    longer.push_back(0);
    expectUnfinished(longer, "a byte more");
}

TEST_F(JournalTest, NoJournalIsNothingToDo) {
    addFile("here/a.MONS", 1);
    const Recovery recovery = recoverJournal(files_, places_);
    EXPECT_EQ(recovery.found, Recovery::Found::Nothing);
    EXPECT_TRUE(recovery.ok());
    EXPECT_TRUE(recoveryLines(recovery).empty());
}

// Each decision of recovery, from what the file holds when it runs.
TEST_F(JournalTest, RecoveryPutsBackOnlyWhatHoldsTheOldOrTheNewRecordByteForByte) {
    struct Case {
        const char* name;
        // What happens to the file (its entry given) between the crash and the recovery.
        std::function<void(JournalTest&, const JournalEntry&)> crash;
        Recovered outcome;
        bool backToOld;  // the file afterwards holds its pre-image, the bytes behind it kept
    };
    const auto torn = [](const JournalEntry& e, std::size_t n) {
        Bytes record = e.before;
        std::copy_n(e.after.begin(), n, record.begin());
        return record;
    };
    const Case cases[] = {
        {"not written yet", [](JournalTest&, const JournalEntry&) {}, Recovered::AlreadyOld, true},
        {"written", [](JournalTest& t, const JournalEntry& e) { t.putRecord(e.path, e.after); }, Recovered::PutBack,
         true},
        {"torn at 512 bytes", [&](JournalTest& t, const JournalEntry& e) { t.putRecord(e.path, torn(e, 512)); },
         Recovered::PutBack, true},
        {"torn at one byte", [&](JournalTest& t, const JournalEntry& e) { t.putRecord(e.path, torn(e, 1)); },
         Recovered::PutBack, true},
        {"old and new sectors mixed",
         [&](JournalTest& t, const JournalEntry& e) {
             Bytes record = e.after;
             std::copy_n(e.before.begin() + 100, 200, record.begin() + 100);
             t.putRecord(e.path, record);
         },
         Recovered::PutBack, true},
        {"written since by another program",
         [](JournalTest& t, const JournalEntry& e) {
             Bytes record = e.after;
             while (record[300] == e.before[300] || record[300] == e.after[300]) ++record[300];
             t.putRecord(e.path, record);
         },
         Recovered::Other, false},
        {"gone", [](JournalTest& t, const JournalEntry& e) { t.files_.remove(e.path); }, Recovered::Gone, false},
        {"another file at its path",
         [](JournalTest& t, const JournalEntry& e) {
             const Bytes now = t.withRecord(e.path, e.after);
             t.files_.remove(e.path);
             t.files_.files[e.path] = now;  // the batch's record, but in a file of its own
         },
         Recovered::Replaced, false},
        {"shorter than its record",
         [](JournalTest& t, const JournalEntry& e) { t.files_.files[e.path].resize(100); }, Recovered::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetFiles();
        entries_.clear();
        const JournalEntry first = addFile("here/a.MONS", 1);
        const JournalEntry second = addFile("here/b.MONS", 2);
        const Bytes secondFile = files_.files["here/b.MONS"];
        writeJournal();
        // The batch wrote its first file, the second not yet, and stopped; then the case.
        const Bytes firstFile = files_.files["here/a.MONS"];
        putRecord("here/a.MONS", first.after);
        c.crash(*this, second);
        const bool present = files_.files.count("here/b.MONS") != 0;
        const Bytes left = present ? files_.files["here/b.MONS"] : Bytes();

        const Recovery recovery = recoverJournal(files_, places_);
        EXPECT_EQ(recovery.found, Recovery::Found::Batch);
        EXPECT_TRUE(recovery.ok());
        EXPECT_FALSE(journalStands());
        EXPECT_EQ(files_.files["here/a.MONS"], firstFile) << "the first file gets its old record back";
        if (c.backToOld) {
            EXPECT_EQ(files_.files["here/b.MONS"], secondFile);
        } else if (present) {
            EXPECT_EQ(files_.files["here/b.MONS"], left) << "left as the other program made it";
        } else {
            EXPECT_EQ(files_.files.count("here/b.MONS"), 0u);
        }
        const bool named = c.outcome != Recovered::AlreadyOld && c.outcome != Recovered::PutBack;
        ASSERT_EQ(recovery.named.size(), named ? 1u : 0u);
        if (named) {
            EXPECT_EQ(recovery.named[0].path, "here/b.MONS");
            EXPECT_EQ(recovery.named[0].outcome, c.outcome);
        }
        EXPECT_EQ(recovery.putBack, 1u + (c.outcome == Recovered::PutBack ? 1u : 0u));
        const std::vector<std::string> lines = recoveryLines(recovery);
        ASSERT_EQ(lines.size(), 1u + (named ? 1u : 0u));
        EXPECT_NE(lines[0].find("A batch of 2 files did not finish"), std::string::npos) << lines[0];
        if (named) {
            EXPECT_EQ(lines[1].find("\"here/b.MONS\" is left alone: "), 0u) << lines[1];
        }
    }
}

TEST_F(JournalTest, AFileTheBatchMadeIsRemovedUnlessAnotherProgramWroteIt) {
    struct Case {
        const char* name;
        std::function<void(MemoryFiles&, const JournalEntry&)> crash;
        Recovered outcome;
        bool removed;
    };
    const Case cases[] = {
        {"never made", [](MemoryFiles&, const JournalEntry&) {}, Recovered::NeverMade, true},
        {"made empty", [](MemoryFiles& f, const JournalEntry& e) { f.files[e.path] = {}; }, Recovered::Removed,
         true},
        {"made with part of the record",
         [](MemoryFiles& f, const JournalEntry& e) { f.files[e.path] = Bytes(e.after.begin(), e.after.begin() + 512); },
         Recovered::Removed, true},
        {"made whole", [](MemoryFiles& f, const JournalEntry& e) { f.files[e.path] = e.after; }, Recovered::Removed,
         true},
        {"written since by another program",
         [](MemoryFiles& f, const JournalEntry& e) {
             Bytes other = e.after;
             other.push_back(7);
             f.files[e.path] = other;
         },
         Recovered::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetFiles();
        entries_.clear();
        JournalEntry made;
        made.path = "here/new.MONS";
        made.created = true;
        made.after = randomBytes(kRecord, 9);
        entries_.push_back(made);
        writeJournal();
        c.crash(files_, made);
        const Bytes left = files_.files.count(made.path) ? files_.files[made.path] : Bytes();

        const Recovery recovery = recoverJournal(files_, places_);
        EXPECT_TRUE(recovery.ok());
        EXPECT_FALSE(journalStands());
        if (c.removed) {
            EXPECT_EQ(files_.files.count(made.path), 0u);
        } else {
            EXPECT_EQ(files_.files[made.path], left);
        }
        const bool named = c.outcome != Recovered::NeverMade;
        ASSERT_EQ(recovery.named.size(), named ? 1u : 0u);
        if (named) {
            EXPECT_EQ(recovery.named[0].outcome, c.outcome);
        }
    }
}

// A file that cannot be put back keeps the journal, so that a later recovery can finish.
TEST_F(JournalTest, AFileThatCannotBePutBackKeepsTheJournalForALaterRecovery) {
    const JournalEntry entry = addFile("here/a.MONS", 1);
    const Bytes old = files_.files["here/a.MONS"];
    writeJournal();
    putRecord("here/a.MONS", entry.after);
    {
        std::unique_ptr<OpenFile> holder;  // another program holds the file locked
        ASSERT_TRUE(files_.open("here/a.MONS", FileOps::Access::ReadWrite, holder));
        ASSERT_TRUE(holder->lock(Lock::Exclusive, {}));
        const Recovery held = recoverJournal(files_, places_);
        EXPECT_FALSE(held.ok());
        EXPECT_TRUE(held.kept);
        EXPECT_TRUE(journalStands());
        ASSERT_EQ(held.named.size(), 1u);
        EXPECT_EQ(held.named[0].outcome, Recovered::Failed);
        const std::vector<std::string> lines = recoveryLines(held);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "Cannot put back the record of \"here/a.MONS\": another program is reading or writing it.");
        EXPECT_NE(lines[2].find("is kept"), std::string::npos) << lines[2];
    }
    const Recovery later = recoverJournal(files_, places_);
    EXPECT_TRUE(later.ok());
    EXPECT_EQ(later.putBack, 1u);
    EXPECT_EQ(files_.files["here/a.MONS"], old);
    EXPECT_FALSE(journalStands());
}

// A file that the caller may not write is left as it is, and the journal kept for a caller
// that may.
TEST_F(JournalTest, AFileOutOfTheCallersReachIsLeftAndTheJournalKept) {
    const JournalEntry entry = addFile("here/a.MONS", 1);
    const Bytes old = files_.files["here/a.MONS"];
    writeJournal();
    putRecord("here/a.MONS", entry.after);
    const Bytes written = files_.files["here/a.MONS"];
    const Recovery refused = recoverJournal(files_, places_, [](const std::string& path, RecordTarget&) {
        return std::optional<std::string>("Cannot write \"" + path + "\": it is outside.");
    });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.kept);
    ASSERT_EQ(refused.named.size(), 1u);
    EXPECT_EQ(refused.named[0].outcome, Recovered::Refused);
    EXPECT_EQ(recoveryLines(refused).at(1), "Cannot write \"here/a.MONS\": it is outside.");
    EXPECT_EQ(files_.files["here/a.MONS"], written);
    EXPECT_TRUE(journalStands());
    const Recovery allowed = recoverJournal(files_, places_, [](const std::string&, RecordTarget&) { return std::optional<std::string>(); });
    EXPECT_TRUE(allowed.ok());
    EXPECT_EQ(files_.files["here/a.MONS"], old);
}

// A folder that cannot hold the journal has it in the state folder, where recovery finds it.
TEST_F(JournalTest, AFolderThatCannotHoldTheJournalHasItInTheStateFolder) {
    class ReadOnlyFolder : public MemoryFiles {
    public:
        FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
            if (access == Access::CreateNew && path.starts_with("here/"))
                return FileOpResult::failed("Permission denied");
            return MemoryFiles::open(path, access, out);
        }
    } readOnly;
    JournalEntry entry;
    entry.path = "here/a.MONS";
    entry.before = randomBytes(kRecord, 1);
    entry.after = randomBytes(kRecord, 2);
    readOnly.files[entry.path] = entry.before;
    JournalWriter writer(readOnly);
    ASSERT_TRUE(writer.create(places_));
    EXPECT_EQ(writer.place().path, "state/journal-x");
    ASSERT_TRUE(writer.add(entry));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readOnly.folderFlushes["state"], 1);
    readOnly.files[entry.path] = entry.after;

    const Recovery recovery = recoverJournal(readOnly, places_);
    EXPECT_EQ(recovery.found, Recovery::Found::Batch);
    EXPECT_EQ(recovery.journal, "state/journal-x");
    EXPECT_EQ(readOnly.files[entry.path], entry.before);
    EXPECT_EQ(readOnly.files.count("state/journal-x"), 0u);

    // Where neither place can hold it, nothing is made and the message names the folder's.
    JournalPlaces nowhere = places_;
    nowhere.fallback.reset();
    JournalWriter refused(readOnly);
    const FileResult made = refused.create(nowhere);
    EXPECT_EQ(made.message, "Cannot write the journal \"here/.tavo-journal\": Permission denied. Nothing was written.");
}

TEST_F(JournalTest, AJournalThatIsNotCommittedIsRemoved) {
    addFile("here/a.MONS", 1);
    {
        JournalWriter writer(files_);
        ASSERT_TRUE(writer.create(places_));
        ASSERT_TRUE(writer.add(entries_[0]));
        EXPECT_TRUE(journalStands());
    }
    EXPECT_FALSE(journalStands());
}

TEST(JournalPlacesTest, TheFallbackIsNamedAfterTheFolderInTheStateFolder) {
    const JournalPlaces here = journalPlaces(".");
    EXPECT_EQ(here.beside.path, std::string("./") + kJournalName);
    EXPECT_EQ(here.beside.folder, ".");
    ASSERT_TRUE(here.fallback);
    EXPECT_TRUE(here.fallback->makeFolder);
    EXPECT_NE(here.fallback->path.find("tavo-record"), std::string::npos) << here.fallback->path;
    const JournalPlaces again = journalPlaces(testing::utf8Of(std::filesystem::current_path()));
    ASSERT_TRUE(again.fallback);
    EXPECT_EQ(again.fallback->path, here.fallback->path) << "one folder, however it is named";
    const JournalPlaces other = journalPlaces("..");
    ASSERT_TRUE(other.fallback);
    EXPECT_NE(other.fallback->path, here.fallback->path);
}

}  // namespace
}  // namespace tavo
