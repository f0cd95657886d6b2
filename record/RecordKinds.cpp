#include "record/RecordKinds.h"

#include <array>

#include "record/FileNames.h"
#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "record/modProjDef.h"

namespace tavo {
namespace {

std::vector<ValueField> namedValueFields(const RecordLayout& layout) {
    std::vector<ValueField> out;
    for (const FieldRef& ref : valueFields(layout)) out.push_back({ref, ref.name()});
    return out;
}

const std::array<RecordKind, 3>& kinds() {
    static const std::array<RecordKind, 3> all = {
        RecordKind{Kind::Mons, "mons", "MONS", &MonsRecord, namedValueFields(MonsRecord)},
        RecordKind{Kind::Proj, "proj", "PROJ", &ProjRecord, namedValueFields(ProjRecord)},
        RecordKind{Kind::Prgr, "prgr", "PRGR", &PrgrRecord, namedValueFields(PrgrRecord)},
    };
    return all;
}

// The same ASCII letters, in either case; no other byte is taken for a letter.
bool sameLetters(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace

std::span<const RecordKind> recordKinds() { return kinds(); }

const RecordKind* findKind(std::string_view name) {
    for (const RecordKind& kind : kinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

const RecordKind* kindNamedBy(const std::string& path) {
    // The extension is what follows the last dot of the last part of the path as the system
    // opens it (on Windows "g.PRGR." opens g.PRGR); a name that is all extension (".MONS")
    // has none. Its bytes are looked at as they are.
    const std::string_view opened = nameAsOpened(path);
    std::size_t start = opened.size();
    while (start > 0 && opened[start - 1] != '/' && opened[start - 1] != '\\') --start;
    const std::string_view name = opened.substr(start);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return nullptr;
    for (const RecordKind& kind : kinds())
        if (sameLetters(name.substr(dot + 1), kind.title)) return &kind;
    return nullptr;
}

const ValueField* findField(const RecordKind& kind, std::string_view name) {
    for (const ValueField& field : kind.fields)
        if (field.name == name) return &field;
    return nullptr;
}

std::vector<std::string> kindNames() {
    std::vector<std::string> names;
    for (const RecordKind& kind : kinds()) names.emplace_back(kind.name);
    return names;
}

}  // namespace tavo
