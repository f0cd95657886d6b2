// The three kinds of record, in one table: the name a command line types ("mons"), the title
// that captions and messages use and that the file extension spells ("MONS"), the layout,
// and the fields of the record that hold a value. The editor program, its file arguments and
// tavo-record all look a kind up here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/RecordLayout.h"

namespace tavo {

enum class Kind { Mons, Proj, Prgr };

// One field that holds a value: a text, a byte, or an opaque block that only the bytes
// describe. Groups are not among them; their members are.
struct ValueField {
    FieldRef ref;
    std::string name;  // "Health", or "Spawn3.FirstNum" for a member of a group

    ValueKind kind() const { return ref.valueKind(); }
};

struct RecordKind {
    Kind id;
    std::string_view name;   // "mons", as typed on the command line
    std::string_view title;  // "MONS", as messages name it; the extension is a dot and the title
    const RecordLayout* layout = nullptr;
    std::vector<ValueField> fields;  // in file order
};

// Every kind, in the order help and menus list them.
std::span<const RecordKind> recordKinds();


// The kind of a command-line name ("mons"), or nullptr.
const RecordKind* findKind(std::string_view name);

// The kind that a file's extension names (".MONS", ".proj", ".PrGr": any letter case), in
// the name as the system opens it (nameAsOpened: on Windows "g.PRGR." is a PRGR file), or
// nullptr for any other name.
const RecordKind* kindNamedBy(const std::string& path);

// The value field of that name ("Health", "Spawn3.FirstNum"), or nullptr.
const ValueField* findField(const RecordKind& kind, std::string_view name);

// The names that findKind accepts, in the order help lists them.
std::vector<std::string> kindNames();

}  // namespace tavo
