#include "cli/JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/FieldValues.h"
#include "cli/RecordKinds.h"
#include "record/CharMap.h"

namespace tavo::cli {
namespace {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are not one; `bad` is then how many of them make up the malformed part (at least
// one), so that a byte that merely ended a sequence too early is looked at again.
std::size_t sequenceAt(std::string_view s, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const bool fits = at + k < s.size() && byte(at + k) >= (k == 1 ? low : 0x80) &&
                          byte(at + k) <= (k == 1 ? high : 0xBF);
        if (!fits) {
            bad = k;
            return 0;
        }
    }
    return length;
}

// Characters that show nothing or move the text around on a terminal.
bool unprintable(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

// Builds the document from the parser's events. Nesting deeper than allowed and a key that
// its object already holds are refused at the event that shows them, so that nothing ever
// walks a hostile structure; the parser itself keeps no recursion of its own.
class LimitedBuilder : public nlohmann::json_sax<Json> {
public:
    LimitedBuilder(std::string_view text, std::size_t maxDepth, JsonDocument& document)
        : text_(text), maxDepth_(maxDepth), document_(document) {}

    const std::string& why() const { return why_; }

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override {
        // Only a number written with a minus sign comes here, so a 0 was written -0.
        if (value == 0) noteWritten("-0");
        return put(value);
    }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t& written) override {
        noteWritten(written);
        return put(value);
    }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Frame& top = frames_.back();
        const bool repeated = top.node->contains(name);
        top.key = std::move(name);
        if (repeated) {
            why_ = nextPlace().second + " appears twice.";
            return false;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) override {
        if (e.id == 406) {  // the library's out_of_range for a number beyond a double
            why_ = nextPlace().second + " holds " + escapedExcerpt(lastToken) + ", a number too large to read.";
            return false;
        }
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ...;
        // last read: '...'": the code says nothing to a user, and the last read text can be
        // long and hold raw bytes, so a short escaped excerpt from the fault on replaces it.
        std::string what = e.what();
        if (const std::size_t end = what.find("] "); what.starts_with("[") && end != std::string::npos)
            what.erase(0, end + 2);
        if (what.starts_with("parse error ")) what.erase(0, 12);
        if (const std::size_t read = what.find("; last read: '" + lastToken + "'"); read != std::string::npos)
            what.erase(read, lastToken.size() + 15);
        why_ = "not JSON " + what;
        // `position` counts the characters read, the one at fault included.
        if (position > 0 && position <= text_.size())
            why_ += " (near \"" + escapedExcerpt(text_.substr(position - 1), 16) + "\")";
        else
            why_ += " (at the end)";
        why_ += ".";
        return false;
    }

private:
    struct Frame {
        Json* node;
        std::string key;  // in an object, the key of the value that comes next
    };

    // The JSON pointer of the value that comes next, and its name in messages: keys joined
    // by dots ("Spawn3.FirstNum"), array positions in brackets.
    std::pair<Json::json_pointer, std::string> nextPlace() const {
        Json::json_pointer at;
        std::string name;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Json& node = *frames_[i].node;
            if (node.is_array()) {
                // An open array below the innermost one already holds the value being built.
                const std::size_t index = node.size() - (i + 1 < frames_.size() ? 1 : 0);
                at /= index;
                name += "[" + std::to_string(index) + "]";
            } else {
                at /= frames_[i].key;
                if (!name.empty()) name += '.';
                name += escapedExcerpt(frames_[i].key);
            }
        }
        return {std::move(at), name.empty() ? "the document" : name};
    }

    void noteWritten(const std::string& written) {
        document_.writtenNumbers[nextPlace().first.to_string()] = written;
    }

    // Stores the next value where it belongs: as the document, as the next array element,
    // or under the key just read. Returns where it was stored.
    Json* store(Json&& value) {
        if (frames_.empty()) {
            document_.value = std::move(value);
            return &document_.value;
        }
        Frame& top = frames_.back();
        if (top.node->is_array()) {
            top.node->push_back(std::move(value));
            return &top.node->back();
        }
        Json& slot = (*top.node)[top.key];
        slot = std::move(value);
        return &slot;
    }

    bool put(Json&& value) {
        store(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        if (frames_.size() >= maxDepth_) {
            why_ = "nesting too deep at " + nextPlace().second + ": a document of this kind is at most " +
                   std::to_string(maxDepth_) + (maxDepth_ == 1 ? " level" : " levels") + " deep.";
            return false;
        }
        // The parent only grows again once this container is closed, so the pointer holds.
        frames_.push_back({store(std::move(container)), {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    std::string_view text_;
    std::size_t maxDepth_;
    JsonDocument& document_;
    std::vector<Frame> frames_;
    std::string why_;
};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c >= 0x80) {
            std::size_t bad = 0;
            if (const std::size_t length = sequenceAt(text, i, bad)) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                out += "\xEF\xBF\xBD";
                i += bad;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kDigits[c >> 4];
                out += kDigits[c & 0x0F];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

namespace {

// The most bytes that putFieldJson writes for a field, with room for the spellings, which are
// copied four bytes at a time: a text byte takes at most three (a character of the map, or a
// quote or backslash with its escape), a byte two for hexadecimal.
std::size_t fieldJsonRoom(const ValueField& field) { return 3 * field.ref.width() + 4; }

// A field's value as appendFieldJson appends it, written at `at`; returns its end.
char* putFieldJson(char* at, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    if (field.ref.kind() == FieldKind::Byte && !field.opaque) return putSpelled(at, kSpellings.decimal, bytes);
    *at++ = '"';
    // Through the character map a text holds no control character: only the quote and the
    // backslash need escapes.
    at = field.opaque ? putSpelled(at, kSpellings.hex, bytes) : putMappedEscaped(at, bytes, '"', '\\', '\\');
    *at++ = '"';
    return at;
}

char* putName(char* at, bool& first, std::string_view name) {
    if (!first) *at++ = ',';
    first = false;
    *at++ = '"';
    at = std::copy(name.begin(), name.end(), at);  // field names are plain ASCII letters and digits
    *at++ = '"';
    *at++ = ':';
    return at;
}

}  // namespace

void appendFieldJson(std::string& out, const RecordImage& image, const ValueField& field) {
    const std::size_t start = out.size();
    out.resize(start + fieldJsonRoom(field));
    const char* end = putFieldJson(out.data() + start, image, field);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void appendRecordJson(std::string& out, const RecordKind& kind, const RecordImage& image, bool withOpaque) {
    // Room for the whole object; a group's name and braces are counted with each member.
    std::size_t room = 2;
    for (const ValueField& field : kind.fields) {
        if (field.ref.group) room += field.ref.group->name.size() + 6;
        if (!field.opaque || withOpaque) room += field.ref.field->name.size() + 4 + fieldJsonRoom(field);
    }
    const std::size_t start = out.size();
    out.resize(start + room);
    char* at = out.data() + start;

    // The fields come in file order, a group's members one after the other; a group is
    // opened at its first member and closed where the next field lies outside it.
    *at++ = '{';
    const FieldSpec* group = nullptr;
    bool first = true;
    for (const ValueField& field : kind.fields) {
        if (field.ref.group != group) {
            if (group) {
                *at++ = '}';
                first = false;
            }
            group = field.ref.group;
            if (group) {
                at = putName(at, first, group->name);
                *at++ = '{';
                first = true;
            }
        }
        if (field.opaque && !withOpaque) continue;
        at = putName(at, first, field.ref.field->name);
        at = putFieldJson(at, image, field);
    }
    if (group) *at++ = '}';
    *at++ = '}';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string escapedExcerpt(std::string_view text, std::size_t limit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    for (; i < text.size() && shown < limit; ++shown) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t bad = 0;
        const std::size_t length = lead < 0x80 ? 1 : sequenceAt(text, i, bad);
        if (length == 0) {  // one byte at a time: the next may start a sequence of its own
            out += "\\x";
            out += kDigits[lead >> 4];
            out += kDigits[lead & 0x0F];
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3Fu);
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (unprintable(cp)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kDigits[(cp >> shift) & 0x0F];
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    if (i < text.size()) out += "...";
    return out;
}

bool parseJson(std::string_view text, JsonBounds bounds, JsonDocument& document, std::string& why) {
    document = {};
    if (text.size() > bounds.maxBytes) {
        why = "it is larger than the " + std::to_string(bounds.maxBytes) +
              " bytes that such a document may hold.";
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        why = "the document is empty.";
        return false;
    }
    LimitedBuilder builder(text, bounds.maxDepth, document);
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder)) return true;
    why = builder.why();
    return false;
}

std::string valueForMessage(const JsonDocument& document, const Json::json_pointer& at, const Json& value) {
    if (value.is_string()) return inQuotes(escapedExcerpt(value.get_ref<const std::string&>()));
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_number()) {
        if (const auto it = document.writtenNumbers.find(at.to_string()); it != document.writtenNumbers.end())
            return escapedExcerpt(it->second);
    }
    return value.dump();  // a whole number, true, false or null: each is written one way only
}

}  // namespace tavo::cli
