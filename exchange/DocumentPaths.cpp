#include "exchange/DocumentPaths.h"

#include <algorithm>

namespace tavo::exchange {
namespace {

void separateBySlashes(std::string& name) {
#ifdef _WIN32
    // A path in the namespaces that Windows passes on without reading it names exactly what
    // it spells; in any other, Windows reads / as it reads \.
    if (name.starts_with("\\\\?\\") || name.starts_with("\\\\.\\") || name.starts_with("\\??\\")) return;
    std::replace(name.begin(), name.end(), '\\', '/');
#else
    if (!name.starts_with('/')) std::replace(name.begin(), name.end(), '\\', '/');
#endif
}

}  // namespace

std::string slashSeparated(std::string name) {
    separateBySlashes(name);
    return name;
}

std::string pathNamedInDocument(std::string name) {
    // Windows reads both separators itself, and a message there shows the name as written.
#ifndef _WIN32
    separateBySlashes(name);
#endif
    return name;
}

std::optional<std::string> tableNameOf(const std::string& path) {
    std::string named = path;
    separateBySlashes(named);
#ifndef _WIN32
    if (named != path) return std::nullopt;  // a relative name that holds a \ of its own
#endif
    return named;
}

}  // namespace tavo::exchange
