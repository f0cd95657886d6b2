// The structure view behind Edit > Header: every field of a record image in file order, with
// its place, its kind and what it holds, as plain rows that a window only has to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/RecordImage.h"

namespace tavo {

// One field of the record. A group (a PRGR spawn entry) has its members below it and no value
// of its own; the offset of every row, members included, counts from the start of the file.
struct RecordViewRow {
    std::size_t offset = 0;
    std::size_t width = 0;
    std::string name;
    std::string kind;   // "text", "byte", "opaque" or "group"
    std::string value;  // UTF-8: a text in quotes through the character map, a byte as
                        // "204 (0xCC)", opaque bytes in hexadecimal, 16 to a line
    std::vector<RecordViewRow> members;

    friend bool operator==(const RecordViewRow&, const RecordViewRow&) = default;
};

// What the view of one editor shows.
struct RecordView {
    std::string title;    // the view window's caption
    std::string heading;  // the file the image came from, or that none is open yet (UTF-8)
    std::vector<RecordViewRow> rows;

    friend bool operator==(const RecordView&, const RecordView&) = default;
};

// One row per field of the image's layout, in file order.
std::vector<RecordViewRow> describeRecord(const RecordImage& image);

// The view of an editor titled caption, over image, read from path (empty before any Open).
RecordView recordView(const std::string& caption, const std::string& path, const RecordImage& image);

}  // namespace tavo
