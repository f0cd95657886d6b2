// One row of an editor's binding table: which control shows which field, and how. The
// load step (field to control) and the apply step (control to field) of every kind are
// written once, in FieldBinding.cpp, and serve every row of every editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/RecordImage.h"

namespace tavo {

class WindowModel;

enum class BindingKind { TextBinding, NumberBinding, FlagBinding, ChoiceBinding, DisplayBinding };

enum class LoadRule { CheckedIfOn, CheckedIfNotOff };

struct FieldBinding {
    BindingKind kind = BindingKind::TextBinding;
    std::vector<std::string> controls;  // one, or the option buttons of a group in order
    std::vector<FieldRef> fields;       // one, or the fields of a display in order
    std::uint8_t onValue = 0;           // FlagBinding
    std::uint8_t offValue = 0;          // FlagBinding
    LoadRule loadRule = LoadRule::CheckedIfOn;
    std::vector<std::uint8_t> values;  // ChoiceBinding: one per option button
    std::string onlyWhenChecked;       // a switch: the apply step is skipped while it is clear

    const std::string& control() const { return controls.front(); }
    const FieldRef& field() const { return fields.front(); }
};

// Table rows. Field names are "Health" or "Spawn7.FirstNum"; an unknown name, or a field of
// the wrong kind, is a fault of the table and throws std::invalid_argument.
FieldBinding text(std::string control, const RecordLayout& layout, std::string_view field);
FieldBinding number(std::string control, const RecordLayout& layout, std::string_view field);
FieldBinding flag(std::string control, const RecordLayout& layout, std::string_view field, std::uint8_t on,
                  std::uint8_t off, LoadRule rule);
FieldBinding choice(std::vector<std::string> options, const RecordLayout& layout, std::string_view field,
                    std::vector<std::uint8_t> values);
FieldBinding display(std::string control, const RecordLayout& layout, std::vector<std::string_view> fields);
// The same row, its apply step skipped while the switch control is clear.
FieldBinding onlyWhenChecked(FieldBinding binding, std::string switchControl);

// What the control takes, set once when the window is made: the text box of a text field
// holds at most the field's width in characters, so that no typed character is cut unseen.
// A number box keeps any length, so that its message shows what was typed.
void prepare(const FieldBinding& binding, WindowModel& window);

// Field to control.
void load(const FieldBinding& binding, const RecordImage& image, WindowModel& window);

// Control to field; nothing at all while the row's switch is clear. Fails only for a number
// box that holds no whole number from 0 to 255; the result then names that box.
struct ApplyFailure {
    std::string control;
    std::string text;
};
std::optional<ApplyFailure> apply(const FieldBinding& binding, const WindowModel& window, RecordImage& image);

}  // namespace tavo
