#include "ui/QtText.h"

#include "record/CharMap.h"

namespace tavo::ui {

QString toQString(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) out += QChar(static_cast<char16_t>(codePointForByte(static_cast<std::uint8_t>(c))));
    return out;
}

// Every character of the map lies in the Basic Multilingual Plane, so one QChar is one
// character; a surrogate is outside the map.
std::optional<std::string> toBytes(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const auto byte = byteForCodePoint(c.unicode());
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

QValidator::State MappedTextValidator::validate(QString& input, int&) const {
    return toBytes(input) ? Acceptable : Invalid;
}

}  // namespace tavo::ui
