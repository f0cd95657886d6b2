// Mod patches: the fields in which one record differs from another, kept as a JSON document
// that can be laid over other files of the same kind, such as the next version of a game's.
//
//   {"kind": "mons", "changes": {"Health": {"from": 100, "to": 120}, ...}}
//
// Values are written as the record's document writes them; a member of a spawn entry is
// named SpawnK.Member.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

// A patch of every field of the largest record takes a few kilobytes.
inline constexpr JsonBounds kPatchBounds{std::size_t{1} << 20, 3};

// One field that a patch changes: its bytes before and after, and both as show prints them.
struct Change {
    const ValueField* field = nullptr;
    std::vector<std::uint8_t> from, to;
    std::string fromShown, toShown;
};

// The changes of a patch document of the kind; nothing, with the fault in `why`, for a
// document that is no such patch or is one of another kind.
std::optional<std::vector<Change>> readPatch(const RecordKind& kind, const JsonDocument& parsed,
                                             std::string& why);

// Writes the patch that turns one record into another; the number of fields it changes.
int appendPatch(const RecordKind& kind, const RecordImage& from, const RecordImage& to, Output& out);

}  // namespace tavo::cli
