#include "editor/RecordView.h"

#include <algorithm>
#include <span>

#include "record/CharMap.h"

namespace tavo {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string hex(std::uint8_t byte) { return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]}; }

constexpr std::size_t kBytesPerLine = 16;

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += i % kBytesPerLine == 0 ? '\n' : ' ';
        out += hex(bytes[i]);
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, '"').append(text).append(1, '"');
    return out;
}

// The rows of the fields of layout, whose bytes start at offset base of the image.
std::vector<RecordViewRow> describe(const RecordLayout& layout, std::size_t base,
                                    std::span<const std::uint8_t> image) {
    std::vector<RecordViewRow> rows;
    rows.reserve(layout.fields.size());
    for (const FieldSpec& f : layout.fields) {
        RecordViewRow row{.offset = base + f.offset, .width = f.width, .name = std::string(f.name)};
        const auto bytes = image.subspan(row.offset, f.width);
        if (f.kind == FieldKind::Group && f.sub) {
            row.kind = "group";
            row.members = describe(*f.sub, row.offset, image);
        } else if (isOpaqueField(f.name)) {
            row.kind = "opaque";
            row.value = hexBytes(bytes);
        } else if (f.kind == FieldKind::Byte) {
            row.kind = "byte";
            row.value = std::to_string(bytes[0]);
            row.value.append(" (0x").append(hex(bytes[0])).append(")");
        } else {
            row.kind = "text";
            row.value = quoted(toUtf8(std::string(bytes.begin(), bytes.end())));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

bool isOpaqueField(std::string_view name) {
    constexpr std::string_view prefix = "Raw";
    if (name.size() <= prefix.size() || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<RecordViewRow> describeRecord(const RecordImage& image) {
    return describe(image.layout(), 0, image.bytes());
}

RecordView recordView(const std::string& caption, const std::string& path, const RecordImage& image) {
    return RecordView{
        .title = caption + " - Header",
        .heading = path.empty() ? "No file is open yet: every byte is 0." : "File: " + path,
        .rows = describeRecord(image),
    };
}

}  // namespace tavo
