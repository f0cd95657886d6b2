/*
 * Connects the main window, the editors and the table windows. Paths from openFiles() and files
 * that one editor hands to another both go through openIn(), which has showEditor() build the
 * editor if needed before the file is opened in it. start() must run before openFiles(), which
 * reports through the main window.
 */
#include "editor/Program.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "editor/frmMain.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo {

Program::Program(WindowFactory factory, std::function<void()> quit)
    : factory_(std::move(factory)), quit_(std::move(quit)) {}

// Only the address is kept, so the definition must outlive the program object.
void Program::addEditor(Kind kind, const EditorDefinition& definition) { definitions_[kind] = &definition; }

void Program::showEditor(Kind kind) {
    // For a kind without a definition this leaves a null entry in the map, which editor() returns
    // as null just like a missing one.
    auto& editor = editors_[kind];
    if (!editor) {
        const auto definition = definitions_.find(kind);
        if (definition == definitions_.end()) return;
        editor = std::make_unique<RecordEditor>(*definition->second, factory_);
        // Both handlers capture this, so the program object must stay at its address as long as
        // its editors live.
        editor->setOtherEditors({[this](Kind other) -> std::optional<std::string> {
                                     const auto it = definitions_.find(other);
                                     if (it == definitions_.end()) return std::nullopt;
                                     return it->second->window->caption;
                                 },
                                 [this](Kind other, const std::string& path) { openIn(other, path); }});
    }
    editor->show();
}

RecordEditor* Program::editor(Kind kind) const {
    const auto it = editors_.find(kind);
    return it == editors_.end() ? nullptr : it->second.get();
}

void Program::start() {
    main_ = factory_(frmMain);
    connectMainWindow(*main_, *this);
    main_->show();
}

bool Program::openIn(Kind kind, const std::string& path) {
    showEditor(kind);
    RecordEditor* shown = editor(kind);
    if (shown) shown->openPath(path);
    return shown != nullptr;
}

void Program::chooseTable(Kind kind) {
    if (tables_.choose) tables_.choose(kind);
}

namespace {

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// folder, as does a path that pathFromUtf8() cannot convert.
bool isFolder(const std::string& path) {
    const std::optional<std::filesystem::path> p = pathFromUtf8(path);
    std::error_code error;
    return p && std::filesystem::is_directory(*p, error);
}

}  // namespace

void Program::openFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (tables_.openFolder && isFolder(path)) {
            tables_.openFolder(path);
            continue;
        }
        const RecordKind* kind = kindNamedBy(path);
        // The kind is tested first, so openIn() runs only for a known extension; its false, for a
        // kind without an editor, leads to the same report.
        if (!kind || !openIn(kind->id, path))
            main_->reportError(inQuotes(path) + " was not opened: the editor for a file is chosen by its "
                               "extension, .MONS, .PROJ or .PRGR (in any letter case).");
    }
}

}  // namespace tavo
