// The windows' writes through the journal of their folder, as tavo-record's: an editor's Apply
// in the folder of its file, the table window's Apply as one batch in its folder. Each leaves
// no journal behind; a journal that a batch left unfinished is offered at Open, put back on
// yes, and on no put back first by the next Apply, which says so; and an Apply that cannot
// take the folder's lock or write its journal writes nothing, says why, and keeps every
// value typed.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/RecordEditor.h"
#include "editor/RecordTable.h"
#include "editor/frmProj.h"
#include "record/FileOps.h"
#include "record/Journal.h"
#include "record/Notation.h"
#include "record/RecordKinds.h"
#include "tests/editor/ReadFolder.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::contents;
using Choice = Question::Choice;

constexpr std::size_t kProjRecord = 256;
constexpr std::size_t kDamage = 177;  // a byte of the PROJ record, shown in txtDamage
constexpr std::size_t kMonsRecord = 576;

Bytes first(const Bytes& bytes, std::size_t n) { return {bytes.begin(), bytes.begin() + static_cast<long>(n)}; }

Bytes withRecord(Bytes bytes, const Bytes& record) {
    std::copy(record.begin(), record.end(), bytes.begin());
    return bytes;
}

// A finished journal of one file, as a batch leaves it that stopped after writing the file:
// the file holds `after` now, and `before` was its record.
void plantJournal(const std::string& folder, const std::string& name, const Bytes& before, const Bytes& after) {
    JournalEntry entry;
    entry.path = name;
    entry.before = before;
    entry.after = after;
    JournalWriter journal(systemFileOps());
    ASSERT_TRUE(journal.create(journalPlaces(folder)));
    ASSERT_TRUE(journal.add(entry));
    ASSERT_TRUE(journal.commit());
}

std::string offered(const std::string& folder) {
    return "A batch of writes in " + inQuotes(folder) +
           " did not finish. Put back the files it changed? Cancel leaves them as they are, and the next Apply"
           " there puts them back first.";
}

std::string undone(const std::string& folder) {
    return "A batch of 1 file did not finish; it is undone (journal " + inQuotes(folder + "/" + kJournalName) +
           "): the old record is back in 1 file; 0 files had not been written yet.";
}

// The PROJ editor over a file of the folder, on file operations that the test can make fail.
class EditorJournalTest : public ::testing::Test {
protected:
    EditorJournalTest() : editor_(projEditor(), windows_.factory(), files_) {
        editor_.show();
        folder_ = testing::utf8Of(temp_.path());
        old_ = testing::randomBytes(kProjRecord + 44, 1);
        old_[kDamage] = 10;
        path_ = temp_.file("unit.proj", old_);
    }

    testing::FakeWindow& window() { return windows_.last(); }
    bool journalStands() const { return fs::exists(temp_.path() / kJournalName); }
    void applyDamage(const std::string& value) {
        window().setText("txtDamage", value);
        window().fire("Command1");
    }

    testing::TempFolder temp_;
    testing::FaultyFileOps files_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
    std::string folder_, path_;
    Bytes old_;
};

// The journal is made before the record is written, and goes once it is.
TEST_F(EditorJournalTest, ApplyWritesThroughTheJournalOfTheFilesFolderAndLeavesNone) {
    editor_.openPath(path_);
    std::vector<std::string> opened;
    files_.beforeOpen = [&](const std::string& path, FileOps::Access access) {
        if (access != FileOps::Access::Read) opened.push_back(path);
    };
    applyDamage("77");
    EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
    EXPECT_TRUE(window().questions.empty());
    EXPECT_EQ(contents(path_)[kDamage], 77);
    const std::vector<std::string> expected{folder_ + "/" + kJournalName, path_};
    EXPECT_EQ(opened, expected) << "the journal first, then the record";
    EXPECT_FALSE(journalStands());
}

TEST_F(EditorJournalTest, AnUnfinishedBatchIsOfferedAtOpenAndPutBackOnYes) {
    const Bytes written = withRecord(old_, testing::randomBytes(kProjRecord, 2));
    testing::writeFile(path_, written);
    plantJournal(folder_, "unit.proj", first(old_, kProjRecord), first(written, kProjRecord));

    window().questionAnswers = {Choice::Proceed};
    editor_.openPath(path_);
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_EQ(window().questions[0].text, offered(folder_));
    EXPECT_EQ(window().questions[0].proceed, "Put Back");
    EXPECT_EQ(window().questions[0].defaultChoice, Choice::Proceed);
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message, undone(folder_));
    EXPECT_EQ(contents(path_), old_);
    EXPECT_EQ(first(Bytes(editor_.image().bytes().begin(), editor_.image().bytes().end()), kProjRecord),
              first(old_, kProjRecord))
        << "the editor reads the file as it is put back";
    EXPECT_FALSE(journalStands());
}

// Left at Open, the batch is put back by the next Apply before it writes; the file then holds
// the old record, which the editor did not read, so Apply asks before it writes over it.
TEST_F(EditorJournalTest, AnUnfinishedBatchLeftAtOpenIsPutBackFirstByTheNextApply) {
    const Bytes written = withRecord(old_, testing::randomBytes(kProjRecord, 3));
    testing::writeFile(path_, written);
    plantJournal(folder_, "unit.proj", first(old_, kProjRecord), first(written, kProjRecord));

    window().questionAnswers = {Choice::Cancel};
    editor_.openPath(path_);
    ASSERT_EQ(window().questions.size(), 1u);
    EXPECT_TRUE(window().errors.empty());
    EXPECT_EQ(contents(path_), written);
    EXPECT_TRUE(journalStands());

    window().questionAnswers = {Choice::Proceed};  // Write My Changes
    applyDamage("77");
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_EQ(window().errors[0].message, undone(folder_));
    ASSERT_EQ(window().questions.size(), 2u);
    EXPECT_NE(window().questions[1].text.find("has changed on disk"), std::string::npos) << window().questions[1].text;
    Bytes expected = old_;
    expected[kDamage] = 77;
    EXPECT_EQ(contents(path_), expected) << "the change typed, over the record put back";
    EXPECT_FALSE(journalStands());
}

// A journal comes with its folder, perhaps from someone else: the editor puts back files
// named as a kind and its own file, whatever its name, each beneath the folder; any other
// it names and leaves as it is.
TEST_F(EditorJournalTest, RecoveryPutsBackOnlyFilesOfAKindOrTheEditorsOwnBeneathTheFolder) {
    testing::TempFolder elsewhere;
    const std::string far = elsewhere.file("far.proj", old_);
    std::error_code noLinks;  // where the system lets no test make links, that case goes
    fs::create_directory_symlink(elsewhere.path(), temp_.path() / "away", noLinks);
    struct Case {
        std::string opened;  // the editor's file
        std::string named;   // the file that the journal names, by its path in the folder
        std::string target;  // where that file is
        bool putBack;
    };
    std::vector<Case> cases = {
        {"unit.proj", "other.proj", temp_.pathTo("other.proj"), true},
        {"unit.bin", "unit.bin", temp_.pathTo("unit.bin"), true},
        {"unit.proj", ".bashrc", temp_.pathTo(".bashrc"), false},
    };
    if (!noLinks) cases.push_back({"unit.proj", "away/far.proj", far, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Bytes written = withRecord(old_, testing::randomBytes(kProjRecord, 5));
        temp_.file(c.opened, old_);
        testing::writeFile(c.target, written);
        fs::remove(temp_.path() / kJournalName);
        plantJournal(folder_, c.named, first(old_, kProjRecord), first(written, kProjRecord));
        window().errors.clear();
        window().questionAnswers = {Choice::Proceed};
        editor_.openPath(temp_.pathTo(c.opened));
        ASSERT_EQ(window().errors.size(), 1u);
        const std::string& said = window().errors[0].message;
        EXPECT_EQ(contents(c.target), c.putBack ? old_ : written) << said;
        if (c.putBack) {
            EXPECT_FALSE(journalStands()) << said;
        } else {
            // Named and kept, so that nothing of the batch is forgotten: not taken for a file
            // that is gone because the program runs in another folder.
            EXPECT_NE(said.find(inQuotes(c.named)), std::string::npos) << said;
            EXPECT_TRUE(journalStands()) << said;
        }
    }
}

// Whatever stops the batch before its first record, nothing is written, the message says
// why, and the boxes keep what was typed, so that Apply can be tried again.
TEST_F(EditorJournalTest, AnApplyThatCannotLockTheFolderOrWriteItsJournalWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(testing::FaultyFileOps&, std::unique_ptr<OpenFile>&)> inject;
        std::string message;
    };
    const Case cases[] = {
        {"another batch holds the folder",
         [&](testing::FaultyFileOps& files, std::unique_ptr<OpenFile>& held) {
             ASSERT_TRUE(systemFileOps().lockFolder(folder_, std::chrono::milliseconds(0), held));
             files.lockWait = std::chrono::milliseconds(10);
         },
         "Cannot lock the folder " + inQuotes(folder_) +
             ": another program is writing files in it. Nothing was written."},
        {"the journal's write fails",
         [](testing::FaultyFileOps& files, std::unique_ptr<OpenFile>&) {
             files.writes = {testing::WriteStep::fails("Input/output error")};
         },
         "Cannot write the journal " + inQuotes(folder_ + "/" + kJournalName) +
             ": Input/output error. Nothing was written."},
        {"the journal's flush fails",
         [](testing::FaultyFileOps& files, std::unique_ptr<OpenFile>&) { files.flushFailure = "Input/output error"; },
         "Cannot write the journal " + inQuotes(folder_ + "/" + kJournalName) +
             ": Input/output error. Nothing was written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(path_, old_);
        editor_.openPath(path_);
        window().errors.clear();
        std::unique_ptr<OpenFile> held;
        c.inject(files_, held);
        applyDamage("77");
        ASSERT_EQ(window().errors.size(), 1u);
        EXPECT_EQ(window().errors[0].message, c.message);
        EXPECT_EQ(contents(path_), old_);
        EXPECT_FALSE(journalStands());
        EXPECT_EQ(window().text("txtDamage"), "77") << "what was typed stays";

        held.reset();
        files_ = testing::FaultyFileOps();  // the disk works again
        window().errors.clear();
        window().fire("Command1");
        EXPECT_TRUE(window().errors.empty()) << window().errors.front().message;
        EXPECT_EQ(contents(path_)[kDamage], 77);
    }
}

// The table window's model over MONS files of a folder.
class TableJournalTest : public ::testing::Test {
protected:
    TableJournalTest() : table_(*findKind("mons"), files_) {
        folder_ = testing::utf8Of(temp_.path());
        unsigned seed = 10;
        for (const char* name : {"a.MONS", "b.MONS", "c.MONS"}) {
            old_[name] = testing::randomBytes(kMonsRecord + 20, ++seed);
            temp_.file(name, old_[name]);
        }
    }

    void read() { testing::readFolder(table_, folder_, false); }
    void edit(const std::string& name, const std::string& health) {
        for (std::size_t row = 0; row < table_.rowCount(); ++row) {
            if (table_.fileName(row) != name) continue;
            ASSERT_EQ(table_.setCell(row, *table_.columnOf("Health"), health), std::nullopt);
        }
    }
    Bytes file(const std::string& name) const { return contents(temp_.pathTo(name)); }
    bool journalStands() const { return fs::exists(temp_.path() / kJournalName); }
    std::size_t health() const { return findField(*findKind("mons"), "Health")->ref.offset(); }

    RecordTable::Asker asker() {
        return [this](const Question& q) {
            asked_.push_back(q);
            if (answers_.empty()) return Choice::Cancel;
            const Choice c = answers_.front();
            answers_.pop_front();
            return c;
        };
    }

    testing::TempFolder temp_;
    testing::FaultyFileOps files_;
    RecordTable table_;
    std::string folder_;
    std::map<std::string, Bytes> old_;
    std::deque<Choice> answers_;
    std::vector<Question> asked_;
};

// The files of one Apply go out through one journal, made once, and gone after.
TEST_F(TableJournalTest, ApplyWritesItsFilesThroughOneJournalAndLeavesNone) {
    read();
    edit("a.MONS", "7");
    edit("c.MONS", "8");
    int journals = 0;
    files_.beforeOpen = [&](const std::string& path, FileOps::Access access) {
        journals += testing::isJournal(path) && access == FileOps::Access::CreateNew;
    };
    const RecordTable::Outcome outcome = table_.apply(asker());
    EXPECT_EQ(outcome.written, 2u);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(outcome.recovered.empty());
    EXPECT_EQ(journals, 1);
    EXPECT_EQ(file("a.MONS")[health()], 7);
    EXPECT_EQ(file("c.MONS")[health()], 8);
    EXPECT_EQ(file("b.MONS"), old_["b.MONS"]);
    EXPECT_FALSE(journalStands());
    EXPECT_TRUE(asked_.empty());
}

// A batch that stopped after writing b.MONS: offered when the folder opens; on yes put back,
// on no put back first by the next Apply, whichever files that Apply writes.
TEST_F(TableJournalTest, AnUnfinishedBatchIsOfferedAtOpenAndPutBackOnYesOrByTheNextApply) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const Bytes written = withRecord(old_["b.MONS"], testing::randomBytes(kMonsRecord, 4));
        testing::writeFile(temp_.pathTo("b.MONS"), written);
        testing::writeFile(temp_.pathTo("a.MONS"), old_["a.MONS"]);
        plantJournal(folder_, "b.MONS", first(old_["b.MONS"], kMonsRecord), first(written, kMonsRecord));

        table_.reset(folder_);
        asked_.clear();
        answers_ = {yes ? Choice::Proceed : Choice::Cancel};
        const std::vector<std::string> said = table_.offerRecovery(asker());
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0].text, offered(folder_));
        read();
        if (yes) {
            EXPECT_EQ(said, std::vector<std::string>{undone(folder_)});
            EXPECT_EQ(file("b.MONS"), old_["b.MONS"]);
            EXPECT_FALSE(journalStands());
            continue;
        }
        EXPECT_TRUE(said.empty());
        EXPECT_EQ(file("b.MONS"), written);
        EXPECT_TRUE(journalStands());
        edit("a.MONS", "7");
        const RecordTable::Outcome outcome = table_.apply(asker());
        EXPECT_EQ(outcome.recovered, std::vector<std::string>{undone(folder_)});
        EXPECT_EQ(outcome.written, 1u);
        EXPECT_EQ(file("b.MONS"), old_["b.MONS"]);
        EXPECT_EQ(file("a.MONS")[health()], 7);
        EXPECT_FALSE(journalStands());
    }
}

// No journal stands, or the folder's lock is held by a batch that is running: nothing is asked.
TEST_F(TableJournalTest, NothingIsOfferedWithoutAJournalOrWhileABatchHoldsTheFolder) {
    table_.reset(folder_);
    EXPECT_TRUE(table_.offerRecovery(asker()).empty());
    plantJournal(folder_, "b.MONS", first(old_["b.MONS"], kMonsRecord), first(old_["a.MONS"], kMonsRecord));
    std::unique_ptr<OpenFile> running;
    ASSERT_TRUE(systemFileOps().lockFolder(folder_, std::chrono::milliseconds(0), running));
    EXPECT_TRUE(table_.offerRecovery(asker()).empty());
    EXPECT_TRUE(asked_.empty());
}

TEST_F(TableJournalTest, AnApplyWhoseJournalCannotBeWrittenWritesNothingAndKeepsTheValues) {
    read();
    edit("a.MONS", "7");
    edit("b.MONS", "8");
    files_.writes = {testing::WriteStep::fails("Input/output error")};
    const RecordTable::Outcome outcome = table_.apply(asker());
    EXPECT_EQ(outcome.stopped, "Cannot write the journal " + inQuotes(folder_ + "/" + kJournalName) +
                                   ": Input/output error. Nothing was written.");
    EXPECT_EQ(outcome.written, 0u);
    EXPECT_TRUE(outcome.failures.empty());
    for (const auto& [name, bytes] : old_) EXPECT_EQ(file(name), bytes) << name;
    EXPECT_FALSE(journalStands());
    EXPECT_EQ(table_.unappliedFiles(), 2u);
    EXPECT_FALSE(table_.canUndo());

    const RecordTable::Outcome again = table_.apply(asker());
    EXPECT_EQ(again.written, 2u);
    EXPECT_EQ(file("b.MONS")[health()], 8);
}

}  // namespace
}  // namespace tavo
