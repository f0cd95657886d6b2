// The names of files inside documents that go from one system to another: a table's File
// cells and the "file" of each line of a stream. Windows puts \ between the folders of a
// name, other systems /; Windows takes both.
#pragma once

#include <optional>
#include <string>

namespace tavo::exchange {

// The path that a document's name of a file gives, with / between its folders on every
// system: a relative name takes \ as a folder separator everywhere, as it does on Windows, so
// that a table written there (sub\s1.MONS) names the same file here, and the reverse. On a
// system whose names may hold a \, such a file is named in a document by its absolute path,
// which is taken as written there. On Windows, which reads / as it reads \, a path that
// begins with \\?\ or \\.\ names exactly what it spells and stays as it is.
std::string pathNamedInDocument(std::string name);

// How a table names the file at `path`: as pathNamedInDocument reads it back, so with / on
// every system. Nothing for a relative name that holds a \ where \ is no folder separator,
// which no table can name: the table would be read back as naming another file.
std::optional<std::string> tableNameOf(const std::string& path);

}  // namespace tavo::exchange
