// The names of files inside documents that go from one system to another: a table's File
// cells and the "file" of each line of a stream. Windows puts \ between the folders of a
// name, other systems /; Windows takes both.
#pragma once

#include <optional>
#include <string>

namespace tavo::exchange {

// The name with / between its folders wherever \ separates them: in a relative name on
// every system (as on Windows, so that a table written there, naming sub\s1.MONS, names
// sub/s1.MONS here, and the reverse), and on Windows in any name but one in the namespaces
// that begin \\?\ or \\.\ (each names exactly what it spells). An absolute name elsewhere stays as written,
// so a file whose own name holds a \ (which Linux allows) is named in a document by its
// absolute path.
std::string slashSeparated(std::string name);

// The path that a document's name of a file opens: slashSeparated, except on Windows, which
// reads both separators itself and where messages show the name as written.
std::string pathNamedInDocument(std::string name);

// How a table names the file at `path`: slashSeparated, so with / on every system. Nothing
// for a relative name that holds a \ where \ is no folder separator, which no table can
// name: the table would be read back as naming another file.
std::optional<std::string> tableNameOf(const std::string& path);

}  // namespace tavo::exchange
