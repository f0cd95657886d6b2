/*
 * Builds the rows that tie window controls to record fields, and moves values across a row in both
 * directions. The builders look field names up in a layout once and throw on a bad one, so the
 * later steps work on resolved references. prepare sets a text box's limit, load copies from the
 * record image into the window, and apply copies back; each acts on one row by its kind and keeps
 * no state between calls. A caller that applies several rows in turn therefore has the earlier
 * rows' writes in the image when a later row fails.
 */
#include "editor/FieldBinding.h"

#include <stdexcept>
#include <utility>

#include "editor/WindowModel.h"

namespace tavo {
namespace {

// The kind is checked here because load and apply choose between text and byte access by the row's
// kind alone and do not look at the field again.
FieldRef resolve(const RecordLayout& layout, std::string_view name, FieldKind kind) {
    const auto ref = layout.resolve(name);
    if (!ref) throw std::invalid_argument(std::string(layout.name) + " has no field " + std::string(name));
    if (ref->kind() != kind) throw std::invalid_argument(std::string(name) + " is a field of another kind");
    return *ref;
}

FieldBinding single(BindingKind kind, std::string control, const RecordLayout& layout, std::string_view field,
                    FieldKind fieldKind) {
    FieldBinding b;
    b.kind = kind;
    b.controls = {std::move(control)};
    b.fields = {resolve(layout, field, fieldKind)};
    return b;
}

}  // namespace

FieldBinding text(std::string control, const RecordLayout& layout, std::string_view field) {
    return single(BindingKind::TextBinding, std::move(control), layout, field, FieldKind::FixedText);
}

FieldBinding number(std::string control, const RecordLayout& layout, std::string_view field) {
    return single(BindingKind::NumberBinding, std::move(control), layout, field, FieldKind::Byte);
}

FieldBinding flag(std::string control, const RecordLayout& layout, std::string_view field, std::uint8_t on,
                  std::uint8_t off, LoadRule rule) {
    FieldBinding b = single(BindingKind::FlagBinding, std::move(control), layout, field, FieldKind::Byte);
    b.onValue = on;
    b.offValue = off;
    b.loadRule = rule;
    return b;
}

FieldBinding choice(std::vector<std::string> options, const RecordLayout& layout, std::string_view field,
                    std::vector<std::uint8_t> values) {
    // Option i stands for values[i]: load and apply use one index for both lists, so their lengths
    // must agree.
    if (options.empty() || options.size() != values.size())
        throw std::invalid_argument("a choice needs one value per option button");
    FieldBinding b;
    b.kind = BindingKind::ChoiceBinding;
    b.controls = std::move(options);
    b.fields = {resolve(layout, field, FieldKind::Byte)};
    b.values = std::move(values);
    return b;
}

FieldBinding display(std::string control, const RecordLayout& layout, std::vector<std::string_view> fields) {
    if (fields.empty()) throw std::invalid_argument("a display shows at least one field");
    FieldBinding b;
    b.kind = BindingKind::DisplayBinding;
    b.controls = {std::move(control)};
    for (const std::string_view f : fields) b.fields.push_back(resolve(layout, f, FieldKind::Byte));
    return b;
}

// Only apply consults the switch; load still fills the row's control while the switch is clear.
FieldBinding onlyWhenChecked(FieldBinding binding, std::string switchControl) {
    binding.onlyWhenChecked = std::move(switchControl);
    return binding;
}

void prepare(const FieldBinding& b, WindowModel& window) {
    if (b.kind == BindingKind::TextBinding) window.setTextLimit(b.control(), b.field().width());
}

void load(const FieldBinding& b, const RecordImage& image, WindowModel& window) {
    switch (b.kind) {
    case BindingKind::TextBinding:
        window.setText(b.control(), image.readText(b.field()));
        return;
    case BindingKind::NumberBinding:
        window.setText(b.control(), formatByte(image.readByte(b.field())));
        return;
    case BindingKind::FlagBinding: {
        const std::uint8_t value = image.readByte(b.field());
        // The rules differ for a byte that is neither value: with on 1 and off 0, a byte of 5
        // leaves the box clear under CheckedIfOn and checks it under CheckedIfNotOff.
        window.setChecked(b.control(),
                          b.loadRule == LoadRule::CheckedIfOn ? value == b.onValue : value != b.offValue);
        return;
    }
    case BindingKind::ChoiceBinding: {
        // A value that matches no option leaves the whole group as it was.
        const std::uint8_t value = image.readByte(b.field());
        // The search stops at the first match, so of two options with the same value the earlier
        // one is selected.
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < b.values.size() && !match; ++i)
            if (b.values[i] == value) match = i;
        if (!match) return;
        for (std::size_t i = 0; i < b.controls.size(); ++i) window.setSelected(b.controls[i], i == *match);
        return;
    }
    case BindingKind::DisplayBinding: {
        // The shown text runs the numbers together, while the spoken text parts them with commas:
        // 3 and 12 become 312 and "3, 12".
        std::string shown, spoken;
        for (const FieldRef& f : b.fields) {
            shown += formatByte(image.readByte(f));
            spoken += (spoken.empty() ? "" : ", ") + formatByte(image.readByte(f));
        }
        window.setText(b.control(), shown);
        window.setSpokenText(b.control(), spoken);
        return;
    }
    }
}

std::optional<ApplyFailure> apply(const FieldBinding& b, const WindowModel& window, RecordImage& image) {
    // A skipped row returns the same empty result as a written one.
    if (!b.onlyWhenChecked.empty() && !window.checked(b.onlyWhenChecked)) return std::nullopt;
    switch (b.kind) {
    case BindingKind::TextBinding:
        image.writeText(b.field(), window.text(b.control()));
        break;
    case BindingKind::NumberBinding: {
        const std::string shown = window.text(b.control());
        const auto value = parseByte(shown);
        // Returns before the write, so the field keeps its byte when the text does not parse.
        if (!value) return ApplyFailure{b.control(), shown};
        image.writeByte(b.field(), *value);
        break;
    }
    case BindingKind::FlagBinding:
        image.writeByte(b.field(), window.checked(b.control()) ? b.onValue : b.offValue);
        break;
    case BindingKind::ChoiceBinding:
        // The first selected button decides; with none selected, the byte stays as it is.
        for (std::size_t i = 0; i < b.controls.size(); ++i) {
            if (window.selected(b.controls[i])) {
                image.writeByte(b.field(), b.values[i]);
                break;
            }
        }
        break;
    case BindingKind::DisplayBinding:  // shown only, never read back
        break;
    }
    return std::nullopt;
}

}  // namespace tavo
