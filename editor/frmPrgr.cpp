#include "editor/frmPrgr.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "record/modPrgrDef.h"

namespace tavo {

namespace {

// The grid of the spawn entries: one row per entry, five boxes per row, each column one
// member of the entries (the last both marks). The box of row K (1 to 15) in every column
// stands at top 2040 + 360 (K - 1), so row 1 is at 2040 and row 15 at 7080; each column has
// one left edge, directly under its heading in Frame1. The boxes belong to the window,
// placed over the frame, so their positions count from the client area.
constexpr int kGridTop = 2040;
constexpr int kRowPitch = 360;
constexpr int kBoxWidth = 735;
constexpr int kBoxHeight = 285;
constexpr TwipsRect kFrame{120, 1080, 4575, 6495};
constexpr int kHeadingTop = 600;  // within the frame
constexpr int kHeadingHeight = 255;

struct GridColumn {
    std::string_view heading;       // the caption of its heading label; messages name boxes by it
    std::string_view headingLabel;  // that label's name
    int headingWidth;
    std::string_view prefix;  // the box of row K is named prefix followed by K
    int left;
    // Text or number: the box takes input for its member. Display: shows its members, one
    // decimal text without a separator, greyed, taking neither focus nor typing.
    BindingKind binding;
    std::string_view member;        // of entry K
    std::string_view secondMember;  // of entry K, for a display only
};

constexpr GridColumn kGrid[] = {
    {"Proj", "Label3", 735, "txtName", 360, BindingKind::TextBinding, "Name", {}},
    {"Num1", "Label4", 735, "txt1stNum", 1200, BindingKind::NumberBinding, "FirstNum", {}},
    {"Num2", "Label5", 615, "txt2ndNum", 2040, BindingKind::NumberBinding, "SecondNum", {}},
    {"Num3", "Label6", 735, "txt3rdNum", 2880, BindingKind::NumberBinding, "ThirdNum", {}},
    {"FF FF?", "Label7", 735, "txt4thNum", 3720, BindingKind::DisplayBinding, "Mark1", "Mark2"},
};
constexpr const GridColumn& kNameColumn = kGrid[0];

// Compares names only: the sanitizer build cannot test a found address against null in a
// constant expression.
constexpr bool isEntryMember(std::string_view name) {
    for (const FieldSpec& f : SpawnEntry.fields)
        if (f.name == name) return true;
    return false;
}

constexpr bool everyMemberIsInTheEntry() {
    for (const GridColumn& column : kGrid) {
        if (!isEntryMember(column.member)) return false;
        const bool display = column.binding == BindingKind::DisplayBinding;
        if (display && !isEntryMember(column.secondMember)) return false;
    }
    return true;
}
static_assert(everyMemberIsInTheEntry(), "a grid column names a member that a spawn entry does not have");

bool takesInput(const GridColumn& column) { return column.binding != BindingKind::DisplayBinding; }

// What a box of the column must show in full: a name, a number, or the two marks.
BoxContent content(const GridColumn& column) {
    switch (column.binding) {
    case BindingKind::NumberBinding: return BoxContent::Byte;
    case BindingKind::DisplayBinding: return BoxContent::TwoBytes;
    default: return BoxContent::FourCharacters;
    }
}

std::string gridBox(const GridColumn& column, int row) {
    return std::string(column.prefix) + std::to_string(row);
}

std::vector<FormControl> controls() {
    std::vector<FormControl> c = {
        label("Label1", "Number of Proj codes:", {120, 120, 1815, 255}),
        numberBox("txtNumber", {1800, 120, 735, 285}, "Label1"),
        label("Label2", "Sound:", {120, 480, 1215, 255}),
        textBox("txtSound", {1800, 480, 735, 285}, "Label2"),
        button("Command1", "Apply", {3360, 240, 1215, 495}),
        frame("Frame1", "Spawn Proj", kFrame),
    };
    // The headings belong to the frame and stand over the left edges of their columns.
    for (const GridColumn& column : kGrid)
        c.push_back(label(std::string(column.headingLabel), std::string(column.heading),
                          {column.left - kFrame.left, kHeadingTop, column.headingWidth, kHeadingHeight},
                          "Frame1"));
    // A grid box has no label of its own, so a message names it by its column and row,
    // e.g. "Num3, row 15:".
    for (const GridColumn& column : kGrid) {
        for (int row = 1; row <= kSpawnEntries; ++row) {
            const TwipsRect place{column.left, kGridTop + kRowPitch * (row - 1), kBoxWidth, kBoxHeight};
            FormControl box = textBox(gridBox(column, row), place);
            box.enabled = takesInput(column);
            box.content = content(column);
            box.title = std::string(column.heading) + ", row " + std::to_string(row) + ":";
            c.push_back(std::move(box));
        }
    }
    return c;
}

// txtNumber, txtSound, Command1, then each column that takes input from row 1 to row 15.
std::vector<std::string> tabOrder() {
    std::vector<std::string> order = {"txtNumber", "txtSound", "Command1"};
    for (const GridColumn& column : kGrid) {
        if (!takesInput(column)) continue;
        for (int row = 1; row <= kSpawnEntries; ++row) order.push_back(gridBox(column, row));
    }
    return order;
}

FieldBinding gridBinding(const GridColumn& column, int row) {
    const std::string box = gridBox(column, row);
    const std::string member = spawnMember(row, column.member).name();
    switch (column.binding) {
    case BindingKind::TextBinding: return text(box, PrgrRecord, member);
    case BindingKind::NumberBinding: return number(box, PrgrRecord, member);
    case BindingKind::DisplayBinding:
        return display(box, PrgrRecord, {member, spawnMember(row, column.secondMember).name()});
    case BindingKind::FlagBinding:
    case BindingKind::ChoiceBinding: break;
    }
    throw std::logic_error("the grid has no column of that kind");
}

// Row K of the grid always shows entry K, whatever Number holds; column by column.
std::vector<FieldBinding> bindings() {
    std::vector<FieldBinding> b = {
        number("txtNumber", PrgrRecord, "Number"),
        text("txtSound", PrgrRecord, "Sound"),
    };
    for (const GridColumn& column : kGrid)
        for (int row = 1; row <= kSpawnEntries; ++row) b.push_back(gridBinding(column, row));
    return b;
}

// The editor's step after the bindings: the mark rule over the name boxes.
void markNameBoxes(const WindowModel& window, RecordImage& image) {
    std::vector<std::string> names;
    for (int k = 1; k <= kSpawnEntries; ++k) names.push_back(window.text(gridBox(kNameColumn, k)));
    markSpawnEntries(image, names);
}

}  // namespace

// The name box is tested, not the stored name, so text beyond the fourth character and
// spaces count. For this test the text ends at its first NUL: a box that is empty up to a
// NUL counts as empty, so an unused entry whose name is all NUL keeps its Mark2 (the name
// binding has already stored its NUL bytes back as they were).
void markSpawnEntries(RecordImage& image, std::span<const std::string> names) {
    if (names.size() != static_cast<std::size_t>(kSpawnEntries))
        throw std::invalid_argument("the mark rule needs a name for every spawn entry");
    for (int k = 1; k <= kSpawnEntries; ++k) {
        image.writeByte(spawnMember(k, "Mark1"), 255);
        const std::string& name = names[static_cast<std::size_t>(k - 1)];
        const bool empty = name.empty() || name.front() == '\0';
        if (!empty) image.writeByte(spawnMember(k, "Mark2"), 255);
    }
}

const Form frmPrgr{
    .name = "frmPrgr",
    .caption = "PRGR Editor",
    .client = {4815, 7755},
    .border = Border::Sizable,  // the controls keep their places when the window is resized
    .minimizeButton = true,
    .maximizeButton = true,
    .menus = {{"mnuFile", "File",
               {{"mnuOpen", "Open PRGR..."}, separator("mnuLine1"), {"mnuClose", "Close"}}},
              editorEditMenu()},
    .controls = controls(),
    .tabOrder = tabOrder(),
    .initialFocus = "txtNumber",
};

const std::vector<FieldBinding> frmPrgrBindings = bindings();

const EditorDefinition& prgrEditor() {
    static const EditorDefinition definition{
        .window = &frmPrgr,
        .layout = &PrgrRecord,
        .bindings = &frmPrgrBindings,
        .openCommand = "mnuOpen",
        .kind = Kind::Prgr,
        .afterApply = markNameBoxes,
    };
    return definition;
}

}  // namespace tavo
