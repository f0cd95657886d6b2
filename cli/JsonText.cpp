#include "cli/JsonText.h"

#include <cstdint>
#include <set>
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

// The deepest nesting of arrays and objects in a text, strings skipped, stopping once it
// passes `limit`; the parser is only given texts within the bound.
int depthOf(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

struct RepeatedKey {
    std::string key;
};

// The library's messages start with a bracketed code that says nothing to a user.
std::string withoutCode(std::string what) {
    if (const std::size_t end = what.find("] "); what.starts_with("[") && end != std::string::npos)
        what.erase(0, end + 2);
    return what;
}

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

void appendFieldJson(std::string& out, const RecordImage& image, const FieldRef& ref) {
    if (isOpaque(*ref.field)) {
        out += '"';
        appendHex(out, image.fieldBytes(ref));
        out += '"';
    } else if (ref.kind() == FieldKind::Byte) {
        out += formatByte(image.readByte(ref));
    } else {
        appendJsonString(out, toUtf8(image.readText(ref)));
    }
}

void appendRecordJson(std::string& out, const RecordImage& image, bool withOpaque) {
    const RecordLayout& layout = image.layout();
    const auto appendName = [&out](bool& first, std::string_view name) {
        out += first ? "\"" : ",\"";
        out += name;  // field names are plain ASCII letters and digits
        out += "\":";
        first = false;
    };
    out += '{';
    bool first = true;
    for (const FieldSpec& f : layout.fields) {
        if (f.kind != FieldKind::Group) {
            if (!withOpaque && isOpaque(f)) continue;
            appendName(first, f.name);
            appendFieldJson(out, image, {&layout, nullptr, &f});
            continue;
        }
        appendName(first, f.name);
        out += '{';
        bool firstMember = true;
        for (const FieldSpec& member : f.sub->fields) {
            if (!withOpaque && isOpaque(member)) continue;
            appendName(firstMember, member.name);
            appendFieldJson(out, image, {&layout, &f, &member});
        }
        out += '}';
    }
    out += '}';
}

std::optional<Json> parseJson(std::string_view text, JsonBounds bounds, std::string& why) {
    if (text.size() > bounds.maxBytes) {
        why = "it is larger than the " + std::to_string(bounds.maxBytes) + " bytes that such a document may hold.";
        return std::nullopt;
    }
    if (depthOf(text, bounds.maxDepth) > bounds.maxDepth) {
        why = "it nests arrays or objects deeper than " + std::to_string(bounds.maxDepth) + " levels.";
        return std::nullopt;
    }
    // One set of keys for each object that is open; a key seen twice in one of them is refused.
    std::vector<std::set<std::string>> open;
    const Json::parser_callback_t noRepeats = [&open](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            open.pop_back();
        } else if (event == Json::parse_event_t::key) {
            std::string key = parsed.get<std::string>();
            if (!open.back().insert(key).second) throw RepeatedKey{std::move(key)};
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), noRepeats);
    } catch (const RepeatedKey& repeated) {
        std::string name;
        appendJsonString(name, repeated.key.substr(0, 60));
        why = "the key " + name + " appears twice in one object.";
    } catch (const Json::exception& e) {
        why = withoutCode(e.what()) + ".";
    }
    return std::nullopt;
}

}  // namespace tavo::cli
