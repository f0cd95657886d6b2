// The three record kinds as the command line names them, and the fields of each record
// that hold a value, in file order: the top-level fields and the members of every group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "record/RecordLayout.h"

namespace tavo::cli {

// One field that holds a value: a text, a byte, or an opaque block that only the bytes
// describe. Groups are not among them; their members are.
struct ValueField {
    FieldRef ref;
    std::string name;  // "Health", or "Spawn3.FirstNum" for a member of a group
    bool opaque = false;
};

struct RecordKind {
    std::string_view name;   // "mons", as typed on the command line
    std::string_view title;  // "MONS", as messages name it
    const RecordLayout* layout = nullptr;
    std::vector<ValueField> fields;  // in file order
};

// The kind of a command-line name, or nullptr for a name that is no kind.
const RecordKind* findKind(std::string_view name);

// The value field of that name ("Health", "Spawn3.FirstNum"), or nullptr.
const ValueField* findField(const RecordKind& kind, std::string_view name);

// The names that findKind accepts, in the order help lists them.
std::vector<std::string> kindNames();

}  // namespace tavo::cli
