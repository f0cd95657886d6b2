#include "cli/RecordKinds.h"

#include <array>

#include "record/modMonsDef.h"
#include "record/modPrgrDef.h"
#include "record/modProjDef.h"

namespace tavo::cli {
namespace {

std::vector<ValueField> valueFields(const RecordLayout& layout) {
    std::vector<ValueField> out;
    for (const FieldSpec& f : layout.fields) {
        if (f.kind != FieldKind::Group) {
            const FieldRef ref{&layout, nullptr, &f};
            out.push_back({ref, ref.name(), isOpaque(f)});
            continue;
        }
        for (const FieldSpec& member : f.sub->fields) {
            const FieldRef ref{&layout, &f, &member};
            out.push_back({ref, ref.name(), isOpaque(member)});
        }
    }
    return out;
}

const std::array<RecordKind, 3>& kinds() {
    static const std::array<RecordKind, 3> all = {
        RecordKind{"mons", "MONS", &MonsRecord, valueFields(MonsRecord)},
        RecordKind{"proj", "PROJ", &ProjRecord, valueFields(ProjRecord)},
        RecordKind{"prgr", "PRGR", &PrgrRecord, valueFields(PrgrRecord)},
    };
    return all;
}

}  // namespace

const RecordKind* findKind(std::string_view name) {
    for (const RecordKind& kind : kinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

std::vector<std::string> kindNames() {
    std::vector<std::string> names;
    for (const RecordKind& kind : kinds())
        names.emplace_back(kind.name);
    return names;
}

bool isOpaque(const FieldSpec& field) {
    const std::string_view name = field.name;
    if (name.size() <= 3 || name.substr(0, 3) != "Raw") return false;
    for (const char c : name.substr(3))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace tavo::cli
