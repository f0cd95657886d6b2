#include "cli/JsonLines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "exchange/FieldValues.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

// Reads a line written exactly as show --all --json writes it straight into the record
// while the parser goes through it, with no document built: `{"file": PATH, "fields":
// {...}}` with every field of the kind in file order, each group's members in an object of
// their own, every value one that its field takes. Such a line holds no repeated key, no
// deeper nesting and no number other than a byte, so it passes every check of the document
// path; any other event stops the parser, and the line is then read through that path,
// which refuses it with its message or accepts it as written in another way.
class ExactLine : public nlohmann::json_sax<Json> {
public:
    ExactLine(const RecordKind& kind, RecordImage& image) : fields_(kind.fields), image_(image) {}

    bool complete() const { return step_ == Step::Done; }
    std::string& file() { return file_; }

    bool start_object(std::size_t) override {
        switch (step_) {
        case Step::Line: return next(Step::FileKey);
        case Step::FieldsObject: return next(Step::FieldKey);
        case Step::GroupObject:
            group_ = fields_[index_].ref.group;
            return next(Step::FieldKey);
        default: return false;
        }
    }
    bool key(string_t& name) override {
        switch (step_) {
        case Step::FileKey: return name == "file" && next(Step::FileValue);
        case Step::FieldsKey: return name == "fields" && next(Step::FieldsObject);
        case Step::FieldKey: {
            if (index_ == fields_.size()) return false;
            const FieldRef& ref = fields_[index_].ref;
            if (ref.group == group_) return name == ref.field->name && next(Step::Value);
            // The next field opens a group; the open one, if any, must be closed first.
            return !group_ && name == ref.group->name && next(Step::GroupObject);
        }
        default: return false;
        }
    }
    bool end_object() override {
        if (step_ == Step::LineEnd) return next(Step::Done);
        if (step_ != Step::FieldKey) return false;
        const bool atEnd = index_ == fields_.size();
        if (!group_) return atEnd && next(Step::LineEnd);
        if (!atEnd && fields_[index_].ref.group == group_) return false;  // a member is missing
        group_ = nullptr;
        return true;
    }
    bool string(string_t& value) override {
        if (step_ == Step::FileValue) {
            file_ = std::move(value);
            return !file_.empty() && next(Step::FieldsKey);
        }
        return step_ == Step::Value && storeFieldString(fields_[index_].ref, value, image_) && stored();
    }
    bool number_unsigned(number_unsigned_t value) override {
        return step_ == Step::Value && storeFieldNumber(fields_[index_].ref, value, image_) && stored();
    }

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // What comes next: the line's object, its keys and values, a field's key or the end of
    // its object, a group's object, a field's value, the end of the line's object.
    enum class Step {
        Line, FileKey, FileValue, FieldsKey, FieldsObject, FieldKey, GroupObject, Value, LineEnd, Done
    };

    bool next(Step step) {
        step_ = step;
        return true;
    }
    bool stored() {
        ++index_;
        return next(Step::FieldKey);
    }

    const std::vector<ValueField>& fields_;
    RecordImage& image_;
    Step step_ = Step::Line;
    std::size_t index_ = 0;              // the field whose key comes next
    const FieldSpec* group_ = nullptr;  // the group whose object is open
    std::string file_;
};

// The bytes of a line as show --all --json writes it for a kind, around the values: the
// text before each field's value (the separators, the names, a group's opening) and the
// text after the last one (the closing braces), as appendRecordJson writes them.
struct LineShape {
    struct Piece {
        std::string before;
        const ValueField* field;
        // The field's kind of value and its place in the record, looked up once.
        enum Holds : std::uint8_t { Hex, Byte, Text } holds = Text;
        std::size_t offset = 0;
        std::size_t width = 0;
        // `before`, when it is at most sixteen bytes, as two words, and the bits of them
        // that it fills: compared in two steps with the line.
        std::uint64_t words[2] = {};
        std::uint64_t masks[2] = {};
        bool inWords = false;

        void makeWords() {
            if (before.size() > 16) return;
            unsigned char bytes[16] = {}, filled[16] = {};
            std::memcpy(bytes, before.data(), before.size());
            std::memset(filled, 0xFF, before.size());
            std::memcpy(words, bytes, 16);
            std::memcpy(masks, filled, 16);
            inWords = true;
        }
    };
    std::vector<Piece> pieces;
    std::string end;

    explicit LineShape(const RecordKind& kind) {
        std::string text = ",\"fields\":{";
        const FieldSpec* group = nullptr;
        bool first = true;
        const auto name = [&](std::string_view n) {
            if (!first) text += ',';
            first = false;
            text += '"';
            text += n;
            text += "\":";
        };
        for (const ValueField& field : kind.fields) {
            if (field.ref.group != group) {
                if (group) {
                    text += '}';
                    first = false;
                }
                group = field.ref.group;
                if (group) {
                    name(group->name);
                    text += '{';
                    first = true;
                }
            }
            name(field.ref.field->name);
            const Piece::Holds holds = field.opaque                           ? Piece::Hex
                                       : field.ref.kind() == FieldKind::Byte ? Piece::Byte
                                                                             : Piece::Text;
            pieces.push_back({std::move(text), &field, holds, field.ref.offset(), field.ref.width()});
            pieces.back().makeWords();
            text.clear();
        }
        if (group) text += '}';
        end = text + "}}";
    }

    static const LineShape& of(const RecordKind& kind) {
        static std::map<const RecordKind*, LineShape> shapes;
        return shapes.try_emplace(&kind, kind).first->second;
    }
};

// The value of each hexadecimal digit (either case), -1 for any other byte: a line holds
// hundreds of digits, looked up rather than compared.
struct HexDigits {
    std::int8_t value[256];
    constexpr HexDigits() : value() {
        for (int c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                              : std::int8_t{-1};
        }
    }
};
constexpr HexDigits kHexDigits;

int hexValue(char c) { return kHexDigits.value[static_cast<std::uint8_t>(c)]; }

#if defined(__SSE2__)
// Sixteen hexadecimal digits (either case) at `digits` as the eight bytes they spell, into
// `into`; false, with `into` unusable, when any of the sixteen is no such digit. A byte of a
// vector each: a digit is in 0-9, or in a-f once the case bit is set (a byte from 0x80 up
// compares as negative and is neither).
bool sixteenHexDigits(const char* digits, std::uint8_t* into) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
    const __m128i folded = _mm_or_si128(text, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8('0' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), text));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('f' + 1), folded));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return false;
    // A digit's value is its low four bits, a letter's those and 9; each pair of digits, a
    // 16-bit lane, becomes the byte of its first as the high half and its second as the low.
    const __m128i value =
        _mm_add_epi8(_mm_and_si128(text, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4),
                                       _mm_srli_epi16(value, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(into), _mm_packus_epi16(pairs, pairs));
    return true;
}
#endif

// Eight hexadecimal digits (either case) at `digits` as the four bytes they spell, into
// `into`; false, with `into` unusable, when any of the eight is no such digit. All eight are
// judged at once, a byte of a 64-bit word each: a byte below 0x80, in 0-9, or in a-f once
// the case bit is set, is a digit.
bool eightHexDigits(const char* digits, std::uint8_t* into) {
    constexpr std::uint64_t kEach = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x80 * kEach;
    std::uint64_t word;
    std::memcpy(&word, digits, 8);
    if (word & kHigh) return false;
    // For bytes below 0x80, adding 0x80 - low sets a byte's high bit where it is at least
    // `low`, and adding 0x7F - high where it is above `high`; no sum carries into the next byte.
    const auto within = [&](std::uint64_t bytes, std::uint64_t low, std::uint64_t high) {
        return (bytes + (0x80 - low) * kEach) & ~(bytes + (0x7F - high) * kEach) & kHigh;
    };
    const std::uint64_t digit = within(word, '0', '9');
    const std::uint64_t letter = within(word | (0x20 * kEach), 'a', 'f');
    if ((digit | letter) != kHigh) return false;
    // A digit's value is its low four bits, a letter's those and 9.
    const std::uint64_t value = (word & (0x0F * kEach)) + (letter >> 7) * 9;
    // Each even byte takes its digit as the high half and the next byte's as the low one;
    // the even bytes are then packed together.
    std::uint64_t pairs = ((value << 4) | (value >> 8)) & 0x00FF00FF00FF00FFu;
    pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFu;
    pairs = (pairs | (pairs >> 16)) & 0x00000000FFFFFFFFu;
    const auto four = static_cast<std::uint32_t>(pairs);
    std::memcpy(into, &four, 4);
    return true;
}

// Reads a line that holds exactly the bytes that show --all --json writes, with no JSON
// parser at all: the text around the values must be the kind's LineShape byte for byte, a
// string may hold no escape but \" and \\ and no control character, and a number is
// written as JSON writes it without a fraction or an exponent. Whatever else it meets (a
// space, another escape, a value its field does not take) makes it give up, and the line
// goes to ExactLine, which takes every way of writing the same JSON. So each line it takes
// is one that the JSON parser reads into the same values, and each value goes into the
// record's bytes as storeFieldString and storeFieldNumber store it there: straight into a
// block of the record's size, which replaces the image's bytes once the whole line is read.
class PlainLine {
public:
    // `block` is room for the record's bytes, kept from line to line by the caller.
    PlainLine(const RecordKind& kind, std::string_view line, std::vector<std::uint8_t>& block)
        : shape_(LineShape::of(kind)), at_(line.data()), end_(line.data() + line.size()), block_(block) {
        block_.resize(kind.layout->size);
    }

    // The path, with every field in the block; nothing when the line is written in any other way.
    std::optional<std::string> read() {
        std::string file;
        if (!literal("{\"file\":") || !string(file) || file.empty() || !isUtf8(file)) return std::nullopt;
        for (const LineShape::Piece& piece : shape_.pieces) {
            const bool short16 = piece.inWords && end_ - at_ >= 16;
            if (!(short16 ? shortLiteral(piece) : literal(piece.before))) return std::nullopt;
            if (!value(piece)) return std::nullopt;
        }
        if (!literal(shape_.end) || at_ != end_) return std::nullopt;
        return file;
    }

private:
    // A piece of at most sixteen bytes, with sixteen bytes of the line at hand.
    bool shortLiteral(const LineShape::Piece& piece) {
        std::uint64_t line[2];
        std::memcpy(line, at_, 16);
        const std::uint64_t first = (line[0] ^ piece.words[0]) & piece.masks[0];
        const std::uint64_t second = (line[1] ^ piece.words[1]) & piece.masks[1];
        if ((first | second) != 0) return false;
        at_ += piece.before.size();
        return true;
    }

    bool literal(std::string_view text) {
        const std::size_t size = text.size();
        if (static_cast<std::size_t>(end_ - at_) < size) return false;
        // Mostly a few bytes (a comma, a name in quotes, a colon): compared eight at a time
        // here, the last piece overlapping the one before it.
        if (size >= 8) {
            for (std::size_t i = 0;; i += 8) {
                if (i + 8 > size) i = size - 8;
                std::uint64_t a, b;
                std::memcpy(&a, at_ + i, 8);
                std::memcpy(&b, text.data() + i, 8);
                if (a != b) return false;
                if (i + 8 == size) break;
            }
        } else {
            for (std::size_t i = 0; i < size; ++i)
                if (at_[i] != text[i]) return false;
        }
        at_ += size;
        return true;
    }

    // Where the plain bytes of a string (no quote, backslash or control character) end.
    const char* plainEnd(const char* from) const {
        while (from != end_ && *from != '"' && *from != '\\' && static_cast<std::uint8_t>(*from) >= 0x20)
            ++from;
        return from;
    }

    // A string from its opening quote through its closing one, unescaped into `out`.
    bool string(std::string& out) {
        if (at_ == end_ || *at_ != '"') return false;
        ++at_;
        for (;;) {
            const char* plain = at_;
            at_ = plainEnd(at_);
            out.append(plain, at_);
            if (at_ == end_ || static_cast<std::uint8_t>(*at_) < 0x20) return false;
            if (*at_++ == '"') return true;
            if (at_ == end_ || (*at_ != '"' && *at_ != '\\')) return false;
            out += *at_++;
        }
    }

    bool value(const LineShape::Piece& piece) {
        std::uint8_t* const into = block_.data() + piece.offset;
        if (piece.holds == LineShape::Piece::Hex) return hex(into, piece.width);
        if (piece.holds == LineShape::Piece::Byte) {
            // 0, or up to three digits that do not begin with 0: a byte as JSON writes it.
            if (end_ - at_ >= 4) {
                // The four bytes from here looked at without a branch on each: how many of
                // them lead as digits, and the number those spell.
                const unsigned d0 = static_cast<unsigned char>(at_[0]) - unsigned{'0'};
                const unsigned d1 = static_cast<unsigned char>(at_[1]) - unsigned{'0'};
                const unsigned d2 = static_cast<unsigned char>(at_[2]) - unsigned{'0'};
                const unsigned d3 = static_cast<unsigned char>(at_[3]) - unsigned{'0'};
                const unsigned one = d0 < 10, two = one & (d1 < 10), three = two & (d2 < 10);
                const unsigned four = three & (d3 < 10);
                const unsigned number = three ? d0 * 100 + d1 * 10 + d2 : two ? d0 * 10 + d1 : d0;
                if (!one || four || (two && d0 == 0) || number > 255) return false;
                *into = static_cast<std::uint8_t>(number);
                at_ += one + two + three;
                return true;
            }
            unsigned number = 0;
            const char* first = at_;
            while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - first < 4)
                number = number * 10 + static_cast<unsigned>(*at_++ - '0');
            const std::ptrdiff_t digits = at_ - first;
            if (digits == 0 || digits > 3 || (digits > 1 && *first == '0') || number > 255) return false;
            *into = static_cast<std::uint8_t>(number);
            return true;
        }
        return text(reinterpret_cast<char*>(into), piece.width);
    }

    // A text of exactly `width` characters of the map, through the map into `into` as the
    // bytes are read: printable ASCII as it stands, an escaped quote or backslash as the byte
    // it is, and the characters that the map's tables take at once (MapByCodePoint::step).
    // Anything else gives up.
    bool text(char* into, std::size_t width) {
        if (at_ == end_ || *at_ != '"') return false;
        ++at_;
        const exchange::MapByCodePoint& map = exchange::kMapByCodePoint;
        for (std::size_t count = 0;;) {
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return count == width;
            }
            if (count == width) return false;  // a character more than the field holds
            int byte = -1;
            if (c == '\\') {
                if (end_ - at_ < 2 || (at_[1] != '"' && at_[1] != '\\')) return false;
                byte = static_cast<unsigned char>(at_[1]);
                at_ += 2;
            } else {
                const auto quick = map.step(reinterpret_cast<const unsigned char*>(at_),
                                            reinterpret_cast<const unsigned char*>(end_));
                if (!quick.length) return false;
                byte = quick.byte;
                at_ += quick.length;
            }
            if (byte < 0) return false;
            into[count++] = static_cast<char>(byte);
        }
    }

    // Exactly two hexadecimal digits (either case) a byte of the field, in quotes.
    bool hex(std::uint8_t* into, std::size_t width) {
        if (static_cast<std::size_t>(end_ - at_) < 2 * width + 2 || at_[0] != '"' || at_[2 * width + 1] != '"')
            return false;
        const char* const digits = at_ + 1;
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 8 <= width; i += 8)
            if (!sixteenHexDigits(digits + 2 * i, into + i)) return false;
#endif
        // Eight digits a word where its bytes lie as eightHexDigits reads them.
        if constexpr (std::endian::native == std::endian::little)
            for (; i + 4 <= width; i += 4)
                if (!eightHexDigits(digits + 2 * i, into + i)) return false;
        int bad = 0;  // negative once any digit was not one
        for (; i < width; ++i) {
            const int high = hexValue(digits[2 * i]), low = hexValue(digits[2 * i + 1]);
            bad |= high | low;
            into[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        if (bad < 0) return false;
        at_ += 2 * width + 2;
        return true;
    }

    const LineShape& shape_;
    const char* at_;
    const char* end_;
    std::vector<std::uint8_t>& block_;
};

}  // namespace

std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why) {
    if (line.size() <= kLineBounds.maxBytes) {
        // Room for the record, kept for the next line: a stream holds a line for each file.
        static thread_local std::vector<std::uint8_t> block;
        if (std::optional<std::string> file = PlainLine(kind, line, block).read()) {
            image.replaceBytes(block);
            return file;
        }
        ExactLine exact(kind, image);
        if (Json::sax_parse(line.data(), line.data() + line.size(), &exact) && exact.complete())
            return std::move(exact.file());
    }
    JsonDocument parsed;
    if (!parseJson(line, kLineBounds, parsed, why)) return std::nullopt;
    const Json& document = parsed.value;
    if (!document.is_object() || document.size() != 2 || !document.contains("file") ||
        !document.contains("fields")) {
        why = "a line is an object of exactly \"file\" and \"fields\", as show --all --json writes it.";
        return std::nullopt;
    }
    std::optional<std::string> file = pathFromJson(document.at("file"));
    if (!file) {
        why = "\"file\" must be the path of a data file, as a string or as {\"bytes\": BASE64} for a name "
              "that is not UTF-8.";
        return std::nullopt;
    }
    if (!recordFromJson(kind, parsed, image, why, Json::json_pointer("/fields"))) return std::nullopt;
    return file;
}

}  // namespace tavo::cli
