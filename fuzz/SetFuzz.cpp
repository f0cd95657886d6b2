// set's NAME=VALUE and the number rule, against a reference written here from the rules
// alone: a byte field takes decimal digits only, 0 to 255, leading zeros allowed; a text
// field takes a text in the text notation (characters of the character map, and the escapes
// of five of them), refused when longer than its width or filled with spaces; an
// opaque field takes exactly its width as hexadecimal digits. A sound assignment changes
// exactly its field's bytes to the expected ones; any other is refused.
//
// Input: one byte choosing the kind, the argument up to the first line end, and after it
// the bytes of the record the assignment is applied to (repeated to the record's size).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/FieldValues.h"
#include "record/RecordKinds.h"
#include "fuzz/FuzzSupport.h"
#include "record/CharMap.h"
#include "record/RecordImage.h"

namespace {

using namespace tavo;
using tavo::exchange::Assignment;
using tavo::fuzz::require;
using Bytes = std::vector<std::uint8_t>;

// Decimal digits only, at least one, of a value at most 255.
std::optional<std::uint8_t> referenceNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) return std::uint8_t{0};
    const std::string_view digits = text.substr(first);
    if (digits.size() > 3) return std::nullopt;
    const int value = std::stoi(std::string(digits));
    if (value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The byte of an escape of the text notation at the start of `text`, after its backslash:
// u00 and 81, 8D, 8F, 90 or 9D, in either case; -1 for anything else.
int referenceEscape(std::string_view text) {
    if (text.size() < 5 || text.substr(0, 3) != "u00") return -1;
    std::string digits(text.substr(3, 2));
    for (char& c : digits)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& [spelled, byte] :
         {std::pair{"81", 0x81}, {"8D", 0x8D}, {"8F", 0x8F}, {"90", 0x90}, {"9D", 0x9D}})
        if (digits == spelled) return byte;
    return -1;
}

// The bytes of a text in the text notation: a run of backslashes before an escape stands for
// half as many backslashes, and for the escape's byte where the run is odd; every other
// character is a byte's own spelling in the character map, matched in turn.
std::optional<Bytes> referenceText(std::string_view text) {
    static const std::array<std::string, 256> spellings = [] {
        std::array<std::string, 256> out;
        for (int b = 0; b < 256; ++b) out[b] = toUtf8(std::string(1, static_cast<char>(b)));
        return out;
    }();
    Bytes out;
    while (!text.empty()) {
        if (text.front() == '\\') {
            std::size_t run = 0;
            while (run < text.size() && text[run] == '\\') ++run;
            const int escaped = referenceEscape(text.substr(run));
            out.insert(out.end(), escaped < 0 ? run : run / 2, '\\');
            text.remove_prefix(run);
            if (escaped >= 0 && run % 2 == 1) {
                out.push_back(static_cast<std::uint8_t>(escaped));
                text.remove_prefix(5);
            }
            continue;
        }
        int found = -1;
        for (int b = 0; b < 256 && found < 0; ++b)
            if (text.starts_with(spellings[b])) found = b;
        if (found < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(found));
        text.remove_prefix(spellings[found].size());
    }
    return out;
}

std::optional<Bytes> referenceHex(std::string_view text, std::size_t width) {
    if (text.size() != 2 * width) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

struct Expected {
    const ValueField* field = nullptr;
    Bytes bytes;  // the field's bytes after the store
};

std::optional<Expected> reference(const RecordKind& kind, std::string_view argument) {
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = argument.substr(0, eq), value = argument.substr(eq + 1);
    const ValueField* field = nullptr;
    for (const ValueField& f : kind.fields)
        if (f.name == name) field = &f;
    if (!field) return std::nullopt;
    const std::size_t width = field->ref.width();
    if (field->kind() == ValueKind::Opaque) {
        std::optional<Bytes> bytes = referenceHex(value, width);
        if (!bytes) return std::nullopt;
        return Expected{field, std::move(*bytes)};
    }
    if (field->ref.kind() == FieldKind::Byte) {
        const std::optional<std::uint8_t> number = referenceNumber(value);
        if (!number) return std::nullopt;
        return Expected{field, {*number}};
    }
    std::optional<Bytes> text = referenceText(value);
    if (!text || text->size() > width) return std::nullopt;  // a longer text is refused, never cut
    text->resize(width, ' ');  // filled with spaces up to the width
    return Expected{field, std::move(*text)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view kKinds[] = {"mons", "proj", "prgr"};
    const RecordKind& kind = *findKind(kKinds[data[0] % 3]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t end = rest.find('\n');
    const std::string_view argument = rest.substr(0, end);
    const std::string_view record = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

    // The number rule on its own, over the whole value and over the argument itself.
    for (const std::string_view text : {argument, argument.substr(argument.find('=') + 1)})
        require(parseByte(text) == referenceNumber(text), "parseByte disagrees on \"" + std::string(text) + "\"");

    std::string why;
    const std::optional<Assignment> parsed = Assignment::parse(kind, argument, why);
    const std::optional<Expected> expected = reference(kind, argument);
    require(parsed.has_value() == expected.has_value(),
            "set " + std::string(parsed ? "took" : "refused") + " \"" + std::string(argument) + "\": " + why);
    if (!parsed) {
        require(!why.empty(), "a refusal without a reason");
        return 0;
    }

    RecordImage image(*kind.layout);
    Bytes before(image.size(), 0);
    for (std::size_t i = 0; i < before.size() && !record.empty(); ++i)
        before[i] = static_cast<std::uint8_t>(record[i % record.size()]);
    image.replaceBytes(before);
    parsed->applyTo(image);

    Bytes after = before;
    const std::size_t offset = expected->field->ref.offset();
    std::copy(expected->bytes.begin(), expected->bytes.end(), after.begin() + static_cast<std::ptrdiff_t>(offset));
    require(Bytes(image.bytes().begin(), image.bytes().end()) == after,
            "set \"" + std::string(argument) + "\" did not store exactly its field");
    return 0;
}
