#include "exchange/FieldValues.h"

#include <algorithm>
#include <iterator>

#include "record/CharMap.h"
#include "record/Utf8.h"

namespace tavo::exchange {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string toHex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    appendHex(out, bytes);
    return out;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

MapByCodePoint::MapByCodePoint() {
    std::fill(std::begin(low), std::end(low), std::int16_t{-1});
    std::fill(std::begin(three), std::end(three), std::int16_t{-1});
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = codePointForByte(static_cast<std::uint8_t>(b));
        if (cp < 0x800)
            low[cp] = static_cast<std::int16_t>(b);
        else if (cp >= kThreeFirst && cp < kThreeEnd)
            three[cp - kThreeFirst] = static_cast<std::int16_t>(b);
    }
}

// Made before main, so that no call asks whether it has been made yet: codePointForByte
// needs nothing else made first.
const MapByCodePoint kMapByCodePoint;

namespace {

// The byte of any other character at `at`, through decodeUtf8 and byteForCodePoint, or -1,
// and the place after it. Apart, and given back by value, so that the loop's own place stays
// in a register.
struct OtherStep {
    int byte;
    std::size_t next;
};
[[gnu::noinline]] OtherStep otherByte(std::string_view utf8, std::size_t at) {
    const std::optional<char32_t> cp = decodeUtf8(utf8, at);
    const std::optional<std::uint8_t> mapped = cp ? byteForCodePoint(*cp) : std::nullopt;
    return {mapped ? *mapped : -1, at};
}

}  // namespace

std::optional<std::size_t> mapFromUtf8(std::string_view utf8, char* out, std::size_t room) {
    const MapByCodePoint& map = kMapByCodePoint;
    const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t count = 0;
    for (std::size_t at = 0; at < size;) {
        if (count == room) return std::nullopt;
        const MapByCodePoint::Step quick = map.step(text + at, text + size);
        int byte = quick.byte;
        if (quick.length) {
            at += static_cast<std::size_t>(quick.length);
        } else {
            const OtherStep step = otherByte(utf8, at);
            byte = step.byte;
            at = step.next;
        }
        if (byte < 0) return std::nullopt;
        out[count++] = static_cast<char>(byte);
    }
    return count;
}

std::optional<std::string> mappedFromUtf8(std::string_view utf8) {
    std::string out(utf8.size(), '\0');  // a character of the map takes at least one byte of UTF-8
    const std::optional<std::size_t> count = mapFromUtf8(utf8, out.data(), out.size());
    if (!count) return std::nullopt;
    out.resize(*count);
    return out;
}

Spellings::Spellings() {
    const auto set = [](Short& into, const std::string& text) {
        text.copy(into.text, sizeof into.text);
        into.size = static_cast<std::uint8_t>(text.size());
    };
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        set(mapped[b], toUtf8(std::string(1, static_cast<char>(byte))));
        set(decimal[b], formatByte(byte));
        std::string digits;
        appendHex(digits, std::span(&byte, 1));
        set(hex[b], digits);
    }
}

const Spellings kSpellings;

void appendShownValue(std::string& out, const RecordImage& image, const ValueField& field) {
    const std::size_t start = out.size();
    out.resize(start + shownValueRoom(field));
    const char* end = putShownValue(out.data() + start, image, field);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string shownValue(const RecordImage& image, const ValueField& field) {
    std::string out;
    appendShownValue(out, image, field);
    return out;
}

std::optional<Assignment> Assignment::parse(const RecordKind& kind, std::string_view argument,
                                            std::string& why) {
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos) {
        why = inQuotes(argument) + " is not of the form NAME=VALUE.";
        return std::nullopt;
    }
    const std::string_view name = argument.substr(0, eq);
    const std::string_view value = argument.substr(eq + 1);
    const std::optional<FieldRef> ref = kind.layout->resolve(name);
    if (const FieldSpec* g = kind.layout->find(name); g && g->kind == FieldKind::Group && g->sub) {
        why = inQuotes(name) + " is a group of fields; name one of its members, such as " +
              std::string(name) + "." + std::string(g->sub->fields.front().name) + ".";
        return std::nullopt;
    }
    if (!ref) {
        why = "A " + std::string(kind.title) + " record has no field " + inQuotes(name) + ".";
        return std::nullopt;
    }
    return make(*ref, value, why);
}

std::optional<Assignment> Assignment::make(const FieldRef& ref, std::string_view value, std::string& why) {
    // The field's name is made only for a message: most values are sound.
    if (isOpaque(*ref.field)) {
        std::optional<std::vector<std::uint8_t>> bytes = fromHex(value);
        if (!bytes || bytes->size() != ref.width()) {
            const std::string width = std::to_string(ref.width());
            why = ref.name() + ": " + inQuotes(value) + " is not " + std::to_string(ref.width() * 2) +
                  " hexadecimal digits (the field is " + width + (ref.width() == 1 ? " byte" : " bytes") +
                  " wide).";
            return std::nullopt;
        }
        return Assignment(ref, std::move(*bytes));
    }
    if (ref.kind() == FieldKind::Byte) return makeByte(ref, value, why);
    return makeText(ref, value, mappedFromUtf8(value), why);
}

std::optional<Assignment> Assignment::makeByte(const FieldRef& ref, std::string_view value, std::string& why) {
    const std::optional<std::uint8_t> number = parseByte(value);
    if (!number) {
        why = notAByteMessage(ref.name() + ":", value);
        return std::nullopt;
    }
    return Assignment(ref, *number);
}

std::optional<Assignment> Assignment::makeText(const FieldRef& ref, std::string_view value,
                                               std::optional<std::string> bytes, std::string& why) {
    if (!bytes) {
        why = ref.name() + ": " + inQuotes(value) + " holds a character that a text field cannot store.";
        return std::nullopt;
    }
    // A longer text would lose its end unseen; a shorter one is filled with spaces.
    if (bytes->size() > ref.width()) {
        why = ref.name() + ": " + inQuotes(value) + " has " + std::to_string(bytes->size()) +
              " characters; the field holds " + std::to_string(ref.width()) + ".";
        return std::nullopt;
    }
    return Assignment(ref, std::move(*bytes));
}

void Assignment::applyTo(RecordImage& image) const {
    if (const auto* text = std::get_if<std::string>(&value_)) {
        image.writeText(ref_, *text);
    } else if (const auto* number = std::get_if<std::uint8_t>(&value_)) {
        image.writeByte(ref_, *number);
    } else {
        image.writeFieldBytes(ref_, std::get<std::vector<std::uint8_t>>(value_));
    }
}

}  // namespace tavo::exchange
