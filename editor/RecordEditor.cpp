#include "editor/RecordEditor.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "editor/RecordView.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo {
namespace {

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

RecordEditor::RecordEditor(const EditorDefinition& definition, WindowFactory factory, FileOps& files)
    : definition_(definition), factory_(std::move(factory)), files_(files), image_(*definition.layout) {
    if (!definition_.window || !definition_.bindings)
        throw std::invalid_argument("an editor needs a window and a binding table");
}

void RecordEditor::show() {
    if (!window_) {
        window_ = factory_(*definition_.window);
        window_->onCommand(definition_.openCommand, [this] { open(); });
        window_->onCommand(definition_.applyCommand, [this] { apply(); });
        window_->onCommand(definition_.closeCommand, [this] { close(); });
        window_->onCloseRequest([this] { close(); });
        window_->onFileDropped([this](const std::string& path) { openChosen(path); });
        if (!definition_.headerCommand.empty() && definition_.window->menuEntry(definition_.headerCommand))
            window_->onCommand(definition_.headerCommand, [this] { showHeader(); });
        if (!definition_.undoCommand.empty() && definition_.window->menuEntry(definition_.undoCommand)) {
            window_->onCommand(definition_.undoCommand, [this] { undoApply(); });
            updateUndo();
        }
    }
    if (window_->visible()) {
        window_->raise();
    } else {
        window_->show();
    }
}

void RecordEditor::open() {
    const std::string folder = path_.empty() ? std::string() : std::filesystem::path(path_).parent_path().string();
    const auto chosen = window_->chooseFile(folder);
    if (!chosen || chosen->empty()) return;
    openChosen(*chosen);
}

void RecordEditor::openChosen(const std::string& path) {
    const std::optional<EditorKind> named = editorKindOf(path);
    if (definition_.fileKind && named && named != definition_.fileKind) {
        const Question question{inQuotes(path) + " is named as a " + std::string(kindName(*named)) +
                                    " file. Open it in the " +
                                    definition_.window->caption + " anyway?",
                                "Open"};
        if (!window_->ask(question)) return;
    }
    openPath(path);
}

void RecordEditor::openPath(const std::string& path) {
    RecordImage scratch(*definition_.layout);
    if (const FileResult read = RecordFile::readRecord(path, scratch, files_); !read) {
        window_->reportError(read.message);
        return;
    }
    image_ = std::move(scratch);
    path_ = path;
    diskBytes_ = copyOf(image_.bytes());
    partWritten_ = false;
    undo_.clear();
    loadControls();
    updateHeader();
    updateUndo();
}

void RecordEditor::loadControls() {
    for (const FieldBinding& b : *definition_.bindings) load(b, image_, *window_);
}

void RecordEditor::apply() {
    if (path_.empty()) {
        window_->reportError("No file is open yet, so there is nothing to write to. Open a file first.");
        return;
    }
    RecordImage scratch = image_;
    for (const FieldBinding& b : *definition_.bindings) {
        if (const auto failure = tavo::apply(b, *window_, scratch)) {
            window_->reportError(
                notAByteMessage(definition_.window->describe(failure->control), toUtf8(failure->text)),
                failure->control);
            return;
        }
    }
    if (definition_.afterApply) definition_.afterApply(*window_, scratch);
    auto replaced = writeChecked(scratch, "the record in the editor",
                                 "The editor still holds the whole record, so Apply can be tried again.");
    if (!replaced) return;
    // What a file shorter than the record held cannot be put back without shortening it.
    if (replaced->size() == image_.size())
        undo_.push_back(std::move(*replaced));
    else
        undo_.clear();
    image_ = std::move(scratch);
    updateHeader();
    updateUndo();
}

void RecordEditor::undoApply() {
    if (undo_.empty()) return;
    RecordImage earlier(*definition_.layout);
    earlier.replaceBytes(undo_.back());
    if (!writeChecked(earlier, "the record from before the last Apply",
                      "The editor still holds the earlier record, so Undo Apply can be tried again."))
        return;
    undo_.pop_back();
    image_ = std::move(earlier);
    loadControls();
    updateHeader();
    updateUndo();
}

std::optional<std::vector<std::uint8_t>> RecordEditor::writeChecked(const RecordImage& image,
                                                                    const std::string& what,
                                                                    const std::string& retry) {
    WriteResult written = RecordFile::writeRecordIfUnchanged(path_, image, diskBytes_, files_);
    if (written.changed) {
        const std::size_t now = written.replaced.size();
        const std::string change =
            now < image.size() ? " now holds " + std::to_string(now) + " bytes, fewer than the " +
                                     std::to_string(image.size()) + " bytes of the record."
            : partWritten_     ? " may still hold part of the record from the write that failed."
                               : " has changed on disk since the editor last read or wrote it.";
        const Question question{inQuotes(path_) + change + " Overwrite it with " + what + "?", "Overwrite"};
        if (!window_->ask(question)) return std::nullopt;
        written = RecordFile::writeRecord(path_, image, files_);
    }
    switch (written.outcome) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::MayNotBeOnDisk:
            // Every byte went out, but the flush or the close failed: the file holds the new
            // record as far as anyone can read it, so it counts as written once that is said.
            window_->reportError(written.message);
            break;
        case WriteOutcome::MayHoldPart:
            partWritten_ = true;
            window_->reportError(written.message + " " + retry);
            return std::nullopt;
        case WriteOutcome::Untouched:
        case WriteOutcome::Restored:
            window_->reportError(written.message);
            return std::nullopt;
    }
    partWritten_ = false;
    diskBytes_ = copyOf(image.bytes());
    return std::move(written.replaced);
}

void RecordEditor::close() { window_->hide(); }

void RecordEditor::updateUndo() {
    if (window_ && !definition_.undoCommand.empty() && definition_.window->menuEntry(definition_.undoCommand))
        window_->setCommandEnabled(definition_.undoCommand, !undo_.empty());
}

void RecordEditor::showHeader() {
    headerShown_ = true;
    window_->showRecordView(recordView(definition_.window->caption, path_, image_));
}

// Only a view that Header has made is kept up to date.
void RecordEditor::updateHeader() {
    if (headerShown_) window_->updateRecordView(recordView(definition_.window->caption, path_, image_));
}

}  // namespace tavo
