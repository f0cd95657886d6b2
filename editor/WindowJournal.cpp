/*
 * Sends a window's file writes through a journal kept per folder, so that a batch cut short can be
 * put back. A write takes the folder's lock, recovers what an earlier batch left, and only then
 * journals the bytes before and after and writes the records. The single-file form wraps the batch
 * form and turns a batch that did not begin into an untouched result. An offered recovery takes
 * the lock only after the user has agreed.
 */
#include "editor/WindowJournal.h"

#include <filesystem>

#include "record/FolderBatch.h"
#include "record/Notation.h"
#include "record/RecordKinds.h"
#include "record/Utf8.h"

namespace tavo {

// A bare name such as "A.MONS" has an empty parent path and gives "." and "A.MONS". A path that
// cannot be converted also gets ".", with its whole text as the name.
std::pair<std::string, std::string> journalFolderOf(const std::string& path) {
    const std::optional<std::filesystem::path> named = pathFromUtf8(path);
    if (!named) return {".", path};
    std::string folder = utf8FromPath(named->parent_path()).value_or(std::string());
    return {folder.empty() ? std::string(".") : std::move(folder),
            utf8FromPath(named->filename()).value_or(path)};
}

JournalReach windowReach(const std::string& folder, const std::string& own) {
    // Both strings are captured by copy, so the returned function may outlive the arguments. For
    // `own` the target's kind can be null; an empty `own` admits only names of a known kind.
    return [folder, own](const std::string& path, RecordTarget& target) -> std::optional<std::string> {
        const RecordKind* kind = kindNamedBy(path);
        if (!kind && (own.empty() || path != own))
            return "Cannot put back " + inQuotes(path) + ": its name names no kind of record file.";
        target = RecordTarget::at(pathInFolder(folder, path));
        target.beneath = true;
        target.folder = folder;
        target.relative = path;
        target.kind = kind;
        return std::nullopt;
    };
}

std::vector<std::string> offerRecovery(FileOps& files, const std::string& folder, const std::string& own,
                                       const Asker& ask) {
    if (!unfinishedBatchIn(files, folder)) return {};
    const Question question{"A batch of writes in " + inQuotes(folder) +
                                " did not finish. Put back the files it changed? Cancel leaves them as they are,"
                                " and the next Apply there puts them back first.",
                            "Put Back", Question::Choice::Proceed};
    if (ask(question) != Question::Choice::Proceed) return {};
    // The question was answered without the lock, so recovery works on what the folder holds once
    // the lock is taken, which may no longer be what the check above saw.
    FolderBatch batch(files, folder);
    if (const FileOpResult locked = batch.lock(files.lockWait); !locked)
        return {"Cannot lock the folder " + inQuotes(folder) + ": " + locked.reason + "."};
    return recoveryLines(batch.recover(windowReach(folder, own)));
}

// The line break goes in front of a line once there is text, so an empty list gives an empty text
// and the last line gets no break after it.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

JournaledWrites writeJournaled(FileOps& files, const std::string& folder, const std::string& own,
                               std::span<const JournaledWrite> writes) {
    JournaledWrites done;
    FolderBatch batch(files, folder);
    if (const FileOpResult locked = batch.lock(files.lockWait); !locked) {
        done.failure = "Cannot lock the folder " + inQuotes(folder) + ": " + locked.reason + ". Nothing was written.";
        return done;
    }
    const Recovery recovery = batch.recover(windowReach(folder, own));
    done.recovered = recoveryLines(recovery);
    // The recovered lines are already stored at this point, so the caller can still report what
    // was put back although nothing new is written.
    if (!recovery.ok()) {
        done.failure = "Nothing was written: a batch of writes in " + inQuotes(folder) +
                       " that did not finish is not wholly undone.";
        return done;
    }
    // The first callback hands over one journal entry per file and ends at the first that cannot
    // be added; the second does the record writes.
    const FolderBatch::Written written = batch.write(
        [&](const FolderBatch::Add& add) {
            JournalEntry entry;  // the same room for every file
            for (const JournaledWrite& w : writes) {
                const auto after = w.record->bytes();
                entry.path = w.name;
                entry.before.assign(w.held.begin(), w.held.end());
                entry.after.assign(after.begin(), after.end());
                if (FileResult added = add(entry); !added) return added;
            }
            return FileResult::success();
        },
        [&] {
            // A write that fails does not stop the ones after it, so results match writes index by
            // index.
            for (const JournaledWrite& w : writes)
                done.results.push_back(RecordFile::writeRecordIfUnchanged(w.target, *w.record, w.held, files));
        });
    if (!written.journal)
        done.failure = written.journal.message;
    else if (!written.removal)
        done.removal = written.removal.message +
                       " Until it is gone, the next Apply or writing command there puts back what this one wrote.";
    return done;
}

GuardedWrite journaledWrite(FileOps& files, std::string folder, std::string name, std::string own,
                            std::function<void(const std::vector<std::string>&)> tell) {
    // `files` is held by reference and must outlive the returned function; the strings and `tell`
    // are moved into it.
    return [&files, folder = std::move(folder), name = std::move(name), own = std::move(own),
            tell = std::move(tell)](const RecordTarget& target, const RecordImage& record,
                                    std::span<const std::uint8_t> held) {
        const JournaledWrite one{name, target, &record, held};
        JournaledWrites done = writeJournaled(files, folder, own, std::span(&one, 1));
        if (!done.recovered.empty()) tell(done.recovered);
        if (!done.failure.empty()) {
            WriteResult refused;
            refused.outcome = WriteOutcome::Untouched;
            refused.message = std::move(done.failure);
            return refused;
        }
        // Once the failure is known to be empty the batch has run its one write, so there is a
        // result to take.
        WriteResult& written = done.results.front();
        // A journal that still stands leaves the write's outcome as it is; its sentence only joins
        // the message.
        if (!done.removal.empty())
            written.message += (written.message.empty() ? "" : " ") + done.removal;
        return std::move(written);
    };
}

}  // namespace tavo
