/*
 * Builds one table of the record kinds, each with its value fields, and answers name lookups from
 * it. Both lookups scan in table order and match the whole name, case included; the pointers they
 * return lead into shared storage.
 */
#include "cli/RecordKinds.h"

#include <array>

#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "record/modProjDef.h"

namespace tavo::cli {
namespace {

std::vector<ValueField> namedValueFields(const RecordLayout& layout) {
    std::vector<ValueField> out;
    // The name and the opaque flag are worked out once here, so findField compares stored strings.
    for (const FieldRef& ref : valueFields(layout)) out.push_back({ref, ref.name(), isOpaque(*ref.field)});
    return out;
}

const std::array<RecordKind, 3>& kinds() {
    // Built once, at the first call, and unchanged after, which keeps the pointers from findKind
    // valid.
    static const std::array<RecordKind, 3> all = {
        RecordKind{"mons", "MONS", &MonsRecord, namedValueFields(MonsRecord)},
        RecordKind{"proj", "PROJ", &ProjRecord, namedValueFields(ProjRecord)},
        RecordKind{"prgr", "PRGR", &PrgrRecord, namedValueFields(PrgrRecord)},
    };
    return all;
}

}  // namespace

const RecordKind* findKind(std::string_view name) {
    for (const RecordKind& kind : kinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

const ValueField* findField(const RecordKind& kind, std::string_view name) {
    for (const ValueField& field : kind.fields)
        if (field.name == name) return &field;
    return nullptr;
}

std::vector<std::string> kindNames() {
    std::vector<std::string> names;
    for (const RecordKind& kind : kinds())
        names.emplace_back(kind.name);
    return names;
}

}  // namespace tavo::cli
