#include "cli/JsonLines.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

// The bytes of a line as show --all --json writes it for a kind, around the values: the
// text before each field's value (the separators, the names, a group's opening) and the
// text after the last one (the closing braces), as appendRecordJson writes them.
struct LineShape {
    struct Piece {
        std::string before;
        const ValueField* field;
        // The field's kind of value and its place in the record, looked up once.
        ValueKind holds = ValueKind::Text;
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
            pieces.push_back(
                {std::move(text), &field, field.ref.valueKind(), field.ref.offset(), field.ref.width()});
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

// Reads a line that holds exactly the bytes that show --all --json writes, with no JSON
// parser at all: the text around the values must be the kind's LineShape byte for byte, a
// string may hold no escape but \" and \\ (and in a text field's value the \u escapes of
// the map's five C1 characters, as show writes them) and no control character, and a number is
// written as JSON writes it without a fraction or an exponent. Whatever else it meets (a
// space, another escape, a value its field does not take) makes it give up, and the line
// goes through the JSON library and the checked document, which take every way of writing
// the same JSON. So each line it takes is one that the document path reads into the same
// values, and each value goes into the record's bytes as storeFieldString and
// storeFieldNumber store it there: straight into a block of the record's size, which
// replaces the image's bytes once the whole line is read.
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
        switch (piece.holds) {
        case ValueKind::Opaque: return hex(std::span(into, piece.width));
        case ValueKind::Byte: return number(*into);
        case ValueKind::Text: break;
        }
        return text(reinterpret_cast<char*>(into), piece.width);
    }

    // A byte as JSON writes it: 0, or digits that do not begin with 0, up to 255.
    bool number(std::uint8_t& into) {
        const char* const first = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        const std::string_view digits(first, static_cast<std::size_t>(at_ - first));
        if (digits.size() > 1 && digits.front() == '0') return false;
        const std::optional<std::uint8_t> parsed = parseByte(digits);
        if (!parsed) return false;
        into = *parsed;
        return true;
    }

    // A text of exactly `width` characters of the map, through the map into `into` as the
    // bytes are read: an escaped quote or backslash as the byte it is, a \u escape of one of
    // the map's C1 characters (digits in either case) as its byte, every other character but
    // those C1 characters as mappedCharacter reads it. Anything else gives up.
    bool text(char* into, std::size_t width) {
        if (at_ == end_ || *at_ != '"') return false;
        ++at_;
        for (std::size_t count = 0;;) {
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return count == width;
            }
            if (count == width) return false;  // a character more than the field holds
            int byte;
            if (c == '\\') {
                if (end_ - at_ < 2) return false;
                if (at_[1] == '"' || at_[1] == '\\') {
                    byte = static_cast<unsigned char>(at_[1]);
                    at_ += 2;
                } else {
                    byte = escapedByte(std::string_view(at_ + 1, static_cast<std::size_t>(end_ - at_ - 1)));
                    if (byte < 0) return false;
                    at_ += 6;
                }
            } else {
                const MappedCharacter mapped = mappedCharacter(reinterpret_cast<const unsigned char*>(at_),
                                                               reinterpret_cast<const unsigned char*>(end_));
                // A C1 control character stands raw in no line that show writes.
                if (mapped.byte >= 0 && escapedInText(static_cast<std::uint8_t>(mapped.byte))) return false;
                byte = mapped.byte;
                at_ += mapped.length;
            }
            if (byte < 0) return false;
            into[count++] = static_cast<char>(byte);
        }
    }

    // Exactly two hexadecimal digits (either case) a byte of the field, in quotes.
    bool hex(std::span<std::uint8_t> into) {
        const std::size_t digits = 2 * into.size();
        if (static_cast<std::size_t>(end_ - at_) < digits + 2 || at_[0] != '"' || at_[digits + 1] != '"')
            return false;
        if (!fromHex(std::string_view(at_ + 1, digits), into)) return false;
        at_ += digits + 2;
        return true;
    }

    const LineShape& shape_;
    const char* at_;
    const char* end_;
    std::vector<std::uint8_t>& block_;
};

}  // namespace

std::optional<std::string> readPlainLine(const RecordKind& kind, std::string_view line, RecordImage& image) {
    if (line.size() > kLineBounds.maxBytes) return std::nullopt;
    // Room for the record, kept for the next line: a stream holds a line for each file.
    static thread_local std::vector<std::uint8_t> block;
    std::optional<std::string> file = PlainLine(kind, line, block).read();
    if (file) image.replaceBytes(block);
    return file;
}

std::optional<std::string> readLineDocument(const RecordKind& kind, std::string_view line, RecordImage& image,
                                            std::string& why) {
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

std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why) {
    if (std::optional<std::string> file = readPlainLine(kind, line, image)) return file;
    return readLineDocument(kind, line, image, why);
}

}  // namespace tavo::cli
