/*
 * Looks up controls and menu entries by name, words the names under which a control is shown or
 * spoken, and builds the entries of a form's tables. For a text box both wordings start from
 * describe(): messageName() adds a frame and a place for messages, while nameInWindow() drops the
 * colon and adds the place for accessibleName(), which decides whether the frame goes first.
 * Lookups are linear and the first match wins, so control names must be unique within a form.
 */
#include "editor/Form.h"

#include <iterator>
#include <utility>

namespace tavo {

// The pointer leads into controls, so it holds only until that vector changes or the form goes.
const FormControl* Form::control(const std::string& controlName) const {
    for (const FormControl& c : controls)
        if (c.name == controlName) return &c;
    return nullptr;
}

const MenuEntry* Form::menuEntry(const std::string& entryName) const {
    for (const FormMenu& m : menus)
        for (const MenuEntry& e : m.entries)
            if (e.name == entryName) return &e;
    return nullptr;
}

// An unknown control name comes back unchanged, and so does the name of a control with neither a
// title nor a label that can be found.
std::string Form::describe(const std::string& controlName) const {
    const FormControl* c = control(controlName);
    if (!c) return controlName;
    if (!c->title.empty()) return c->title;
    if (const FormControl* l = control(c->label)) return l->caption;
    return controlName;
}

namespace {

std::string withoutColon(std::string caption) {
    if (!caption.empty() && caption.back() == ':') caption.pop_back();
    return caption;
}

bool takesInput(const FormControl& c) {
    return c.kind != ControlKind::Label && c.kind != ControlKind::Frame;
}

}  // namespace

std::string Form::accessibleName(const std::string& controlName) const {
    const FormControl* c = control(controlName);
    if (!c) return controlName;
    const std::string spoken = nameInWindow(*c);
    // Labels and frames get no frame prefix; for them the plain name is final.
    const FormControl* frame = takesInput(*c) ? frameAround(*c) : nullptr;
    if (!frame || frame->caption.empty()) return spoken;
    // A check box or an option button in a frame is heard with it, as the screen shows them
    // together ("Passability Options, Medium"); a control with a title of its own already
    // says what it belongs to ("Target selection D0").
    const bool button = c->kind == ControlKind::CheckBox || c->kind == ControlKind::OptionButton;
    if (button && c->title.empty()) return frame->caption + ", " + spoken;
    // Boxes of two frames that share their captions ("Code" under Primary Attack and under
    // Secondary Attack) are told apart by their frame.
    for (const FormControl& other : controls)
        if (&other != c && takesInput(other) && nameInWindow(other) == spoken)
            return frame->caption + ", " + spoken;
    return spoken;
}

// A named parent decides alone, because the control's position is then relative to that frame and
// cannot be compared with the frames' own positions. Only a control in the client area is looked
// up by its rectangle.
const FormControl* Form::frameAround(const FormControl& c) const {
    if (!c.parent.empty()) return control(c.parent);
    const TwipsRect& at = c.rect;
    // Shared edges count as inside: a control at left 100 with width 50 fits a frame from 100 to
    // 150, but with width 51 it does not.
    const auto inside = [&at](const TwipsRect& r) {
        return at.left >= r.left && at.top >= r.top && at.left + at.width <= r.left + r.width &&
               at.top + at.height <= r.top + r.height;
    };
    for (const FormControl& f : controls)
        if (f.kind == ControlKind::Frame && f.parent.empty() && inside(f.rect)) return &f;
    return nullptr;
}

std::string Form::messageName(const std::string& controlName) const {
    const FormControl* c = control(controlName);
    std::string said = describe(controlName);
    if (!c || c->kind != ControlKind::TextBox || !c->title.empty()) return said;
    // A caption that boxes of another frame have too ("Range:" under both attacks) is told
    // apart by the frame, as screen readers hear it.
    for (const FormControl& other : controls) {
        // The frame is needed only when a box with a different parent gets the same description;
        // boxes with the same parent are left to placeUnderLabel(). One such box settles it, hence
        // the break below.
        if (&other == c || other.kind != ControlKind::TextBox || other.parent == c->parent ||
            describe(other.name) != said)
            continue;
        if (const FormControl* frame = control(c->parent); frame && !frame->caption.empty())
            said = frame->caption + ", " + said;
        break;
    }
    if (const std::string place = placeUnderLabel(*c); !place.empty()) said += " (" + place + ")";
    return said;
}

// Titled boxes neither get a place nor count towards one.
std::string Form::placeUnderLabel(const FormControl& box) const {
    if (box.label.empty() || !box.title.empty()) return {};
    // The boxes that share this box's label, in the form's order.
    std::size_t place = 0, sharing = 0;
    for (const FormControl& other : controls) {
        if (other.kind != ControlKind::TextBox || other.label != box.label || !other.title.empty()) continue;
        // place takes the number of sharers met before the box: with three boxes on one label, the
        // second finds sharing at 1, gets ordinal index 1 and is called "second box".
        if (&other == &box) place = sharing;
        ++sharing;
    }
    if (sharing < 2) return {};
    static const char* const kOrdinals[] = {"first", "second", "third", "fourth", "fifth"};
    // The ordinals run to five, so the sixth box has place 5 and reads "box 6".
    if (place >= std::size(kOrdinals)) return "box " + std::to_string(place + 1);
    return std::string(kOrdinals[place]) + " box";
}

std::string Form::nameInWindow(const FormControl& named) const {
    const FormControl* c = &named;
    // Only a text box takes its name from a label; any other control falls back from title to
    // caption to its internal name.
    if (c->kind != ControlKind::TextBox) {
        if (!c->title.empty()) return c->title;
        return c->caption.empty() ? c->name : withoutColon(c->caption);
    }
    const std::string spoken = withoutColon(describe(c->name));
    const std::string place = placeUnderLabel(*c);
    return place.empty() ? spoken : spoken + ", " + place;
}

FormControl label(std::string name, std::string caption, TwipsRect rect, std::string parent) {
    FormControl c{
        .name = std::move(name), .kind = ControlKind::Label, .caption = std::move(caption), .rect = rect};
    c.parent = std::move(parent);
    return c;
}

FormControl textBox(std::string name, TwipsRect rect, std::string labelName, std::string parent) {
    FormControl c{.name = std::move(name), .kind = ControlKind::TextBox, .rect = rect};
    c.parent = std::move(parent);
    c.label = std::move(labelName);
    return c;
}

// Content alone sets it apart from textBox(): the font then has to fit "255" rather than four
// characters.
FormControl numberBox(std::string name, TwipsRect rect, std::string labelName, std::string parent) {
    FormControl c = textBox(std::move(name), rect, std::move(labelName), std::move(parent));
    c.content = BoxContent::Byte;
    return c;
}

FormControl checkBox(std::string name, std::string caption, TwipsRect rect, std::string parent) {
    FormControl c{
        .name = std::move(name), .kind = ControlKind::CheckBox, .caption = std::move(caption), .rect = rect};
    c.parent = std::move(parent);
    return c;
}

FormControl optionButton(std::string name, std::string caption, TwipsRect rect, std::string group,
                         std::string toolTip, std::string parent) {
    FormControl c{.name = std::move(name), .kind = ControlKind::OptionButton, .caption = std::move(caption),
                  .rect = rect};
    c.parent = std::move(parent);
    c.toolTip = std::move(toolTip);
    c.group = std::move(group);
    return c;
}

FormControl frame(std::string name, std::string caption, TwipsRect rect) {
    return {.name = std::move(name), .kind = ControlKind::Frame, .caption = std::move(caption), .rect = rect};
}

FormControl button(std::string name, std::string caption, TwipsRect rect) {
    return {.name = std::move(name), .kind = ControlKind::CommandButton, .caption = std::move(caption),
            .rect = rect};
}

// The "-" caption is what MenuEntry::isSeparator() tests.
MenuEntry separator(std::string name) { return {.name = std::move(name), .caption = "-"}; }

FormMenu editorEditMenu() {
    return {"mnuEdit",
            "Edit",
            {{"mnuHeader", "Header"},
             separator("mnuEditLine"),
             {"mnuUndoApply", "&Undo Apply", "Ctrl+Z", false},
             {"mnuRedoApply", "&Redo Apply", "Ctrl+Y", false}}};
}

}  // namespace tavo
