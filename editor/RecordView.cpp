#include "editor/RecordView.h"

#include <span>

#include "record/CharMap.h"
#include "record/Notation.h"

namespace tavo {
namespace {

constexpr std::size_t kBytesPerLine = 16;

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += i % kBytesPerLine == 0 ? '\n' : ' ';
        appendHex(out, bytes.subspan(i, 1), HexLetters::Upper);
    }
    return out;
}

RecordViewRow valueRow(const FieldRef& ref, const RecordImage& image) {
    RecordViewRow row{.offset = ref.offset(), .width = ref.width(), .name = std::string(ref.field->name)};
    const auto bytes = image.fieldBytes(ref);
    switch (ref.valueKind()) {
    case ValueKind::Opaque:
        row.kind = "opaque";
        row.value = hexBytes(bytes);
        break;
    case ValueKind::Byte:
        row.kind = "byte";
        row.value = formatByte(bytes[0]) + " (0x";
        appendHex(row.value, bytes, HexLetters::Upper);
        row.value += ")";
        break;
    case ValueKind::Text:
        // Every byte shows as its one character of the map (a control byte as its Control
        // Picture), as in the text boxes: between the quotes nothing is escaped or cut as
        // text from outside is in a message.
        row.kind = "text";
        row.value = '"' + toUtf8(std::string(bytes.begin(), bytes.end())) + '"';
        break;
    }
    return row;
}

}  // namespace

// A group's row comes just before its first member and holds all of them.
std::vector<RecordViewRow> describeRecord(const RecordImage& image) {
    std::vector<RecordViewRow> rows;
    const FieldSpec* group = nullptr;
    for (const FieldRef& ref : valueFields(image.layout())) {
        if (!ref.group) {
            rows.push_back(valueRow(ref, image));
            continue;
        }
        if (ref.group != group) {
            group = ref.group;
            rows.push_back({.offset = group->offset, .width = group->width, .name = std::string(group->name),
                            .kind = "group"});
        }
        rows.back().members.push_back(valueRow(ref, image));
    }
    return rows;
}

RecordView recordView(const std::string& caption, const std::string& path, const RecordImage& image) {
    return RecordView{
        .title = caption + " - Header",
        .heading = path.empty() ? "No file is open yet: every byte is 0." : "File: " + path,
        .rows = describeRecord(image),
    };
}

}  // namespace tavo
