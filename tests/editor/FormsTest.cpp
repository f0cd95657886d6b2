// What every form of the program keeps, whatever its controls: names that are unique, frames
// before what they hold and every control inside its area, a tab order over exactly the
// controls that take the focus, and for an editor, bindings and commands that name existing
// controls of the right kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "editor/RecordEditor.h"
#include "editor/frmMain.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"

namespace tavo {
namespace {

struct FormCase {
    const Form* form;
    const EditorDefinition* editor;  // nothing for a window that edits no record
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.form->name; }

class EveryForm : public ::testing::TestWithParam<FormCase> {
protected:
    const Form& form() const { return *GetParam().form; }
};

bool takesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::CheckBox || kind == ControlKind::OptionButton ||
           kind == ControlKind::CommandButton;
}

TEST_P(EveryForm, NamesAreUniqueAcrossControlsMenusAndEntries) {
    std::set<std::string> names;
    for (const FormControl& c : form().controls) EXPECT_TRUE(names.insert(c.name).second) << c.name;
    for (const FormMenu& m : form().menus) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        for (const MenuEntry& e : m.entries) EXPECT_TRUE(names.insert(e.name).second) << e.name;
    }
}

TEST_P(EveryForm, ControlsStandInsideTheirAreaAfterTheirFrame) {
    std::set<std::string> seen;
    for (const FormControl& c : form().controls) {
        SCOPED_TRACE(c.name);
        TwipsSize area = form().client;
        if (!c.parent.empty()) {
            const FormControl* parent = form().control(c.parent);
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->kind, ControlKind::Frame);
            EXPECT_EQ(seen.count(c.parent), 1u) << "a frame comes before what it holds";
            area = {parent->rect.width, parent->rect.height};
        }
        EXPECT_GE(c.rect.left, 0);
        EXPECT_GE(c.rect.top, 0);
        EXPECT_GT(c.rect.width, 0);
        EXPECT_GT(c.rect.height, 0);
        EXPECT_LE(c.rect.left + c.rect.width, area.width);
        EXPECT_LE(c.rect.top + c.rect.height, area.height);
        if (c.kind == ControlKind::OptionButton) {
            EXPECT_FALSE(c.group.empty()) << "an option belongs to a group";
        }
        if (!c.label.empty()) {
            const FormControl* l = form().control(c.label);
            ASSERT_NE(l, nullptr) << "the label a box names";
            EXPECT_EQ(l->kind, ControlKind::Label);
        }
        // A message names every box by more than its internal name.
        if (c.kind == ControlKind::TextBox) {
            EXPECT_NE(form().describe(c.name), c.name);
        }
        seen.insert(c.name);
    }
}

TEST_P(EveryForm, TabOrderHoldsExactlyTheControlsThatTakeTheFocus) {
    std::set<std::string> tabbed;
    for (const std::string& name : form().tabOrder) {
        const FormControl* c = form().control(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(takesFocus(c->kind)) << name;
        EXPECT_TRUE(c->enabled) << name;
        EXPECT_TRUE(tabbed.insert(name).second) << name << " twice";
    }
    for (const FormControl& c : form().controls)
        EXPECT_EQ(tabbed.count(c.name), takesFocus(c.kind) && c.enabled ? 1u : 0u) << c.name;
    if (!form().initialFocus.empty()) {
        EXPECT_EQ(tabbed.count(form().initialFocus), 1u) << form().initialFocus;
    }
}

TEST_P(EveryForm, BindingsAndCommandsNameControlsOfTheirKind) {
    const EditorDefinition* editor = GetParam().editor;
    if (!editor) GTEST_SKIP() << form().name << " edits no record";
    ASSERT_EQ(editor->window, &form());

    const auto kindOf = [&](const std::string& name) {
        const FormControl* c = form().control(name);
        EXPECT_NE(c, nullptr) << name;
        return c ? std::optional(c->kind) : std::nullopt;
    };
    std::set<std::string> bound;
    for (const FieldBinding& b : *editor->bindings) {
        SCOPED_TRACE(b.control());
        const ControlKind want = b.kind == BindingKind::FlagBinding     ? ControlKind::CheckBox
                                 : b.kind == BindingKind::ChoiceBinding ? ControlKind::OptionButton
                                                                        : ControlKind::TextBox;
        for (const std::string& name : b.controls) {
            EXPECT_EQ(kindOf(name), want) << name;
            EXPECT_TRUE(bound.insert(name).second) << name << " bound twice";
            // A display only shows; every other box takes what is typed.
            if (const FormControl* c = form().control(name)) {
                EXPECT_EQ(c->enabled, b.kind != BindingKind::DisplayBinding) << name;
            }
        }
        if (b.kind == BindingKind::ChoiceBinding) {
            EXPECT_EQ(b.values.size(), b.controls.size());
            std::set<std::string> groups;
            for (const std::string& name : b.controls)
                if (const FormControl* c = form().control(name)) groups.insert(c->group);
            EXPECT_EQ(groups.size(), 1u) << "the options of a choice form one group";
        }
        if (!b.onlyWhenChecked.empty()) {
            EXPECT_EQ(kindOf(b.onlyWhenChecked), ControlKind::CheckBox);
            EXPECT_EQ(bound.count(b.onlyWhenChecked), 0u) << "a switch shows no field";
        }
        for (const FieldRef& f : b.fields) EXPECT_EQ(f.layout, editor->layout) << f.name();
    }

    EXPECT_NE(form().menuEntry(editor->openCommand), nullptr) << editor->openCommand;
    EXPECT_NE(form().menuEntry(editor->closeCommand), nullptr) << editor->closeCommand;
    EXPECT_NE(form().menuEntry(editor->headerCommand), nullptr) << editor->headerCommand;
    EXPECT_EQ(kindOf(editor->applyCommand), ControlKind::CommandButton);
}

// Edit: Header first, so that the menu's first entry only shows; then, apart from it, the two
// entries that write, greyed until there is something to undo or redo, with access keys and
// the shortcuts of the table windows' same entries.
TEST_P(EveryForm, EditMenuHasHeaderThenUndoAndRedoApply) {
    const EditorDefinition* editor = GetParam().editor;
    if (!editor) GTEST_SKIP() << form().name << " edits no record";
    const auto edit = std::find_if(form().menus.begin(), form().menus.end(),
                                   [](const FormMenu& m) { return m.name == "mnuEdit"; });
    ASSERT_NE(edit, form().menus.end());
    EXPECT_EQ(edit->caption, "Edit");
    ASSERT_EQ(edit->entries.size(), 4u);
    const MenuEntry& header = edit->entries[0];
    const MenuEntry& undo = edit->entries[2];
    const MenuEntry& redo = edit->entries[3];
    EXPECT_EQ(header.name, editor->headerCommand);
    EXPECT_EQ(header.caption, "Header");
    EXPECT_TRUE(header.enabled);
    EXPECT_TRUE(edit->entries[1].isSeparator());
    EXPECT_EQ(undo.name, editor->undoCommand);
    EXPECT_EQ(undo.caption, "&Undo Apply");
    EXPECT_EQ(undo.shortcut, "Ctrl+Z");
    EXPECT_EQ(redo.name, editor->redoCommand);
    EXPECT_EQ(redo.caption, "&Redo Apply");
    EXPECT_EQ(redo.shortcut, "Ctrl+Y");
    EXPECT_TRUE(header.shortcut.empty());
    EXPECT_FALSE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
}

// Screen readers tell every control that takes input from every other one by its name, and
// hear a check box or an option button of a frame with the frame, unless its own title says
// what it belongs to.
TEST_P(EveryForm, AccessibleNamesAreUniqueAndSayTheFrameOfEachButton) {
    std::map<std::string, std::string> named;  // accessible name -> the control that has it
    for (const FormControl& c : form().controls) {
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Frame) continue;
        const std::string name = form().accessibleName(c.name);
        const auto [at, added] = named.emplace(name, c.name);
        EXPECT_TRUE(added) << c.name << " and " << at->second << " are both \"" << name << "\"";
        const bool button = c.kind == ControlKind::CheckBox || c.kind == ControlKind::OptionButton;
        const FormControl* frame = form().frameAround(c);
        if (!button || !frame || !c.title.empty()) continue;
        EXPECT_EQ(name, frame->caption + ", " + c.caption) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, EveryForm,
                         ::testing::Values(FormCase{&frmMain, nullptr}, FormCase{&frmMons, &monsEditor()},
                                           FormCase{&frmProj, &projEditor()}, FormCase{&frmPrgr, &prgrEditor()}),
                         [](const auto& p) { return p.param.form->name; });

// A message names the box so that the user can find it: the frame where another frame has a
// box of the same caption, the place where several boxes share one caption.
TEST(MessageNameTest, TellsBoxesApartThatShareACaption) {
    const std::tuple<const Form*, const char*, const char*> rows[] = {
        {&frmMons, "txtHealth", "Health:"},
        {&frmMons, "txtPRange", "Primary Attack, Range:"},
        {&frmMons, "txtSRange", "Secondary Attack, Range:"},
        {&frmMons, "txtPArc1", "Primary Attack, Arc/Etc: (first box)"},
        {&frmMons, "txtSArc2", "Secondary Attack, Arc/Etc: (second box)"},
        {&frmMons, "txtScale2", "Sprite scale: (second box)"},
        {&frmProj, "txtSprite", "Sprite Set:"},
        {&frmProj, "txtDamage2", "Damage: (second box)"},
        {&frmProj, "txtWait1", "Wait for explosion: (first box)"},
        {&frmPrgr, "txt3rdNum15", "Num3, row 15:"},
    };
    for (const auto& [form, box, named] : rows) EXPECT_EQ(form->messageName(box), named) << box;
}

// The fourteen passability boxes: two belong to the frame, twelve stand over it in the
// client area; all are heard with the frame, the buttons of the target selection by their
// group, and the boxes and buttons outside every frame as before.
TEST(AccessibleNameTest, SaysTheFrameOfEveryButtonInIt) {
    const std::pair<const char*, const char*> rows[] = {
        {"chkShallow", "Passability Options, Shallow"},
        {"chkDeep", "Passability Options, Deep"},
        {"chkMedium", "Passability Options, Medium"},
        {"chkSubmerged", "Passability Options, Submerged"},
        {"chkSloped", "Passability Options, Sloped"},
        {"chkSteep", "Passability Options, Steep"},
        {"chkCliffs", "Passability Options, Cliffs"},
        {"chkImp", "Passability Options, Impassable"},
        {"chkGrassy", "Passability Options, Grassy"},
        {"chkSandy", "Passability Options, Sandy"},
        {"chkRocky", "Passability Options, Rocky"},
        {"chkMarshland", "Passability Options, Marshland"},
        {"chkSnowy", "Passability Options, Snowy"},
        {"chkForrest", "Passability Options, Forrest"},
        {"opt92", "Target selection 92"},
        {"chkHealed", "Can be healed"},
        {"chkPassOn", "Enable Passabilities"},
        {"txtPRange", "Primary Attack, Range"},
        {"txtSArc2", "Secondary Attack, Arc/Etc, second box"},
        {"txtHealth", "Health"},
    };
    for (const auto& [control, name] : rows) EXPECT_EQ(frmMons.accessibleName(control), name) << control;
    std::size_t heardWithTheFrame = 0;
    for (const FormControl& c : frmMons.controls)
        heardWithTheFrame += frmMons.accessibleName(c.name).starts_with("Passability Options, ");
    EXPECT_EQ(heardWithTheFrame, 14u);
}

}  // namespace
}  // namespace tavo
