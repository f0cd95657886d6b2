/*
 * Serves layouts at run time: one function flattens a layout into references to its value fields,
 * the other words the result of checkLayout. The references point into the layout's own tables, so
 * the layout must outlive them.
 */
#include "record/RecordLayout.h"

namespace tavo {

std::vector<FieldRef> valueFields(const RecordLayout& layout) {
    std::vector<FieldRef> out;
    out.reserve(layout.fields.size());
    for (const FieldSpec& f : layout.fields) {
        if (f.kind != FieldKind::Group) {
            out.push_back({&layout, nullptr, &f});
            continue;
        }
        // Each member keeps its group beside it, because its own offset counts from the group's
        // start: member offset 4 in a group at 100 gives 104.
        for (const FieldSpec& member : f.sub->fields) out.push_back({&layout, &f, &member});
    }
    return out;
}

std::string describe(const RecordLayout& layout, const LayoutCheck& check) {
    // Built before the fault is known, so the index is tested first: Empty reports field 0 of a
    // layout that has none.
    const std::string where = std::string(layout.name) + ": field " +
                              (check.field < layout.fields.size()
                                   ? std::string(layout.fields[check.field].name)
                                   : std::to_string(check.field));
    switch (check.fault) {
    case LayoutFault::None: return std::string(layout.name) + " is sound";
    case LayoutFault::Empty: return std::string(layout.name) + " has no fields";
    case LayoutFault::NotFromZero: return where + " does not start at offset 0";
    case LayoutFault::Gap: return where + " does not start where the previous field ends";
    case LayoutFault::ZeroWidth: return where + " is no byte wide";
    case LayoutFault::WrongEnd: return where + " does not end at the size " + std::to_string(layout.size);
    case LayoutFault::DuplicateName: return where + " repeats the name of an earlier field";
    case LayoutFault::GroupWidth: return where + " is not as wide as its sub-layout";
    case LayoutFault::ByteWidth: return where + " is a byte but not one byte wide";
    case LayoutFault::BadSubLayout: return where + " has a faulty sub-layout";
    }
    // Reached only by a value that is no enumerator, since each case returns.
    return where + " is faulty";
}

}  // namespace tavo
