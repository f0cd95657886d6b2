// The bytes of one record exactly as they stand in the file. Fields are views onto these
// bytes: every operation touches only the bytes of the field it names, so a byte that no
// store reaches keeps what the file held.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/Notation.h"  // formatByte and parseByte, which its callers use with it
#include "record/RecordLayout.h"

namespace tavo {

class RecordImage {
public:
    // A new image: layout.size zero bytes.
    explicit RecordImage(const RecordLayout& layout);

    const RecordLayout& layout() const { return *layout_; }
    std::size_t size() const { return bytes_.size(); }

    // The text of a FixedText field, exactly width characters of one byte each; nothing is
    // trimmed, spaces and NULs included.
    std::string readText(const FieldRef& ref) const;
    // Stores a text under the fill rule: cut to the width, or filled with spaces up to it.
    void writeText(const FieldRef& ref, std::string_view text);

    std::uint8_t readByte(const FieldRef& ref) const;
    void writeByte(const FieldRef& ref, std::uint8_t value);

    // The raw bytes of any field (opaque fields included), in file order.
    std::span<const std::uint8_t> fieldBytes(const FieldRef& ref) const;
    // Stores exactly width bytes into a field; false (and nothing stored) for any other count.
    bool writeFieldBytes(const FieldRef& ref, std::span<const std::uint8_t> bytes);

    // The whole image as one block, for writing it to a file.
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // Replaces every byte with a block of exactly size() bytes; false (and nothing
    // replaced) for a block of any other length.
    bool replaceBytes(std::span<const std::uint8_t> block);

    friend bool operator==(const RecordImage& a, const RecordImage& b) {
        return a.layout_ == b.layout_ && a.bytes_ == b.bytes_;
    }

private:
    std::span<std::uint8_t> span(const FieldRef& ref, FieldKind expected);
    std::span<const std::uint8_t> span(const FieldRef& ref, FieldKind expected) const;

    const RecordLayout* layout_;
    std::vector<std::uint8_t> bytes_;
};

// "Health, Spawn3.Name": the value fields whose bytes differ between two records of one
// layout, by their layout names in file order; past the first ten, how many more.
std::string differingFields(const RecordImage& a, const RecordImage& b);

}  // namespace tavo
