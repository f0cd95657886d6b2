#include "cli/JsonLines.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "cli/JsonText.h"
#include "cli/RecordJson.h"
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
            pieces.push_back({std::move(text), &field});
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

// Reads a line that holds exactly the bytes that show --all --json writes, with no JSON
// parser at all: the text around the values must be the kind's LineShape byte for byte, a
// string may hold no escape but \" and \\ and no control character, and a number is
// written as JSON writes it without a fraction or an exponent. Whatever else it meets (a
// space, another escape, a value its field does not take) makes it give up, and the line
// goes to ExactLine, which takes every way of writing the same JSON. So each line it takes
// is one that the JSON parser reads into the same values, and each value is stored through
// the same calls as there.
class PlainLine {
public:
    // `text` and `bytes` are room for a value, kept from line to line by the caller.
    PlainLine(const RecordKind& kind, std::string_view line, RecordImage& image, std::string& text,
              std::vector<std::uint8_t>& bytes)
        : shape_(LineShape::of(kind)), at_(line.data()), end_(line.data() + line.size()), image_(image),
          text_(text), bytes_(bytes) {}

    // The path, with every field stored; nothing when the line is written in any other way.
    std::optional<std::string> read() {
        std::string file;
        if (!literal("{\"file\":") || !string(file) || file.empty() || !isUtf8(file)) return std::nullopt;
        for (const LineShape::Piece& piece : shape_.pieces)
            if (!literal(piece.before) || !value(*piece.field)) return std::nullopt;
        if (!literal(shape_.end) || at_ != end_) return std::nullopt;
        return file;
    }

private:
    bool literal(std::string_view text) {
        if (static_cast<std::size_t>(end_ - at_) < text.size() || std::memcmp(at_, text.data(), text.size()) != 0)
            return false;
        at_ += text.size();
        return true;
    }

    // A string from its opening quote through its closing one, unescaped into `out`.
    bool string(std::string& out) {
        if (at_ == end_ || *at_ != '"') return false;
        ++at_;
        for (;;) {
            const char* plain = at_;
            while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<std::uint8_t>(*at_) >= 0x20) ++at_;
            out.append(plain, at_);
            if (at_ == end_ || static_cast<std::uint8_t>(*at_) < 0x20) return false;
            if (*at_++ == '"') return true;
            if (at_ == end_ || (*at_ != '"' && *at_ != '\\')) return false;
            out += *at_++;
        }
    }

    bool value(const ValueField& field) {
        const FieldRef& ref = field.ref;
        if (field.opaque) return hex(ref);
        if (ref.kind() == FieldKind::Byte) {
            // 0, or up to three digits that do not begin with 0: a byte as JSON writes it.
            unsigned number = 0;
            const char* first = at_;
            while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - first < 4)
                number = number * 10 + static_cast<unsigned>(*at_++ - '0');
            const std::ptrdiff_t digits = at_ - first;
            if (digits == 0 || digits > 3 || (digits > 1 && *first == '0')) return false;
            return storeFieldNumber(ref, number, image_);
        }
        text_.clear();
        return string(text_) && storeFieldString(ref, text_, image_);
    }

    // Exactly two hexadecimal digits (either case) a byte of the field, in quotes.
    bool hex(const FieldRef& ref) {
        const std::size_t width = ref.width();
        if (static_cast<std::size_t>(end_ - at_) < 2 * width + 2 || at_[0] != '"' || at_[2 * width + 1] != '"')
            return false;
        bytes_.resize(width);
        int bad = 0;  // negative once any digit was not one
        for (std::size_t i = 0; i < width; ++i) {
            const int high = hexValue(at_[1 + 2 * i]), low = hexValue(at_[2 + 2 * i]);
            bad |= high | low;
            bytes_[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        if (bad < 0) return false;
        at_ += 2 * width + 2;
        return image_.writeFieldBytes(ref, bytes_);
    }

    const LineShape& shape_;
    const char* at_;
    const char* end_;
    RecordImage& image_;
    std::string& text_;
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why) {
    if (line.size() <= kLineBounds.maxBytes) {
        // Room for the values, kept for the next line: a stream holds a line for each file.
        static thread_local std::string text;
        static thread_local std::vector<std::uint8_t> bytes;
        if (std::optional<std::string> file = PlainLine(kind, line, image, text, bytes).read()) return file;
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
