/*
 * Finds a data file's kind by comparing the upper-cased last extension of its path with the
 * spelling that kindName() gives each kind, so "a.b.mons" is Mons.
 */
#include "editor/FileKind.h"

#include <cctype>
#include <filesystem>

namespace tavo {

std::optional<EditorKind> editorKindOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The size test comes first because substr(1) throws on an empty extension.
    for (EditorKind kind : {EditorKind::Mons, EditorKind::Proj, EditorKind::Prgr})
        if (extension.size() > 1 && std::string_view(extension).substr(1) == kindName(kind)) return kind;
    return std::nullopt;
}

std::string_view kindName(EditorKind kind) {
    switch (kind) {
        case EditorKind::Mons: return "MONS";
        case EditorKind::Proj: return "PROJ";
        case EditorKind::Prgr: return "PRGR";
    }
    return {};
}

}  // namespace tavo
