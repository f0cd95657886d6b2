#include "cli/Reach.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOnlyInside =
    "; a command writes only files inside the current folder (--outside allows any).";

std::string cannotWrite(const std::string& path, const std::string& why) {
    return "Cannot write " + inQuotes(path) + ": it " + why;
}

bool isAbsolute(const fs::path& path) { return path.has_root_name() || path.has_root_directory(); }

bool climbs(const fs::path& path) {
    for (const fs::path& part : path)
        if (part == "..") return true;
    return false;
}

// The current folder as the system tells it, looked up once: a command does not change its
// folder. Empty when it cannot be told (a folder removed while the command runs in it).
const fs::path& currentFolder() {
    static const fs::path folder = [] {
        std::error_code error;
        fs::path here = fs::current_path(error);
        return error ? fs::path() : here;
    }();
    return folder;
}

// An absolute name of a document as a path relative to the current folder, when it lies in
// it as written; nothing otherwise.
std::optional<std::string> insideCurrent(const fs::path& path) {
    const fs::path& here = currentFolder();
    if (here.empty()) return std::nullopt;
    const fs::path relative = path.lexically_normal().lexically_relative(here);
    if (relative.empty() || climbs(relative)) return std::nullopt;
    return utf8FromPath(relative);
}

// Whether the path is relative and has no ".." part on every system, told from its bytes
// alone: printable ASCII without \ or :, not led by /. Most names that a command is given are
// such, and are opened beneath the current folder as they are, without a look at their parts.
bool plainRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const char c : path)
        if (c < ' ' || c > '~' || c == '\\' || c == ':') return false;
    for (std::string_view rest = path;;) {
        const std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

std::optional<std::string> targetFor(const RecordKind& kind, const std::string& path, NamedBy by, Reach reach,
                                     RecordTarget& out) {
    out = RecordTarget::at(path);
    if (!reach.otherKinds) out.kind = &kind;
    if (reach.outside || holdsNul(path)) return std::nullopt;  // such a name opens no file, and says so
    if (plainRelative(path)) {
        out.beneath = true;
        out.relative = path;
        return std::nullopt;
    }
    const std::optional<fs::path> named = pathFromUtf8(path);
    if (!named) return std::nullopt;  // the open says why no file has such a name
    std::string relative = path;
    if (isAbsolute(*named)) {
        if (by == NamedBy::Argument) return std::nullopt;
        const std::optional<std::string> inside = insideCurrent(*named);
        if (!inside) return cannotWrite(path, "is an absolute path outside the current folder" + std::string(kOnlyInside));
        relative = *inside;
    } else if (by == NamedBy::Argument && climbs(*named)) {
        return std::nullopt;
    }
    out.beneath = true;
    out.relative = std::move(relative);
    return std::nullopt;
}

std::string refusalMessage(const std::string& path, Refusal refusal, const std::string& message) {
    switch (refusal) {
    case Refusal::LeadsOut: {
        const std::optional<fs::path> named = pathFromUtf8(path);
        if (named && climbs(named->lexically_normal()))
            return cannotWrite(path, "climbs out of the current folder" + std::string(kOnlyInside));
        return cannotWrite(path, "leads out of the current folder through a link" + std::string(kOnlyInside));
    }
    case Refusal::NotOfKind: {
        const std::string sentence = message.ends_with('.') ? message.substr(0, message.size() - 1) : message;
        return sentence + " (--any-kind writes it all the same).";
    }
    case Refusal::None:
    case Refusal::OtherFile: break;
    }
    return message;
}

}  // namespace tavo::cli
