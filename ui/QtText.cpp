/*
 * Converts between QString and the two byte forms used below the windows: single-byte record
 * texts, which go through the character map one character at a time, and UTF-8 for paths and
 * messages. The validator uses the same conversion as its test, so a text it accepts can also be
 * stored.
 */
#include "ui/QtText.h"

#include <QDir>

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
        // One character outside the map fails the whole text; nothing is dropped or replaced.
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

QString shownText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A control character becomes four hexadecimal digits in brackets, so U+008D reads
        // "[008D]".
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("[%1]").arg(c.unicode(), 4, 16, QChar('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString fromUtf8Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string pathFromQString(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

QValidator::State MappedTextValidator::validate(QString& input, int&) const {
    // Invalid, not Intermediate, makes a line edit refuse the change at once.
    return toBytes(input) ? Acceptable : Invalid;
}

}  // namespace tavo::ui
