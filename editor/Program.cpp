#include "editor/Program.h"

#include <utility>

#include "editor/frmMain.h"
#include "record/Notation.h"

namespace tavo {

Program::Program(WindowFactory factory, std::function<void()> quit)
    : factory_(std::move(factory)), quit_(std::move(quit)) {}

void Program::addEditor(EditorKind kind, const EditorDefinition& definition) { definitions_[kind] = &definition; }

void Program::showEditor(EditorKind kind) {
    auto& editor = editors_[kind];
    if (!editor) {
        const auto definition = definitions_.find(kind);
        if (definition == definitions_.end()) return;
        editor = std::make_unique<RecordEditor>(*definition->second, factory_);
    }
    editor->show();
}

RecordEditor* Program::editor(EditorKind kind) const {
    const auto it = editors_.find(kind);
    return it == editors_.end() ? nullptr : it->second.get();
}

void Program::start() {
    main_ = factory_(frmMain);
    connectMainWindow(*main_, *this);
    main_->show();
}

void Program::openFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::optional<EditorKind> kind = editorKindOf(path);
        RecordEditor* editor = nullptr;
        if (kind) {
            showEditor(*kind);
            editor = this->editor(*kind);
        }
        if (!editor) {
            main_->reportError(inQuotes(path) + " was not opened: the editor for a file is chosen by its "
                               "extension, .MONS, .PROJ or .PRGR (in any letter case).");
            continue;
        }
        editor->openPath(path);
    }
}

}  // namespace tavo
