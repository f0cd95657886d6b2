// The character map between the record's single-byte texts and QString, the validator that
// keeps every text box inside the map, and paths between QString and the UTF-8 in which they
// travel between the layers.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

namespace tavo::ui {

QString toQString(std::string_view bytes);
// Nothing when a character lies outside the map.
std::optional<std::string> toBytes(const QString& text);

// The text as a box draws it, for screen readers: the five code points that the map keeps
// for the bytes Windows-1252 leaves unassigned (0x81 0x8D 0x8F 0x90 0x9D) are drawn as boxes
// with their code inside, and read as that code in brackets ("[0081]"); every other
// character, the Control Pictures among them, reads as itself.
QString shownText(const QString& text);

// A text of the layers below, UTF-8 (a path, a caption, a message), as a QString, every byte
// of it (a NUL does not end it); and a path back. Never through the local 8-bit encoding
// (QFile::encodeName, toLocal8Bit), which on Windows is the ANSI code page and fails every
// name beyond it. A path back is written as the system writes it: with \ between its parts
// on Windows, where a dialog or a dropped URL gives /.
QString fromUtf8Text(const std::string& utf8);
std::string pathFromQString(const QString& path);

// Refuses any typed or pasted text with a character outside the map.
class MappedTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace tavo::ui
