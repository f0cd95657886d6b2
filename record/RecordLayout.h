// The model of a fixed-size record: field kinds, field declarations, layouts and
// references to single fields. Layouts are constant tables checked where they are
// declared, so that a table with a gap, an overlap or a duplicate name does not build.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tavo {

// How a field's bytes are read: a text of one byte a character, a byte, or a group of
// fields of a sub-layout.
enum class FieldKind { FixedText, Byte, Group };

// What a field's value is to a person, and so how every window, table and document writes
// and reads it: a text through the character map, a byte as a number, or an opaque block
// that no window shows, as hexadecimal. Every place that treats the three apart asks this.
enum class ValueKind { Text, Byte, Opaque };

struct RecordLayout;

// One field of a layout. `offset` counts from the start of the enclosing record, or of
// the enclosing group for a member of a group; `sub` is set for a Group only; `opaque` is
// set by opaque() alone.
struct FieldSpec {
    std::string_view name;
    FieldKind kind = FieldKind::FixedText;
    std::size_t offset = 0;
    std::size_t width = 0;
    const RecordLayout* sub = nullptr;
    bool opaque = false;

    // A group has no value of its own; asked anyway, it says Text.
    constexpr ValueKind valueKind() const {
        return opaque ? ValueKind::Opaque : kind == FieldKind::Byte ? ValueKind::Byte : ValueKind::Text;
    }
};

constexpr FieldSpec fixedText(std::string_view name, std::size_t offset, std::size_t width) {
    return {name, FieldKind::FixedText, offset, width, nullptr};
}
constexpr FieldSpec byteField(std::string_view name, std::size_t offset) {
    return {name, FieldKind::Byte, offset, 1, nullptr};
}
// A field that no window shows, carried only as its bytes: `opaque(fixedText("Raw072", 72,
// 64))`. Its bytes are read as the declaration says; its value is opaque.
constexpr FieldSpec opaque(FieldSpec field) {
    field.opaque = true;
    return field;
}
constexpr FieldSpec group(std::string_view name, std::size_t offset, const RecordLayout& sub);

// Names one field of an image: a top-level field, or a group of the record followed by a
// member of that group's sub-layout. `layout` is the top-level layout it belongs to.
struct FieldRef {
    const RecordLayout* layout = nullptr;
    const FieldSpec* group = nullptr;
    const FieldSpec* field = nullptr;

    constexpr std::size_t offset() const { return (group ? group->offset : 0) + field->offset; }
    constexpr std::size_t width() const { return field->width; }
    constexpr FieldKind kind() const { return field->kind; }
    constexpr ValueKind valueKind() const { return field->valueKind(); }
    // "Health", or "Spawn7.FirstNum" for a member of a group.
    std::string name() const;
};

// What is wrong with a layout declaration, if anything.
enum class LayoutFault {
    None,
    Empty,            // no fields at all
    NotFromZero,      // the first field does not start at offset 0
    Gap,              // a field does not start where the previous one ends
    ZeroWidth,        // a field is no byte wide
    WrongEnd,         // the last field does not end at the size
    DuplicateName,    // two fields share a name
    GroupWidth,       // a group's width differs from its sub-layout's size, or it has none
    ByteWidth,        // a Byte field is not exactly one byte wide
    BadSubLayout,     // a group's sub-layout is itself faulty
};

struct LayoutCheck {
    LayoutFault fault = LayoutFault::None;
    std::size_t field = 0;  // index of the field at fault

    constexpr bool ok() const { return fault == LayoutFault::None; }
};

struct RecordLayout {
    std::string_view name;
    std::span<const FieldSpec> fields;
    std::size_t size = 0;

    constexpr const FieldSpec* find(std::string_view fieldName) const {
        for (const FieldSpec& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }

    // A top-level field that is not a group.
    constexpr std::optional<FieldRef> ref(std::string_view fieldName) const {
        const FieldSpec* f = find(fieldName);
        if (!f || f->kind == FieldKind::Group) return std::nullopt;
        return FieldRef{this, nullptr, f};
    }

    // A member of a group field, e.g. ref("Spawn7", "FirstNum").
    constexpr std::optional<FieldRef> ref(std::string_view groupName, std::string_view member) const {
        const FieldSpec* g = find(groupName);
        if (!g || g->kind != FieldKind::Group || !g->sub) return std::nullopt;
        const FieldSpec* m = g->sub->find(member);
        if (!m || m->kind == FieldKind::Group) return std::nullopt;
        return FieldRef{this, g, m};
    }

    // "Health" or "Spawn7.FirstNum".
    constexpr std::optional<FieldRef> resolve(std::string_view dotted) const {
        const std::size_t dot = dotted.find('.');
        if (dot == std::string_view::npos) return ref(dotted);
        return ref(dotted.substr(0, dot), dotted.substr(dot + 1));
    }
};

constexpr FieldSpec group(std::string_view name, std::size_t offset, const RecordLayout& sub) {
    return {name, FieldKind::Group, offset, sub.size, &sub};
}

// Checks the layout rules: packed from offset 0 without gaps, ending at the size, unique
// names, every group as wide as its sub-layout. Usable in static_assert and at run time.
constexpr LayoutCheck checkLayout(const RecordLayout& layout) {
    if (layout.fields.empty()) return {LayoutFault::Empty, 0};
    std::size_t end = 0;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldSpec& f = layout.fields[i];
        if (f.offset != end) return {i == 0 ? LayoutFault::NotFromZero : LayoutFault::Gap, i};
        if (f.width == 0) return {LayoutFault::ZeroWidth, i};
        if (f.kind == FieldKind::Byte && f.width != 1) return {LayoutFault::ByteWidth, i};
        if (f.kind == FieldKind::Group) {
            // A group without a sub-layout cannot be constant-evaluated and so fails to build;
            // only at run time is the missing pointer looked at (the sanitizer build does not
            // let the compiler compare an object's address with null in a constant).
            if (!std::is_constant_evaluated() && f.sub == nullptr) return {LayoutFault::GroupWidth, i};
            if (f.width != f.sub->size) return {LayoutFault::GroupWidth, i};
            if (!checkLayout(*f.sub).ok()) return {LayoutFault::BadSubLayout, i};
        }
        for (std::size_t j = 0; j < i; ++j)
            if (layout.fields[j].name == f.name) return {LayoutFault::DuplicateName, i};
        end += f.width;
    }
    if (end != layout.size) return {LayoutFault::WrongEnd, layout.fields.size() - 1};
    return {};
}

// A field that no window shows, kept only as bytes: one declared with opaque().
constexpr bool isOpaque(const FieldSpec& field) { return field.valueKind() == ValueKind::Opaque; }

// Every field of layout that holds a value, in file order: each top-level field that is not
// a group, and in a group's place the members of that group. Members are plain fields, as a
// FieldRef names no deeper.
std::vector<FieldRef> valueFields(const RecordLayout& layout);

// A sentence naming the fault and the field, for test output and diagnostics.
std::string describe(const RecordLayout& layout, const LayoutCheck& check);

}  // namespace tavo
