// Which files a writing command may change. Tables, streams and patches come from other
// people, and a pattern or a planted link can name more than the user meant, so a command
// writes only files inside the folder it works in (the current folder) and only files whose
// extension names no other kind of record, unless the user's options say otherwise.
#pragma once

#include <optional>
#include <string>

#include "cli/FileAccess.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

struct Reach {
    bool outside = false;     // --outside: files anywhere, through any link
    bool otherKinds = false;  // --any-kind: files named as another kind's
};

// Why the command must not write the file at `path`, as a sentence that names it ("Cannot
// write "GROUP.PRGR": it is named as a PRGR file, ..."), or nothing when it may. A path is
// outside when, with every link along it followed (to a file or to a folder), it ends
// outside the current folder: an absolute path elsewhere, one that climbs out with "..", or
// one that leads out through a link. A path that does not exist yet is judged by the
// folders that do.
//
// The check looks at the file itself through `files` (FileOps::statusAt) when it can; when
// that shows a file that is no link, `seen` (if given) receives its identity, as identityOf
// would give it, so that the caller need not look at the file once more. It is left as it was
// otherwise.
std::optional<std::string> outOfReach(const RecordKind& kind, const std::string& path, Reach reach, FileOps& files,
                                      std::optional<FileIdentity>* seen = nullptr);

// Whether outOfReach lets the path be as long as its last component is no link (or stands for
// nothing): its name names no other kind, and it may lie anywhere (--outside) or it is a plain
// name in a folder that lies inside the current folder. A caller that opens it through
// FileOps::openUnlessLink then needs no other look at it. False when that cannot be told
// without looking at the name.
bool withinUnlessLink(const RecordKind& kind, const std::string& path, Reach reach);

}  // namespace tavo::cli
