// Mod patches: the fields in which one record differs from another, kept as a JSON document
// that can be laid over other files of the same kind, such as the next version of a game's.
//
//   {"kind": "mons", "changes": {"Health": {"from": 100, "to": 120}, ...}}
//
// Values are written as the record's document writes them; a member of a spawn entry is
// named SpawnK.Member.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"

namespace tavo::cli {

// The patch that turns one record into another; the number of fields it changes.
int appendPatch(const RecordKind& kind, const RecordImage& from, const RecordImage& to, Output& out);

// Lays the patch over each file: a field that holds `from` gets `to`, one that holds `to`
// already stays, one that holds anything else is a conflict. Conflicts are listed and
// nothing is written, unless `force` writes `to` over them; with `dryRun` the changes are
// listed and nothing is written.
int patch(const RecordKind& kind, const std::string& patchPath, const std::vector<std::string>& files,
          bool force, bool dryRun, Streams io);

}  // namespace tavo::cli
