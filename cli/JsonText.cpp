#include "cli/JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "exchange/Encoding.h"
#include "exchange/FieldValues.h"
#include "record/RecordKinds.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::cli {

using exchange::foreignEncoding;
using exchange::kSpellings;
using exchange::putSpelled;
using exchange::valueBytes;

namespace {

// How much of a document a message that it is no JSON shows from the fault on.
constexpr std::size_t kNearCharacters = 16;

// The digits of a \u escape, in lower case as JSON libraries write them.
constexpr char kDigits[] = "0123456789abcdef";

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
            why_ = nextPlace().second + " holds " + escapedText(lastToken) + ", a number too large to read.";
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
            why_ += " (near " + inQuotes(text_.substr(position - 1), kNearCharacters, Cut::End) + ")";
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

    // The JSON pointer of the value that comes next, and its name in messages: the keys as
    // the document wrote them, joined by dots, and array positions in brackets, all in
    // quotes ("Spawn3.FirstNum", "[0][2]"); the document itself when it is the value.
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
                name += frames_[i].key;
            }
        }
        return {std::move(at), frames_.empty() ? "the document" : inQuotes(name)};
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

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[group >> (18 - 6 * k) & 0x3F] : '=';
    }
    return out;
}

// Standard base64 with its padding, nothing else; nothing for any other text.
std::optional<std::string> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        std::size_t padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            std::uint32_t value = 0;
            if (c == '=') {
                // Padding stands only in the last two places of the last group.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                ++padding;
            } else {
                const char* at = c == '\0' ? nullptr : std::strchr(kBase64, c);
                if (!at || padding > 0) return std::nullopt;
                value = static_cast<std::uint32_t>(at - kBase64);
            }
            group = group << 6 | value;
        }
        for (std::size_t k = 0; k < 3 - padding; ++k) out += static_cast<char>(group >> (16 - 8 * k) & 0xFF);
    }
    return out;
}

}  // namespace

void appendJsonPath(std::string& out, std::string_view path) {
    if (isUtf8(path)) return appendJsonString(out, path);
    out += "{\"bytes\":\"";
    out += toBase64(path);
    out += "\"}";
}

std::optional<std::string> pathFromJson(const Json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty()) return std::nullopt;
        return text;
    }
    if (!value.is_object() || value.size() != 1 || !value.contains("bytes") || !value.at("bytes").is_string())
        return std::nullopt;
    std::optional<std::string> bytes = fromBase64(value.at("bytes").get_ref<const std::string&>());
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::string dumpJson(const Json& document, int indent) {
    const std::string text = document.dump(indent);
    // In UTF-8 a C2 always leads a character, and C2 80 to C2 9F are U+0080 to U+009F.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        if (static_cast<std::uint8_t>(text[i]) != 0xC2 || next < 0x80 || next > 0x9F) {
            out += text[i];
            continue;
        }
        out += "\\u00";
        out += kDigits[next >> 4];
        out += kDigits[next & 0x0F];
        ++i;
    }
    return out;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c >= 0x80) {
            const std::size_t start = i;
            if (const std::optional<char32_t> cp = decodeUtf8(text, i); !cp) {
                out += "\xEF\xBF\xBD";  // one for the whole malformed part
            } else if (unprintable(*cp)) {
                // A C1 control or a character that moves the text on a terminal, as its
                // escape: the same character to any JSON reader, none to a terminal.
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(*cp >> shift) & 0x0F];
            } else {
                out.append(text.substr(start, i - start));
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
// copied four bytes at a time: a text byte takes at most six (an escape), a byte two for
// hexadecimal.
std::size_t fieldJsonRoom(const ValueField& field) { return kTextBytesPerByte * field.ref.width() + 4; }

// A text's bytes inside a JSON string: each as its character of the map, but the quote and
// the backslash escaped, and the five bytes whose characters are C1 control characters as
// their \u escapes, as appendJsonString writes every C1 character.
char* putTextJson(char* at, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b == '"' || b == '\\') {
            *at++ = '\\';
            *at++ = static_cast<char>(b);
        } else if (escapedInText(b)) {
            at = std::copy_n("\\u00", 4, at);
            *at++ = kDigits[b >> 4];
            *at++ = kDigits[b & 0x0F];
        } else {
            at = putSpelled(at, kSpellings.mapped, bytes.subspan(i, 1));
        }
    }
    return at;
}

// A field's value as appendFieldJson appends it, written at `at`; returns its end.
char* putFieldJson(char* at, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    const ValueKind kind = field.ref.valueKind();
    if (kind == ValueKind::Byte) return putSpelled(at, kSpellings.decimal, bytes);
    *at++ = '"';
    at = kind == ValueKind::Opaque ? putSpelled(at, kSpellings.hex, bytes) : putTextJson(at, bytes);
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
        if (withOpaque || !isOpaque(*field.ref.field))
            room += field.ref.field->name.size() + 4 + fieldJsonRoom(field);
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
        if (!withOpaque && isOpaque(*field.ref.field)) continue;
        at = putName(at, first, field.ref.field->name);
        at = putFieldJson(at, image, field);
    }
    if (group) *at++ = '}';
    *at++ = '}';
    out.resize(static_cast<std::size_t>(at - out.data()));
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
    if (const std::optional<std::string> encoding = foreignEncoding(text)) {
        why = *encoding;
        return false;
    }
    LimitedBuilder builder(text, bounds.maxDepth, document);
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder)) return true;
    why = builder.why();
    return false;
}

std::string valueForMessage(const JsonDocument& document, const Json::json_pointer& at, const Json& value) {
    if (value.is_string()) return inQuotes(value.get_ref<const std::string&>());
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_number()) {
        if (const auto it = document.writtenNumbers.find(at.to_string()); it != document.writtenNumbers.end())
            return escapedText(it->second);
    }
    return value.dump();  // a whole number, true, false or null: each is written one way only
}

}  // namespace tavo::cli
