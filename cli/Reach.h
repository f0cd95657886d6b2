// Which files a writing command may change, and how it opens them. Tables, streams and lists
// of names come from other people, and a pattern or a planted link can name more than the
// user meant, so a command writes only game data files (whose name, as finally opened, carries
// the command's kind's extension) and opens the files it is given beneath the folder it works
// in (the current folder), so that no step of a path can lead out, unless the user's options
// say otherwise. Every check is made on what is opened (RecordTarget), never on the name
// before the open.
#pragma once

#include <optional>
#include <string>

#include "record/RecordFile.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

struct Reach {
    bool outside = false;     // --outside: files anywhere, through any link
    bool otherKinds = false;  // --any-kind: files of any name, another kind's too
};

// Where a command got the name of a file.
enum class NamedBy {
    // A FILE argument: one typed as an absolute path or with ".." is the user's own word for a
    // place, taken where it points; a relative one without "..", which is what a pattern such
    // as data/* gives, is opened beneath the current folder.
    Argument,
    // A name inside a document (a table, a stream, a --files-from list): always opened beneath
    // the current folder; an absolute one must lie in it.
    Document,
};

// How the command opens the file that `path` names (the RecordTarget that the read pass and
// the write pass use), or why it must not, as a sentence that names the file.
std::optional<std::string> targetFor(const RecordKind& kind, const std::string& path, NamedBy by, Reach reach,
                                     RecordTarget& out);

// The sentence of a file that a check of its target refused (`refusal`, with the record
// file's `message`): how it leads out of the current folder, or that it is no file of the
// kind, with the option that allows it; for any other failure its own message.
std::string refusalMessage(const std::string& path, Refusal refusal, const std::string& message);

}  // namespace tavo::cli
