// The character map between the record's single-byte texts and QString, and the validator
// that keeps every text box inside the map.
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

// Refuses any typed or pasted text with a character outside the map.
class MappedTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace tavo::ui
