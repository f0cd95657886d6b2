#include "editor/frmPrgr.h"

#include <string>
#include <string_view>
#include <utility>

#include "record/modPrgrDef.h"

namespace tavo {

namespace {

// The grid of the spawn entries: one row per entry, five boxes per row. The box of row K
// (1 to 15) in every column stands at top 2040 + 360 (K - 1), so row 1 is at 2040 and row
// 15 at 7080; each column has one left edge, directly under its heading in Frame1. The
// boxes belong to the window, placed over the frame, so their positions count from the
// client area.
constexpr int kGridTop = 2040;
constexpr int kRowPitch = 360;
constexpr int kBoxWidth = 735;
constexpr int kBoxHeight = 285;

struct GridColumn {
    std::string_view heading;  // as the column's heading label shows it; messages name boxes by it
    std::string_view prefix;   // the box of row K is named prefix followed by K
    int left;
    bool enabled;
};

constexpr GridColumn kGrid[] = {
    {"Proj", "txtName", 360, true},
    {"Num1", "txt1stNum", 1200, true},
    {"Num2", "txt2ndNum", 2040, true},
    {"Num3", "txt3rdNum", 2880, true},
    {"FF FF?", "txt4thNum", 3720, false},  // the marks: shown greyed, taking neither focus nor typing
};

std::string gridBox(std::string_view prefix, int row) { return std::string(prefix) + std::to_string(row); }

std::vector<FormControl> controls() {
    std::vector<FormControl> c = {
        label("Label1", "Number of Proj codes:", {120, 120, 1815, 255}),
        textBox("txtNumber", {1800, 120, 735, 285}, "Label1"),
        label("Label2", "Sound:", {120, 480, 1215, 255}),
        textBox("txtSound", {1800, 480, 735, 285}, "Label2"),
        button("Command1", "Apply", {3360, 240, 1215, 495}),
        frame("Frame1", "Spawn Proj", {120, 1080, 4575, 6495}),
        // The column headings, placed within the frame: in the window they stand at the
        // frame's position (120, 1080) plus these, over the left edges of the columns.
        label("Label3", "Proj", {240, 600, 735, 255}, "Frame1"),
        label("Label4", "Num1", {1080, 600, 735, 255}, "Frame1"),
        label("Label5", "Num2", {1920, 600, 615, 255}, "Frame1"),
        label("Label6", "Num3", {2760, 600, 735, 255}, "Frame1"),
        label("Label7", "FF FF?", {3600, 600, 735, 255}, "Frame1"),
    };
    // A grid box has no label of its own, so a message names it by its column and row,
    // e.g. "Num3, row 15:".
    for (const GridColumn& column : kGrid) {
        for (int row = 1; row <= kSpawnEntries; ++row) {
            FormControl box = textBox(gridBox(column.prefix, row),
                                      {column.left, kGridTop + kRowPitch * (row - 1), kBoxWidth, kBoxHeight});
            box.enabled = column.enabled;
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
        if (!column.enabled) continue;
        for (int row = 1; row <= kSpawnEntries; ++row) order.push_back(gridBox(column.prefix, row));
    }
    return order;
}

// A member of entry K, e.g. "Spawn7.FirstNum".
std::string spawn(int entry, std::string_view member) {
    return "Spawn" + std::to_string(entry) + "." + std::string(member);
}

// Row K of the grid always shows entry K, whatever Number holds.
std::vector<FieldBinding> bindings() {
    std::vector<FieldBinding> b = {
        number("txtNumber", PrgrRecord, "Number"),
        text("txtSound", PrgrRecord, "Sound"),
    };
    for (int k = 1; k <= kSpawnEntries; ++k)
        b.push_back(text(gridBox("txtName", k), PrgrRecord, spawn(k, "Name")));
    for (int k = 1; k <= kSpawnEntries; ++k)
        b.push_back(number(gridBox("txt1stNum", k), PrgrRecord, spawn(k, "FirstNum")));
    for (int k = 1; k <= kSpawnEntries; ++k)
        b.push_back(number(gridBox("txt2ndNum", k), PrgrRecord, spawn(k, "SecondNum")));
    for (int k = 1; k <= kSpawnEntries; ++k)
        b.push_back(number(gridBox("txt3rdNum", k), PrgrRecord, spawn(k, "ThirdNum")));
    // Mark1 then Mark2 as one decimal text without a separator; never read back.
    for (int k = 1; k <= kSpawnEntries; ++k) {
        const std::string mark1 = spawn(k, "Mark1");
        const std::string mark2 = spawn(k, "Mark2");
        b.push_back(display(gridBox("txt4thNum", k), PrgrRecord, {mark1, mark2}));
    }
    return b;
}

// The mark rule, Apply's last step before the write. Mark1 of every entry becomes 255.
// Mark2 of entry K becomes 255 when the name box of row K is not empty, and otherwise keeps
// what the image holds: a mark once set stays set until a file with another value is
// opened. The name box is tested, not the stored name, so text beyond the fourth character
// and spaces count. For this test the text ends at its first NUL: a box that is empty up to
// a NUL counts as empty, so an unused entry whose name is all NUL keeps its Mark2 (the name
// binding has already stored its NUL bytes back as they were).
void markRule(const WindowModel& window, RecordImage& image) {
    for (int k = 1; k <= kSpawnEntries; ++k) image.writeByte(spawnMember(k, "Mark1"), 255);
    for (int k = 1; k <= kSpawnEntries; ++k) {
        const std::string name = window.text(gridBox("txtName", k));
        const bool empty = name.empty() || name.front() == '\0';
        if (!empty) image.writeByte(spawnMember(k, "Mark2"), 255);
    }
}

}  // namespace

const Form frmPrgr{
    .name = "frmPrgr",
    .caption = "PRGR Editor",
    .client = {4815, 7755},
    .border = Border::Sizable,  // the controls keep their places when the window is resized
    .minimizeButton = true,
    .maximizeButton = true,
    .menus = {{"mnuFile", "File",
               {{"mnuOpen", "Open PRGR..."}, separator("mnuLine1"), {"mnuClose", "Close"}}},
              {"mnuEdit", "Edit", {{"mnuHeader", "Header"}}}},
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
        .afterApply = markRule,
    };
    return definition;
}

}  // namespace tavo
