// Windows as data: a form holds every caption, position and size of one window in one table
// that the Qt layer realizes. Positions and sizes are in twips (1/1440 inch; 15 twips are one
// pixel at 96 dpi), relative to the client area or to the control's parent frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

struct Twips {
    int x = 0;
    int y = 0;
};

struct TwipsSize {
    int width = 0;
    int height = 0;
};

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

enum class Border { FixedSingle, Sizable };

enum class ControlKind { Label, TextBox, CheckBox, OptionButton, Frame, CommandButton };

enum class CaptionSide { Right, Left };

enum class Alignment { Left, Center, Right };

// What a text box must show in full, so that its font can be chosen to fit it.
enum class BoxContent {
    FourCharacters,  // a four-character text of the character map
    Byte,            // one decimal byte, "255" at the widest
    TwoBytes,        // two decimal bytes side by side, "255255" at the widest
};

struct FontChoice {
    std::string family;
    double points = 8;
    bool bold = false;
};

struct FormControl {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string caption;
    TwipsRect rect;
    std::string parent;  // the frame that holds the control; empty for the client area
    std::string toolTip;
    bool enabled = true;
    CaptionSide captionSide = CaptionSide::Right;  // check boxes only
    bool checked = false;                           // check boxes only: checked when the window is created
    std::optional<FontChoice> font;
    Alignment alignment = Alignment::Left;  // labels only
    bool opaque = false;                    // labels only: filled with the system's window colour
    std::string group;                      // option buttons: the exclusive group they belong to
    std::string label;                      // text boxes: the label that names them
    std::string title;                      // how messages name a box that no label names alone
    BoxContent content = BoxContent::FourCharacters;  // text boxes only
};

struct MenuEntry {
    std::string name;
    std::string caption;  // "&" marks the access key; "-" is a separator
    std::string shortcut;  // e.g. "Ctrl+Q"; empty for none
    bool enabled = true;

    bool isSeparator() const { return caption == "-"; }
};

struct FormMenu {
    std::string name;
    std::string caption;
    std::vector<MenuEntry> entries;
    bool enabled = true;
};

struct Form {
    std::string name;
    std::string caption;
    TwipsSize client;
    std::optional<Twips> position;  // of the client area on the screen; none: the window system places it
    Border border = Border::FixedSingle;
    bool minimizeButton = false;
    bool maximizeButton = false;
    std::optional<Rgb> background;
    std::string picture;  // drawn unscaled at the top-left corner of the client area; a resource path
    std::vector<FormMenu> menus;
    std::vector<FormControl> controls;
    std::vector<std::string> tabOrder;
    std::string initialFocus;

    const FormControl* control(const std::string& controlName) const;
    // The entry of that name in any of the window's menus.
    const MenuEntry* menuEntry(const std::string& entryName) const;
    // How a message names a box: its own title, else its label's caption, else its name.
    std::string describe(const std::string& controlName) const;
    // What a screen reader announces for a control: a box as a message names it, without the
    // caption's colon and, where several boxes share one label, with its place among them
    // ("Sprite scale, second box"); any other control by its title or its caption. A check
    // box or an option button of a frame that has no title is named after the frame first
    // ("Passability Options, Medium"), and so is any control whose name another one in the
    // window shares ("Secondary Attack, Code").
    std::string accessibleName(const std::string& controlName) const;
    // The frame a control belongs to, or that holds it whole while it stands over it in the
    // client area; nothing for a control outside every frame.
    const FormControl* frameAround(const FormControl& c) const;
    // How a message names a box so that the user can tell which one it means: as describe()
    // does, with the frame first where boxes of another frame have the same caption
    // ("Primary Attack, Range:") and the box's place where several share one label
    // ("Sprite scale: (second box)").
    std::string messageName(const std::string& controlName) const;

private:
    std::string nameInWindow(const FormControl& control) const;
    // "second box" for the second of the boxes that share a label; empty for a box alone.
    std::string placeUnderLabel(const FormControl& box) const;
};

// One line per control in a window module.
FormControl label(std::string name, std::string caption, TwipsRect rect, std::string parent = {});
FormControl textBox(std::string name, TwipsRect rect, std::string labelName = {}, std::string parent = {});
// A text box that holds one byte as a decimal number.
FormControl numberBox(std::string name, TwipsRect rect, std::string labelName = {}, std::string parent = {});
FormControl checkBox(std::string name, std::string caption, TwipsRect rect, std::string parent = {});
FormControl optionButton(std::string name, std::string caption, TwipsRect rect, std::string group,
                         std::string toolTip, std::string parent = {});
FormControl frame(std::string name, std::string caption, TwipsRect rect);
FormControl button(std::string name, std::string caption, TwipsRect rect);
MenuEntry separator(std::string name);
// The Edit menu of every editor: Header first, then Undo Apply (Ctrl+Z) and Redo Apply
// (Ctrl+Y), both off until there is something to undo or redo. The menu's and Header's
// captions are the form's own; the two entries the program added have access keys.
FormMenu editorEditMenu();

}  // namespace tavo
