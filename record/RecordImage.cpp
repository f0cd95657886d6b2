/*
 * Holds one record as a flat vector of bytes and gives access to it field by field or as a whole
 * block. Field access goes through the private span(), which first checks the reference against
 * this image's layout and then yields a view of just that field's bytes; the public methods copy
 * out of or into that view. The constructor sets the vector's length from the layout, and no
 * method here changes it afterwards.
 */
#include "record/RecordImage.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tavo {

std::string FieldRef::name() const {
    std::string n(field->name);
    return group ? std::string(group->name) + "." + n : n;
}

RecordImage::RecordImage(const RecordLayout& layout) : layout_(&layout), bytes_(layout.size, 0) {}

// A reference from another layout, or an operation of the wrong kind, is a fault in the
// calling code, not in the data: it throws rather than touch bytes it should not.
std::span<const std::uint8_t> RecordImage::span(const FieldRef& ref, FieldKind expected) const {
    // Layouts are compared by address, so a reference into an equal table elsewhere is refused
    // too.
    if (ref.layout != layout_ || !ref.field)
        throw std::invalid_argument("field reference of another layout");
    if (ref.kind() != expected) throw std::invalid_argument("field " + ref.name() + " is of another kind");
    return std::span<const std::uint8_t>(bytes_).subspan(ref.offset(), ref.width());
}

std::span<std::uint8_t> RecordImage::span(const FieldRef& ref, FieldKind expected) {
    // The const overload makes the checks; its position is then applied to the writable bytes. A
    // field at offset 72, 64 wide, comes back as data() + 72 with length 64.
    const auto view = std::as_const(*this).span(ref, expected);
    return {bytes_.data() + (view.data() - bytes_.data()), view.size()};
}

std::string RecordImage::readText(const FieldRef& ref) const {
    const auto field = span(ref, FieldKind::FixedText);
    return {field.begin(), field.end()};
}

void RecordImage::writeText(const FieldRef& ref, std::string_view text) {
    const auto field = span(ref, FieldKind::FixedText);
    // With width 8, "Hello" keeps 5 characters and gets 3 spaces, so nothing of a longer earlier
    // text remains; a text of 12 keeps 8 and the fill range is empty.
    const std::size_t kept = std::min(text.size(), field.size());
    std::copy_n(text.begin(), kept, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), std::uint8_t{' '});
}

std::uint8_t RecordImage::readByte(const FieldRef& ref) const { return span(ref, FieldKind::Byte)[0]; }

void RecordImage::writeByte(const FieldRef& ref, std::uint8_t value) { span(ref, FieldKind::Byte)[0] = value; }

// Asking for the reference's own kind makes the kind check pass for any field, which leaves the
// layout check.
std::span<const std::uint8_t> RecordImage::fieldBytes(const FieldRef& ref) const { return span(ref, ref.kind()); }

bool RecordImage::writeFieldBytes(const FieldRef& ref, std::span<const std::uint8_t> bytes) {
    const auto field = span(ref, ref.kind());
    if (bytes.size() != field.size()) return false;
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return true;
}

bool RecordImage::replaceBytes(std::span<const std::uint8_t> block) {
    if (block.size() != bytes_.size()) return false;
    // Copies into the existing storage, so views handed out earlier stay valid and show the new
    // bytes.
    std::copy(block.begin(), block.end(), bytes_.begin());
    return true;
}

std::string differingFields(const RecordImage& a, const RecordImage& b) {
    constexpr std::size_t kNamed = 10;
    std::string names;
    std::size_t count = 0;
    // The references carry a's layout, so a b of another layout makes fieldBytes throw.
    for (const FieldRef& field : valueFields(a.layout())) {
        if (std::ranges::equal(a.fieldBytes(field), b.fieldBytes(field))) continue;
        // Counting goes on after the names stop: 13 differing fields give ten names and " and 3
        // more".
        if (++count > kNamed) continue;
        if (count > 1) names += ", ";
        names += field.name();
    }
    if (count > kNamed) names += " and " + std::to_string(count - kNamed) + " more";
    return names;
}

}  // namespace tavo
