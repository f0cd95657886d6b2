#include "editor/frmProj.h"

#include "record/modProjDef.h"

namespace tavo {

// Every label stands at Left 360 and is 255 high; every box is 285 high, the first of a row
// at Left 2040, the second at Left 2400. Both boxes of a pair name the row's label, so a
// message about either box names its caption.
const Form frmProj{
    .name = "frmProj",
    .caption = "PROJ Editor",
    .client = {4650, 5160},
    .position = Twips{150, 435},
    .border = Border::FixedSingle,
    .menus = {{"mnuFile", "&File",
               {{"mnuPROJ", "&Open PROJ..."}, separator("mnuLine"), {"mnuClose", "&Close"}}},
              editorEditMenu()},
    .controls = {label("Label1", "Sprite Set:", {360, 360, 1215, 255}),
                 textBox("txtSprite", {2040, 360, 615, 285}, "Label1"),
                 label("Label3", "Effect:", {360, 720, 1215, 255}),
                 textBox("txtEffect", {2040, 720, 615, 285}, "Label3"),
                 label("Label2", "Detonation Effect:", {360, 1080, 1455, 255}),
                 textBox("txtDetEff", {2040, 1080, 615, 285}, "Label2"),
                 label("Label4", "Type:", {360, 1440, 1215, 255}),
                 textBox("txtType", {2040, 1440, 615, 285}, "Label4"),
                 label("Label5", "Chance of explosion:", {360, 1800, 1575, 255}),
                 numberBox("txtChance1", {2040, 1800, 375, 285}, "Label5"),
                 numberBox("txtChance2", {2400, 1800, 375, 285}, "Label5"),
                 label("Label6", "Wait for explosion:", {360, 2160, 1575, 255}),
                 numberBox("txtWait1", {2040, 2160, 375, 285}, "Label6"),
                 numberBox("txtWait2", {2400, 2160, 375, 285}, "Label6"),
                 label("Label7", "Fail to explode sprite:", {360, 2520, 1695, 255}),
                 textBox("txtFail", {2040, 2520, 615, 285}, "Label7"),
                 label("Label11", "Damage type:", {360, 2880, 1215, 255}),
                 numberBox("txtDamType", {2040, 2880, 375, 285}, "Label11"),
                 numberBox("txtDamType2", {2400, 2880, 375, 285}, "Label11"),
                 label("Label8", "Damage:", {360, 3240, 1215, 255}),
                 numberBox("txtDamage", {2040, 3240, 375, 285}, "Label8"),
                 numberBox("txtDamage2", {2400, 3240, 375, 285}, "Label8"),
                 label("Label9", "Explosion shape:", {360, 3600, 1455, 255}),
                 numberBox("txtShape", {2040, 3600, 615, 285}, "Label9"),
                 label("Label10", "Radius of explosion:", {360, 3960, 1455, 255}),
                 numberBox("txtRadius", {2040, 3960, 615, 285}, "Label10"),
                 button("Command1", "Apply", {3000, 4560, 1215, 495})},
    .tabOrder = {"Command1", "txtDamType", "txtWait2", "txtChance2", "txtSprite", "txtRadius", "txtShape",
                 "txtDamage", "txtFail", "txtWait1", "txtChance1", "txtType", "txtDetEff", "txtEffect",
                 "txtDamType2", "txtDamage2"},
    .initialFocus = "Command1",
};

// File order: DetEff (80) comes before Effect (84), although the window shows "Effect:" above.
const std::vector<FieldBinding> frmProjBindings = {
    text("txtSprite", ProjRecord, "Sprite"),
    text("txtDetEff", ProjRecord, "DetEff"),
    text("txtEffect", ProjRecord, "Effect"),
    text("txtType", ProjRecord, "Type"),
    number("txtChance1", ProjRecord, "Chance1"),
    number("txtChance2", ProjRecord, "Chance2"),
    number("txtWait1", ProjRecord, "Wait1"),
    number("txtWait2", ProjRecord, "Wait2"),
    text("txtFail", ProjRecord, "Fail"),
    number("txtDamType", ProjRecord, "DamType"),
    number("txtDamType2", ProjRecord, "DamType2"),
    number("txtDamage", ProjRecord, "Damage"),
    number("txtDamage2", ProjRecord, "Damage2"),
    number("txtShape", ProjRecord, "Shape"),
    number("txtRadius", ProjRecord, "Radius"),
};

// The window's commands are the frame's own: when RecordEditor creates the window it runs
// Open on mnuPROJ, Apply on Command1 and Close on mnuClose, and Edit > Header (mnuHeader)
// opens the structure view.
const EditorDefinition& projEditor() {
    static const EditorDefinition definition{
        .window = &frmProj,
        .layout = &ProjRecord,
        .bindings = &frmProjBindings,
        .openCommand = "mnuPROJ",
        .kind = Kind::Proj,
    };
    return definition;
}

}  // namespace tavo
