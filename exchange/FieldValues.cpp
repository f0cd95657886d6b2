/*
 * Converts between the bytes of record fields and the texts that people read and write for them.
 * On the way out, a table of ready-made spellings for each byte value spares a conversion per
 * byte. On the way in, a NAME=VALUE text is split, its field looked up and its value checked by
 * the field's kind, which yields an Assignment that already holds the bytes or number to write.
 * Errors thus surface before an image is touched, and applying an Assignment checks nothing more.
 */
#include "exchange/FieldValues.h"

namespace tavo::exchange {

std::string toHex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    appendHex(out, bytes);
    return out;
}

Spellings::Spellings() {
    // The size is stored next to the four bytes of room, so each spelling must fit in four: a
    // UTF-8 character takes up to four, a decimal up to three, a hexadecimal pair two.
    const auto set = [](Short& into, const std::string& text) {
        text.copy(into.text, sizeof into.text);
        into.size = static_cast<std::uint8_t>(text.size());
    };
    // An int counts here because a std::uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        set(mapped[b], toUtf8(std::string(1, static_cast<char>(byte))));
        set(decimal[b], formatByte(byte));
        std::string digits;
        appendHex(digits, std::span(&byte, 1));
        set(hex[b], digits);
    }
}

// Filled during static initialization, so the initializer of a global in another source file must
// not rely on it.
const Spellings kSpellings;

void appendShownValue(std::string& out, const RecordImage& image, const ValueField& field) {
    const std::size_t start = out.size();
    // The string is first grown to the most that the value can need, written in place and then cut
    // back to the end that was reached. The pointer is taken after the growth, which may move the
    // text.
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
    // The first = divides the argument, so a value may hold more of them: Name=a=b gives the field
    // Name the text a=b.
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos) {
        why = inQuotes(argument) + " is not of the form NAME=VALUE.";
        return std::nullopt;
    }
    const std::string_view name = argument.substr(0, eq);
    const std::string_view value = argument.substr(eq + 1);
    const std::optional<FieldRef> ref = kind.layout->resolve(name);
    // Groups are told apart before the test of ref, so that naming one yields a hint with its
    // first member instead of the plain message that no such field exists.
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
    // Opaque leaves the switch for the hexadecimal reading below; the other two kinds have makers
    // of their own, which callers may also use directly.
    switch (ref.valueKind()) {
    case ValueKind::Opaque: break;
    case ValueKind::Byte: return makeByte(ref, value, why);
    case ValueKind::Text: return makeText(ref, value, fromText(value), why);
    }
    // The field's name is made only for a message: most values are sound.
    std::vector<std::uint8_t> bytes(ref.width());
    // The buffer already has the field's width, which is what the digits must fill: a field of 2
    // bytes takes 4 digits.
    if (!fromHex(value, bytes)) {
        const std::string width = std::to_string(ref.width());
        why = ref.name() + ": " + inQuotes(value) + " is not " + std::to_string(ref.width() * 2) +
              " hexadecimal digits (the field is " + width + (ref.width() == 1 ? " byte" : " bytes") +
              " wide).";
        return std::nullopt;
    }
    return Assignment(ref, std::move(bytes));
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
    // The bytes are absent when the text could not be converted; value is here for the message
    // alone.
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
    // The alternative held by the variant picks the writer. A text may be shorter than its field
    // and is passed as it is, so the filling is left to writeText. The image must have the layout
    // that the field reference came from.
    if (const auto* text = std::get_if<std::string>(&value_)) {
        image.writeText(ref_, *text);
    } else if (const auto* number = std::get_if<std::uint8_t>(&value_)) {
        image.writeByte(ref_, *number);
    } else {
        image.writeFieldBytes(ref_, std::get<std::vector<std::uint8_t>>(value_));
    }
}

}  // namespace tavo::exchange
