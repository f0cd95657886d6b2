#include "editor/RecordEditor.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "editor/RecordView.h"
#include "record/CharMap.h"
#include "record/RecordFile.h"

namespace tavo {

RecordEditor::RecordEditor(const EditorDefinition& definition, WindowFactory factory)
    : definition_(definition), factory_(std::move(factory)), image_(*definition.layout) {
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
        window_->onFileDropped([this](const std::string& path) { openPath(path); });
        if (!definition_.headerCommand.empty() && definition_.window->menuEntry(definition_.headerCommand))
            window_->onCommand(definition_.headerCommand, [this] { showHeader(); });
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
    openPath(*chosen);
}

void RecordEditor::openPath(const std::string& path) {
    RecordImage scratch(*definition_.layout);
    if (const FileResult read = RecordFile::readRecord(path, scratch); !read) {
        window_->reportError(read.message);
        return;
    }
    image_ = std::move(scratch);
    path_ = path;
    loadControls();
    updateHeader();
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
    if (const WriteResult written = RecordFile::writeRecord(path_, scratch); !written) {
        window_->reportError(written.message);
        return;
    }
    image_ = std::move(scratch);
    updateHeader();
}

void RecordEditor::close() { window_->hide(); }

void RecordEditor::showHeader() {
    headerShown_ = true;
    window_->showRecordView(recordView(definition_.window->caption, path_, image_));
}

// Only a view that Header has made is kept up to date.
void RecordEditor::updateHeader() {
    if (headerShown_) window_->updateRecordView(recordView(definition_.window->caption, path_, image_));
}

}  // namespace tavo
