#include "cli/Reach.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

namespace fs = std::filesystem;

// Whether `path` is `folder` or lies below it, component by component.
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator of the folder
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

constexpr const char* kOnlyInside =
    "; a command writes only files inside the current folder (--outside allows any).";

// The current folder with every link along it followed, looked up once: a command does not
// change its folder. Nothing, with the reason in `why`, when it cannot be looked at (a folder
// removed while the command runs in it has no path, and every path would seem inside it).
const std::optional<fs::path>& currentFolder(std::string& why) {
    static std::string reason;
    static const std::optional<fs::path> folder = []() -> std::optional<fs::path> {
        std::error_code error;
        const fs::path here = fs::current_path(error);
        fs::path real;
        if (!error) real = fs::weakly_canonical(here, error);
        if (error || real.empty()) {
            reason = error ? error.message() : "it has no path";
            return std::nullopt;
        }
        return real;
    }();
    why = reason;
    return folder;
}

// Whether the folder of a plain name lies inside `here`, with every link along it followed;
// false also when that cannot be told. Each folder (as given) is followed once.
std::map<fs::path::string_type, bool, std::less<>>& knownFolders() {
    static std::map<fs::path::string_type, bool, std::less<>> folders;  // folder as given: inside here
    return folders;
}

bool folderInside(const fs::path& path, const fs::path& here) {
    auto& folders = knownFolders();
    const fs::path folder = path.parent_path();
    auto known = folders.find(folder.native());
    if (known == folders.end()) {
        std::error_code followed;
        const fs::path real = fs::weakly_canonical(here / folder, followed);
        if (!followed) known = folders.emplace(folder.native(), isWithin(real, here)).first;
    }
    return known != folders.end() && known->second;
}

// folderInside for a plain name in a folder already known, told from the text alone, without
// making a path of it: the files of one command mostly share a few folders. Nothing when the
// text is not that simple (a root, a doubled or final separator, "." or ".." as its name) or
// its folder is not known yet.
std::optional<bool> knownFolderInside(std::string_view text) {
#ifdef _WIN32
    (void)text;
    return std::nullopt;
#else
    const std::size_t slash = text.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
    if (slash == 0 || name.empty() || name == "." || name == ".." || folder.ends_with('/') ||
        folder.find("//") != std::string_view::npos)
        return std::nullopt;
    const auto& folders = knownFolders();
    if (const auto known = folders.find(folder); known != folders.end()) return known->second;
    return std::nullopt;
#endif
}

// Whether the last component of a path is a name of a file in a folder (no "." or "..").
bool isPlainName(const fs::path& path) {
    const fs::path name = path.filename();
    return !name.empty() && name != "." && name != "..";
}

// Whether `path` (as given, from the current folder `here`) ends inside `here` with every
// link along it followed; nothing, with `error` set, when that cannot be told. Following
// every component takes several calls to the system each, and the files of one command
// mostly share their folder: so each folder is followed once, and of each file only its
// last component is looked at. A plain name that is no link lies where its folder lies,
// and a name in a folder inside `here` is inside too. Anything else (a link, "." or "..",
// a name that cannot be looked at, a folder outside) is followed component by component.
// A name that is no link, looked at here, gives its identity in `seen`.
std::optional<bool> endsWithin(FileOps& files, const std::string& text, const fs::path& path, const fs::path& here,
                               std::error_code& error, std::optional<FileIdentity>* seen) {
    error.clear();
    if (isPlainName(path)) {
        // The one look at the name also tells the file's identity: of a name that is no link,
        // what stands there and what it leads to are the same.
        FileStatus status;
        if (files.statusAt(text, status) && status.type != FileType::Link) {
            if (seen && status.type != FileType::Absent) *seen = identityIn(status);
            if (folderInside(path, here)) return true;
        }
    }
    const fs::path real = fs::weakly_canonical(here / path, error);
    if (error) return std::nullopt;
    return isWithin(real, here);
}

// The path is followed as the system would follow it, through every link along it, and must
// end inside the current folder; the message says how it leads out.
std::optional<std::string> outsideFolder(FileOps& files, const std::string& text, std::optional<FileIdentity>* seen) {
    const std::optional<fs::path> named = pathFromUtf8(text);
    if (!named) return "cannot be checked: the name is not UTF-8, which no file name here can be.";
    const fs::path& path = *named;
    std::string unknown;
    const std::optional<fs::path>& folder = currentFolder(unknown);
    if (!folder) return "cannot be checked: the current folder cannot be looked at (" + unknown + ").";
    const fs::path& here = *folder;
    std::error_code error;
    const std::optional<bool> within = endsWithin(files, text, path, here, error, seen);
    if (!within) return "cannot be checked: " + error.message() + ".";
    if (*within) return std::nullopt;
    if (path.has_root_name() || path.has_root_directory())
        return "is an absolute path outside the current folder" + std::string(kOnlyInside);
    if (const fs::path normal = path.lexically_normal(); !normal.empty() && *normal.begin() == "..")
        return "climbs out of the current folder" + std::string(kOnlyInside);
    return "leads out of the current folder through a link" + std::string(kOnlyInside);
}

}  // namespace

namespace {

bool namedAsOtherKind(const RecordKind& kind, const std::string& path, Reach reach) {
    const RecordKind* named = kindNamedBy(path);
    return !reach.otherKinds && named && named != &kind;
}

}  // namespace

bool withinUnlessLink(const RecordKind& kind, const std::string& path, Reach reach) {
    if (namedAsOtherKind(kind, path, reach)) return false;
    if (reach.outside) return true;
    if (holdsNul(path)) return false;
    if (const std::optional<bool> known = knownFolderInside(path)) return *known;
    const std::optional<fs::path> named = pathFromUtf8(path);
    std::string unknown;
    const std::optional<fs::path>& folder = currentFolder(unknown);
    return named && folder && isPlainName(*named) && folderInside(*named, *folder);
}

std::optional<std::string> outOfReach(const RecordKind& kind, const std::string& path, Reach reach, FileOps& files,
                                      std::optional<FileIdentity>* seen) {
    std::optional<std::string> why;
    if (const RecordKind* named = kindNamedBy(path); namedAsOtherKind(kind, path, reach))
        why = "is named as a " + std::string(named->title) + " file, not a " + std::string(kind.title) +
              " file (--any-kind writes it all the same).";
    else if (!reach.outside)
        why = outsideFolder(files, path, holdsNul(path) ? nullptr : seen);  // such a name is no file's
    if (!why) return std::nullopt;
    return "Cannot write " + inQuotes(path) + ": it " + *why;
}

}  // namespace tavo::cli
