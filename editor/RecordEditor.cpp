/*
 * Runs one editor window over one record file. openPath() reads the file, hold() spreads the
 * record to the boxes, the header view and the Edit menu, and apply() gathers the boxes into a
 * copy for writeChecked(), through which undoApply() and redoApply() write too. diskBytes_ keeps
 * the file's bytes as last read or written, loaded_ what the boxes yield untouched, and undo_ and
 * redo_ the bytes around each write. A failed read or write leaves the held record and its history
 * in place. show() must come first, since opening, applying and undoing all use window_.
 */
#include "editor/RecordEditor.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "editor/RecordView.h"
#include "editor/WindowJournal.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/RecordFile.h"
#include "record/Utf8.h"

namespace tavo {
namespace {

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

RecordEditor::RecordEditor(const EditorDefinition& definition, WindowFactory factory, FileOps& files)
    : definition_(definition),
      factory_(std::move(factory)),
      files_(files),
      image_(*definition.layout),
      loaded_(*definition.layout) {
    // Later methods dereference both pointers without asking again, so an incomplete definition is
    // refused here.
    if (!definition_.window || !definition_.bindings)
        throw std::invalid_argument("an editor needs a window and a binding table");
}

// An empty entry name in the definition means that the editor goes without that command.
bool RecordEditor::hasEntry(const std::string& entry) const {
    return !entry.empty() && definition_.window->menuEntry(entry);
}

// The window is made and its handlers connected on the first call only. close() merely hides it,
// so a later call brings back the same window with its record, typed text and history.
void RecordEditor::show() {
    if (!window_) {
        window_ = factory_(*definition_.window);
        for (const FieldBinding& b : *definition_.bindings) prepare(b, *window_);
        window_->onCommand(definition_.openCommand, [this] { open(); });
        window_->onCommand(definition_.applyCommand, [this] { apply(); });
        window_->onCommand(definition_.closeCommand, [this] { close(); });
        window_->onCloseRequest([this] { close(); });
        window_->onFileDropped([this](const std::string& path) { openChosen(path); });
        // The Edit menu's entries, where the window has them.
        const auto edit = [this](const std::string& entry, void (RecordEditor::*command)()) {
            // The member pointer is captured by value because the connection outlives this call.
            if (hasEntry(entry)) window_->onCommand(entry, [this, command] { (this->*command)(); });
        };
        edit(definition_.headerCommand, &RecordEditor::showHeader);
        edit(definition_.undoCommand, &RecordEditor::undoApply);
        edit(definition_.redoCommand, &RecordEditor::redoApply);
        updateHistory();
    }
    if (window_->visible()) {
        window_->raise();
    } else {
        window_->show();
    }
}

void RecordEditor::open() {
    // The dialog starts in the folder of the file the editor holds, if any, and lists the
    // files of the editor's kind first.
    FileChoice choice{.title = "Open File"};
    // With no file held, startFolder stays unset; a folder that cannot be expressed in UTF-8
    // becomes an empty string.
    if (const auto path = pathFromUtf8(path_); path && !path_.empty())
        choice.startFolder = utf8FromPath(path->parent_path()).value_or(std::string());
    for (const RecordKind& kind : recordKinds()) {
        if (kind.id != definition_.kind) continue;
        choice.title = "Open " + std::string(kind.title) + " File";
        choice.extension = kind.title;
    }
    const auto chosen = window_->chooseFile(choice);
    if (!chosen || chosen->empty()) return;
    openChosen(*chosen);
}

// Asks before opening a file whose extension names another kind. A name of no known kind, or an
// editor without a kind of its own, goes straight to openPath().
void RecordEditor::openChosen(const std::string& path) {
    const RecordKind* named = kindNamedBy(path);
    if (definition_.kind && named && named->id != definition_.kind) {
        const std::string start = inQuotes(path) + " is named as a " + std::string(named->title) + " file.";
        const std::string& here = definition_.window->caption;
        // The other editor is offered only when both handlers are set and the caption handler
        // knows that kind; otherwise the question has just "Open" and Cancel.
        const auto other = others_.caption && others_.open ? others_.caption(named->id) : std::nullopt;
        const Question question =
            other ? Question{start + " Open it in the " + *other + ", or here in the " + here + "?",
                             "Open Here", Question::Choice::Cancel, "Open in the " + *other}
                  : Question{start + " Open it in the " + here + " anyway?", "Open"};
        switch (window_->ask(question)) {
        case Question::Choice::Cancel:
        case Question::Choice::Further:  // not offered
            return;
        // This choice is offered only when a caption was found, which required others_.open to be
        // set.
        case Question::Choice::Alternative:
            others_.open(named->id, path);
            return;
        case Question::Choice::Proceed:
            break;
        }
    }
    openPath(path);
}

// Replaces the held record with the file's, without asking about unapplied values or about the
// file's kind; openChosen() does the latter beforehand.
void RecordEditor::openPath(const std::string& path) {
    // A batch of writes in the file's folder that did not finish is offered to be undone
    // first, so that the file is read as it was before that batch.
    const auto [folder, name] = journalFolderOf(path);
    const std::vector<std::string> recovered =
        offerRecovery(files_, folder, name, [this](const Question& q) { return window_->ask(q); });
    if (!recovered.empty()) window_->reportError(joinedLines(recovered));
    // Reading into a scratch image keeps the current record, path and history whole when the file
    // cannot be read.
    RecordImage scratch(*definition_.layout);
    if (const FileResult read = RecordFile::readRecord(path, scratch, files_); !read) {
        window_->reportError(read.message);
        return;
    }
    path_ = path;
    // The bytes are copied before hold() moves the scratch image away.
    diskBytes_ = copyOf(scratch.bytes());
    partWritten_ = false;
    // The steps hold whole records of the file open until now, so they must not be written to the
    // new one.
    undo_.clear();
    redo_.clear();
    hold(std::move(scratch));
}

// Without stored every box is reloaded; apply() passes the image it gathered from the boxes, so
// that boxes which already agree with the file are left alone.
void RecordEditor::hold(RecordImage image, const RecordImage* stored) {
    image_ = std::move(image);
    loadControls(stored);
    updateHeader();
    updateHistory();
}

void RecordEditor::loadControls(const RecordImage* stored) {
    const auto differs = [&](const FieldBinding& b) {
        return std::ranges::any_of(b.fields, [&](const FieldRef& f) {
            return !std::ranges::equal(image_.fieldBytes(f), stored->fieldBytes(f));
        });
    };
    // The null test must stay first, since differs() dereferences stored. Display bindings are
    // reloaded in either case.
    for (const FieldBinding& b : *definition_.bindings)
        if (!stored || b.kind == BindingKind::DisplayBinding || differs(b)) load(b, image_, *window_);
    // loaded_ is read back through the controls rather than just copied from image_. What the
    // boxes and afterApply make of an untouched record is then already in it, and
    // mayDropUnapplied() does not take that for an edit.
    loaded_ = image_;
    storeControls(loaded_);  // a loaded number box always holds a number that Apply takes
}

// Stops at the first box whose text is refused, when earlier boxes have already been stored, so
// callers pass an image they can discard. afterApply runs only once every binding has succeeded.
std::optional<ApplyFailure> RecordEditor::storeControls(RecordImage& into) const {
    for (const FieldBinding& b : *definition_.bindings)
        if (auto failure = tavo::apply(b, *window_, into)) return failure;
    if (definition_.afterApply) definition_.afterApply(*window_, into);
    return std::nullopt;
}

void RecordEditor::apply() {
    if (path_.empty()) {
        window_->reportError("No file is open yet, so there is nothing to write to. Open a file first.");
        return;
    }
    // Starting from image_ carries over the bytes that no binding covers, and a refused box leaves
    // image_ untouched.
    RecordImage scratch = image_;
    if (const auto failure = storeControls(scratch)) {
        window_->reportError(
            notAByteMessage(definition_.window->messageName(failure->control), toUtf8(failure->text)),
            failure->control);
        return;
    }
    auto written = writeChecked(scratch, diskBytes_, "the record in the editor",
                                "The editor still holds the whole record, so Apply can be tried again.");
    if (!written) return;
    // A new Apply starts from the present record, so steps taken back earlier no longer follow
    // from it.
    redo_.clear();
    remember(undo_, *written, false);
    // The boxes keep what the user typed, so that the next Apply stores and tests the same;
    // the marks, which no one types, and the header view show what the file now holds.
    hold(std::move(written->written), &scratch);
}

// What a file shorter than the record held cannot be put back without shortening it, nor
// anything from before.
void RecordEditor::remember(std::vector<Step>& history, const WriteReport& written, bool undone) {
    // Without the earlier bytes this write cannot be reversed, and older steps would start from a
    // state that can no longer be reached, so the whole history goes.
    if (!written.undo) {
        history.clear();
        return;
    }
    std::vector<std::uint8_t> wrote = copyOf(written.written.bytes());
    // A step always runs from the record before an Apply to the one after it. If Apply turned A
    // into B, its undo writes A over B; the written A is then the step's before and the replaced B
    // its after, and redo can use the same order.
    history.push_back(undone ? Step{std::move(wrote), *written.undo} : Step{*written.undo, std::move(wrote)});
}

bool RecordEditor::mayDropUnapplied(const std::string& command, const std::string& what) {
    RecordImage now = image_;
    // Text that a box would refuse counts as unapplied too. Both images start from image_ and pass
    // through storeControls(), so they differ only if the controls do.
    if (!storeControls(now) && now == loaded_) return true;
    const Question question{"Some boxes hold values that Apply has not written. " + command +
                                " drops them and shows " + what + ". " + command + " anyway?",
                            command};
    return window_->ask(question) == Question::Choice::Proceed;
}

void RecordEditor::undoApply() {
    const std::string what = "the record from before the last Apply";
    // The empty test comes first, so that no question is asked when there is nothing to undo.
    if (undo_.empty() || !mayDropUnapplied("Undo Apply", what)) return;
    RecordImage earlier(*definition_.layout);
    earlier.replaceBytes(undo_.back().before);
    const std::string retry = "The editor still holds the earlier record, so Undo Apply can be tried again.";
    // The change is stated from what that Apply left in the file. The bytes are passed as a copy
    // because a reload inside writeChecked() clears undo_.
    auto written = writeChecked(earlier, undo_.back().after, what, retry);
    if (!written) return;
    // The step moves to the other history only after the write has succeeded; until then Undo
    // Apply can be repeated.
    undo_.pop_back();
    remember(redo_, *written, true);
    hold(std::move(written->written));
}

// The mirror of undoApply(): it writes the step's after over its before and moves the step back to
// undo_. Unlike apply(), it keeps the remaining redo steps, which still follow from the record now
// written.
void RecordEditor::redoApply() {
    const std::string what = "the record that the last Undo Apply took back";
    if (redo_.empty() || !mayDropUnapplied("Redo Apply", what)) return;
    RecordImage later(*definition_.layout);
    later.replaceBytes(redo_.back().after);
    auto written = writeChecked(later, redo_.back().before, what,
                                "The editor still holds that record, so Redo Apply can be tried again.");
    if (!written) return;
    redo_.pop_back();
    remember(undo_, *written, false);
    hold(std::move(written->written));
}

// Returns a report only when the file has been written; in the other cases the user has decided or
// been told, and the caller just returns. It updates diskBytes_ and partWritten_ but leaves the
// image and the histories to the caller.
std::optional<WriteReport> RecordEditor::writeChecked(const RecordImage& image,
                                                      std::vector<std::uint8_t> changesFrom,
                                                      const std::string& what, const std::string& retry) {
    // Each write goes through the journal of the file's folder, after the recovery of a batch
    // there that did not finish, which is said before anything else.
    const auto [folder, name] = journalFolderOf(path_);
    const GuardedWrite write = journaledWrite(files_, folder, name, name, [this](const std::vector<std::string>& said) {
        window_->reportError(joinedLines(said));
    });
    const WriteRequest request{path_, path_, what, image, std::move(changesFrom), diskBytes_, partWritten_};
    WriteReport report = writeWithQuestions(request, [this](const Question& q) { return window_->ask(q); }, write);
    switch (report.outcome) {
    case WriteReport::Outcome::Cancelled:
        return std::nullopt;
    case WriteReport::Outcome::Reload:
        // A successful reload empties both histories, so a caller that gets nothing back must not
        // touch the step it was working on.
        openPath(path_);
        return std::nullopt;
    case WriteReport::Outcome::Failed:
        window_->reportError(report.message);
        return std::nullopt;
    case WriteReport::Outcome::PartWritten:
        // diskBytes_ keeps its old value while the flag records the unfinished write; the next
        // request carries both, until a full write or a fresh read resets the flag.
        partWritten_ = true;
        window_->reportError(report.message + " " + retry);
        return std::nullopt;
    case WriteReport::Outcome::Written:
        // A flush or a close that failed after every byte went out is said, and the write counts.
        if (!report.message.empty()) window_->reportError(report.message);
        break;
    }
    partWritten_ = false;
    // The next write is compared with what this one put in the file, not with what was first read.
    diskBytes_ = copyOf(report.written.bytes());
    return report;
}

void RecordEditor::close() { window_->hide(); }

// Each entry is enabled exactly while its history holds a step, so this must run after every
// change to undo_ or redo_; hold() does so for opening, applying, undoing and redoing.
void RecordEditor::updateHistory() {
    if (!window_) return;
    const std::pair<const std::string&, bool> entries[] = {{definition_.undoCommand, !undo_.empty()},
                                                           {definition_.redoCommand, !redo_.empty()}};
    for (const auto& [entry, enabled] : entries)
        if (hasEntry(entry)) window_->setCommandEnabled(entry, enabled);
}

void RecordEditor::showHeader() {
    // Once set, the flag stays set, and from then on each hold() refreshes the view through
    // updateHeader().
    headerShown_ = true;
    window_->showRecordView(recordView(definition_.window->caption, path_, image_));
}

// Only a view that Header has made is kept up to date.
void RecordEditor::updateHeader() {
    if (headerShown_) window_->updateRecordView(recordView(definition_.window->caption, path_, image_));
}

}  // namespace tavo
