/*
 * Supplies the MONS editor as data: a form that places the controls, a table that ties controls to
 * fields of MonsRecord, and a definition that joins the two with the layout, the kind and the open
 * command. Control names are the link between the parts, so renaming a box means changing it in
 * the form's controls, in its tab order and in the binding table together. The form and the table
 * are built at program start; the definition is built on the first call of monsEditor and only
 * points at them.
 */
#include "editor/frmMons.h"

#include <utility>

#include "record/modMonsDef.h"

namespace tavo {

namespace {

// A check box whose caption stands to the left of the box.
FormControl captionLeft(FormControl c) {
    // The control comes in by value and goes out as a changed copy, so the helper can wrap a
    // checkBox call in the middle of the form's control list. It sets one member only, which lets
    // it nest with checkedAtStart in either order.
    c.captionSide = CaptionSide::Left;
    return c;
}

// Used for chkPassOn, the switch that the passability rows depend on. Because that switch begins
// checked and no binding loads it, Apply stores the passability boxes until the user clears it;
// beginning clear would leave those bytes unwritten until the user noticed.
FormControl checkedAtStart(FormControl c) {
    c.checked = true;
    return c;
}

// The exclusive group of the secondary attack's target selection; messages and screen
// readers name each button after it ("Target selection D0").
const char* const kTarget = "Target";

// Places the button in Frame3, so rect counts from that frame's corner and not from the window's.
// The frame stands at 4920, 120, so opt80 at 960, 2160 appears at 5880, 2280 in the window.
// Passing kTarget for each button is what makes the four exclude one another.
FormControl targetOption(std::string name, std::string caption, TwipsRect rect, std::string toolTip) {
    // The name and the tool tip are moved because they are not needed again, but caption is passed
    // as a copy: the title below still reads it, and a moved-from string could have lost its text.
    FormControl c = optionButton(std::move(name), caption, rect, kTarget, std::move(toolTip), "Frame3");
    c.title = "Target selection " + caption;
    return c;
}

}  // namespace

// Positions are in twips and count from the frame for a control that names one, otherwise from the
// client area. The two systems meet in Frame1, which stands at 120, 600: chkShallow at 120, 240
// within it lands at 240, 840, level with chkMedium at 840 and in line with chkSloped at 240.
// Moving Frame1 therefore carries only Shallow and Deep along; the other twelve boxes need the
// same shift by hand. The tab order is a separate list and does not follow the controls: it runs
// down the left passability column, then the right, and goes from txtPArc1 to txtPReload, reaching
// txtPArc2 near the end.
const Form frmMons{
    .name = "frmMons",
    .caption = "MONS Editor",
    .client = {6975, 6105},
    .position = Twips{150, 435},
    .border = Border::FixedSingle,
    .minimizeButton = false,
    .maximizeButton = false,
    // Open shows the frame's file dialog, the MONS files first.
    .menus = {{"mnuFile",
               "&File",
               {{"mnuMONS", "&Open MONS..."}, separator("mnuLine"), {"mnuClose", "&Close"}}},
              editorEditMenu()},
    .controls =
        {
            // Top line.
            label("Label1", "Sprite set:", {120, 120, 855, 255}),
            textBox("txtSpriteSet", {1080, 120, 615, 285}, "Label1"),

            // Passability Options. Shallow and Deep belong to the frame; the other twelve
            // belong to the window and stand over the frame (window coordinates).
            frame("Frame1", "Passability Options", {120, 600, 2655, 2295}),
            checkBox("chkShallow", "Shallow", {120, 240, 1095, 315}, "Frame1"),
            checkBox("chkMedium", "Medium", {1440, 840, 1215, 315}),
            checkBox("chkDeep", "Deep", {120, 480, 975, 315}, "Frame1"),
            checkBox("chkSubmerged", "Submerged", {1440, 1080, 1215, 315}),
            checkBox("chkSloped", "Sloped", {240, 1440, 1215, 315}),
            checkBox("chkSteep", "Steep", {1440, 1440, 1095, 315}),
            checkBox("chkCliffs", "Cliffs", {240, 1680, 1215, 315}),
            checkBox("chkImp", "Impassable", {1440, 1680, 1095, 315}),
            checkBox("chkGrassy", "Grassy", {240, 2040, 1215, 315}),
            checkBox("chkSandy", "Sandy", {1440, 2040, 1215, 315}),
            checkBox("chkRocky", "Rocky", {240, 2280, 1215, 315}),
            checkBox("chkMarshland", "Marshland", {1440, 2280, 1215, 315}),
            checkBox("chkSnowy", "Snowy", {240, 2520, 1215, 315}),
            checkBox("chkForrest", "Forrest", {1440, 2520, 1215, 315}),

            // Primary Attack (frame coordinates).
            frame("Frame2", "Primary Attack", {2880, 120, 1935, 2775}),
            label("Label2", "Code:", {120, 360, 495, 255}, "Frame2"),
            textBox("txtPCode", {1080, 360, 615, 285}, "Label2", "Frame2"),
            label("Label3", "Range:", {120, 720, 855, 255}, "Frame2"),
            numberBox("txtPRange", {1080, 720, 615, 285}, "Label3", "Frame2"),
            label("Label4", "Arc/Etc:", {120, 1080, 975, 255}, "Frame2"),
            numberBox("txtPArc1", {720, 1080, 375, 285}, "Label4", "Frame2"),
            numberBox("txtPArc2", {1080, 1080, 375, 285}, "Label4", "Frame2"),
            numberBox("txtPArc3", {1440, 1080, 375, 285}, "Label4", "Frame2"),
            label("Label5", "Reload:", {120, 1440, 975, 255}, "Frame2"),
            numberBox("txtPReload", {1080, 1440, 615, 285}, "Label5", "Frame2"),
            label("Label10", "Safety:", {120, 1800, 735, 255}, "Frame2"),
            numberBox("txtPSafety", {1080, 1800, 615, 285}, "Label10", "Frame2"),

            // Secondary Attack (frame coordinates), with the target selection.
            frame("Frame3", "Secondary Attack", {4920, 120, 1935, 2775}),
            label("Label6", "Code:", {120, 360, 615, 255}, "Frame3"),
            textBox("txtSCode", {1080, 360, 615, 285}, "Label6", "Frame3"),
            label("Label7", "Range:", {120, 720, 615, 255}, "Frame3"),
            numberBox("txtSRange", {1080, 720, 615, 285}, "Label7", "Frame3"),
            label("Label8", "Arc/Etc:", {120, 1080, 855, 255}, "Frame3"),
            numberBox("txtSArc1", {720, 1080, 375, 285}, "Label8", "Frame3"),
            numberBox("txtSArc2", {1080, 1080, 375, 285}, "Label8", "Frame3"),
            numberBox("txtSArc3", {1440, 1080, 375, 285}, "Label8", "Frame3"),
            label("Label9", "Reload:", {120, 1440, 735, 255}, "Frame3"),
            numberBox("txtSReload", {1080, 1440, 615, 285}, "Label9", "Frame3"),
            label("Label11", "Safety:", {120, 1800, 735, 255}, "Frame3"),
            numberBox("txtSSafety", {1080, 1800, 615, 285}, "Label11", "Frame3"),
            targetOption("opt00", "00", {120, 2160, 975, 195}, "click on enemy unit"),
            targetOption("opt80", "80", {960, 2160, 855, 195}, "friendly/enemy units"),
            targetOption("optD0", "D0", {120, 2400, 975, 195}, "no taget selection"),
            targetOption("opt92", "92", {960, 2400, 855, 195}, "friendly/enemy/ground targets"),

            // Lower block, row by row: left, middle and right column.
            captionLeft(checkBox("chkHealed", "Can be healed:", {240, 3240, 1695, 255})),
            label("Label16", "Splatter effect:", {2640, 3240, 1215, 255}),
            textBox("txtSplat", {3840, 3240, 615, 285}, "Label16"),
            label("Label21", "Unit names:", {5040, 3240, 1215, 255}),
            textBox("txtName", {6120, 3240, 615, 285}, "Label21"),

            label("Label12", "Ammo:", {240, 3600, 855, 255}),
            numberBox("txtAmmo", {1440, 3600, 615, 285}, "Label12"),
            label("Label17", "Health:", {2640, 3600, 1215, 255}),
            numberBox("txtHealth", {3840, 3600, 615, 285}, "Label17"),
            label("Label22", "Flavor:", {5040, 3600, 1215, 255}),
            textBox("txtFlavor", {6120, 3600, 615, 285}, "Label22"),

            label("Label13", "Turning speed:", {240, 3960, 1095, 255}),
            numberBox("txtTurn", {1440, 3960, 615, 285}, "Label13"),
            label("Label18", "Melee hit effect:", {2640, 3960, 1215, 255}),
            textBox("txtHit", {3840, 3960, 615, 285}, "Label18"),
            label("Label23", "Drop ammo:", {5040, 3960, 1215, 255}),
            textBox("txtDrop", {6120, 3960, 615, 285}, "Label23"),

            label("Label14", "Walking speed:", {240, 4320, 1215, 255}),
            numberBox("txtWalk", {1440, 4320, 615, 285}, "Label14"),
            label("Label19", "Death effect:", {2640, 4320, 1215, 255}),
            textBox("txtDeath", {3840, 4320, 615, 285}, "Label19"),
            label("Label24", "Cost:", {5040, 4320, 1215, 255}),
            numberBox("txtCost", {6120, 4320, 615, 285}, "Label24"),

            label("Label15", "Sprite scale:", {240, 4680, 1215, 255}),
            numberBox("txtScale1", {1320, 4680, 375, 285}, "Label15"),
            numberBox("txtScale2", {1680, 4680, 375, 285}, "Label15"),
            label("Label20", "Spelling:", {2640, 4680, 1215, 255}),
            textBox("txtSpelling", {3840, 4680, 615, 285}, "Label20"),

            // Bottom line: the passability switch, its hint, and Apply.
            checkedAtStart(
                captionLeft(checkBox("chkPassOn", "Enable Passabilities", {120, 5520, 1815, 255}))),
            label("Label25", "Use incase it doesn't work correctly.", {2160, 5520, 2895, 255}),
            button("Command1", "Apply", {5520, 5520, 1215, 495}),
        },
    .tabOrder = {"txtSpriteSet", "chkShallow",   "chkDeep",    "chkSloped",    "chkCliffs",  "chkGrassy",
                 "chkRocky",     "chkSnowy",     "chkMedium",  "chkSubmerged", "chkSteep",   "chkImp",
                 "chkSandy",     "chkMarshland", "chkForrest", "txtPCode",     "txtPRange",  "txtPArc1",
                 "txtPReload",   "txtSCode",     "txtSRange",  "txtSArc1",     "txtSReload", "opt00",
                 "optD0",        "opt80",        "opt92",      "Command1",     "txtPSafety", "txtSSafety",
                 "chkHealed",    "txtAmmo",      "txtTurn",    "txtWalk",      "txtScale1",  "txtSplat",
                 "txtHealth",    "txtHit",       "txtDeath",   "txtSpelling",  "txtName",    "txtFlavor",
                 "txtDrop",      "txtCost",      "txtPArc2",   "txtPArc3",     "txtSArc2",   "txtSArc3",
                 "txtScale2",    "chkPassOn"},
    .initialFocus = "txtSpriteSet",
};

namespace {

// A passability box: 255 is clear, anything else shows checked and is stored as 10; stored
// only while the switch is checked, so that a record can be written without touching them.
FieldBinding passability(std::string control, std::string_view field) {
    // The off value is 255, so a stored 0 shows checked, not clear. A byte of 7 also shows
    // checked, and Apply then writes 10 over it even if the user never touched the box; with
    // chkPassOn clear the 7 stays. The load rule must remain CheckedIfNotOff: testing for exactly
    // 10 would show that 7 as clear and store 255, turning the setting round.
    return onlyWhenChecked(flag(std::move(control), MonsRecord, field, 10, 255, LoadRule::CheckedIfNotOff),
                           "chkPassOn");
}

}  // namespace

// Each row pairs a control name from frmMons with a field name of MonsRecord, and the helper
// decides how the bytes are shown and stored. Healed works the other way round from the
// passability rows: an unexpected byte such as 1 shows clear there, and Apply stores 0. In the
// last row the buttons and the values are matched by position, the third button optD0 with the
// third value 0xD0, so both lists must be reordered together or a button would store another's
// byte.
const std::vector<FieldBinding> frmMonsBindings = {
    text("txtSpriteSet", MonsRecord, "SpriteSet"),
    text("txtPCode", MonsRecord, "PCode"),
    number("txtPRange", MonsRecord, "PRange"),
    number("txtPArc1", MonsRecord, "PArc1"),
    number("txtPArc2", MonsRecord, "PArc2"),
    number("txtPArc3", MonsRecord, "PArc3"),
    number("txtPReload", MonsRecord, "PReload"),
    number("txtPSafety", MonsRecord, "PSafety"),
    text("txtSCode", MonsRecord, "SCode"),
    number("txtSRange", MonsRecord, "SRange"),
    number("txtSArc1", MonsRecord, "SArc1"),
    number("txtSArc2", MonsRecord, "SArc2"),
    number("txtSArc3", MonsRecord, "SArc3"),
    number("txtSReload", MonsRecord, "SReload"),
    number("txtSSafety", MonsRecord, "SSafety"),
    number("txtAmmo", MonsRecord, "Ammo"),
    number("txtCost", MonsRecord, "Cost"),
    number("txtHealth", MonsRecord, "Health"),
    number("txtTurn", MonsRecord, "Turn"),
    number("txtWalk", MonsRecord, "Walk"),
    number("txtScale1", MonsRecord, "Scale1"),
    number("txtScale2", MonsRecord, "Scale2"),
    text("txtSplat", MonsRecord, "Splat"),
    text("txtHit", MonsRecord, "Hit"),
    text("txtDeath", MonsRecord, "Death"),
    text("txtSpelling", MonsRecord, "Spelling"),
    text("txtName", MonsRecord, "Name"),
    text("txtFlavor", MonsRecord, "Flavor"),
    text("txtDrop", MonsRecord, "Drop"),
    // Only exactly 204 shows checked; a clear box stores 0.
    flag("chkHealed", MonsRecord, "Healed", 204, 0, LoadRule::CheckedIfOn),
    // The window's two columns taken row by row, so Cliffs and Impassable (the last two bytes
    // of the block) come seventh and eighth.
    passability("chkShallow", "Shallow"),
    passability("chkMedium", "Medium"),
    passability("chkDeep", "Deep"),
    passability("chkSubmerged", "Submerged"),
    passability("chkSloped", "Sloped"),
    passability("chkSteep", "Steep"),
    passability("chkCliffs", "Cliffs"),
    passability("chkImp", "Imp"),
    passability("chkGrassy", "Grassy"),
    passability("chkSandy", "Sandy"),
    passability("chkRocky", "Rocky"),
    passability("chkMarshland", "Marshland"),
    passability("chkSnowy", "Snowy"),
    passability("chkForrest", "Forrest"),
    // A value other than these four selects nothing and keeps whatever the group shows.
    choice({"opt00", "opt80", "optD0", "opt92"}, MonsRecord, "STarget", {0x00, 0x80, 0xD0, 0x92}),
};

// The definition is a function-local static: it is built once, on the first call, and the returned
// reference stays good until the program ends, so callers need not copy it. It names no step after
// the bindings, unlike the PRGR editor, which adds its mark rule there.
const EditorDefinition& monsEditor() {
    // The form, layout and table are held by address, so they must remain objects that live as
    // long as the program, never temporaries. The open command has to equal the name of the Open
    // entry in this form's own File menu; the main window has an entry of the same name, but that
    // one belongs to another form and shows this editor. Designated initialisers must also keep
    // the order in which EditorDefinition declares its members, or the code does not compile.
    static const EditorDefinition definition{
        .window = &frmMons,
        .layout = &MonsRecord,
        .bindings = &frmMonsBindings,
        .openCommand = "mnuMONS",
        .kind = Kind::Mons,
    };
    return definition;
}

}  // namespace tavo
