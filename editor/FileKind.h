// The three kinds of data file, and the extension that names each: .MONS, .PROJ and .PRGR,
// in any letter case. The program picks the editor for a file by it, and an editor asks
// before it opens a file named for another kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavo {

enum class EditorKind { Mons, Proj, Prgr };

// The kind that the file's extension names; nothing for any other name.
std::optional<EditorKind> editorKindOf(const std::string& path);

// The kind as its extension spells it: "MONS", "PROJ", "PRGR".
std::string_view kindName(EditorKind kind);

}  // namespace tavo
