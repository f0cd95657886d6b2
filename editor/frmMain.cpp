/*
 * Describes the main window as constant data and ties its menu to the program object. The form
 * fixes the layout, the captions and the entry names; connectMainWindow then registers handlers
 * under those same names, and each handler passes straight on to one call of Program. The window
 * code keeps no state of its own.
 */
#include "editor/frmMain.h"

#include "editor/Program.h"

namespace tavo {

namespace {

FormControl titleLabel() {
    FormControl c = label("Label2", "Unit Editor", {3240, 1800, 1455, 375});
    c.font = FontChoice{"MS Sans Serif", 13.5};
    return c;
}

// The label starts at the left edge and is 4695 of the client's 4755 twips wide, so centring the
// text within it puts the line about the middle of the window.
FormControl creditLine() {
    FormControl c = label("Label1", "By the TAVO Unit Editor contributors", {0, 3120, 4695, 375});
    c.font = FontChoice{"Times New Roman", 12};
    c.alignment = Alignment::Center;
    c.opaque = true;
    return c;
}

}  // namespace

// The two helper calls make this form run-time initialised, so a global in another source file
// must not read it while it is itself being initialised.
const Form frmMain{
    .name = "frmMain",
    .caption = "TAVO     v2.3",
    .client = {4755, 3660},
    .border = Border::FixedSingle,
    .background = Rgb{255, 255, 255},
    .picture = ":/art/frmMain.bmp",
    .menus = {{"mnuFile", "File",
               {{"mnuMONS", "Open MONS Editor"},
                {"mnuUNIT", "Open UNIT Editor"},
                {"mnuSTLI", "Open STLI Editor"},
                {"mnuPROJ", "Open PROJ Editor"},
                {"mnuPRGR", "Open PRGR Editor"},
                {"mnuLPGR", "Open LPGR Editor"},
                {"mnuCORE", "Open CORE Editor"},
                {"mnuMONSTable", "Open MONS Table..."},
                {"mnuPROJTable", "Open PROJ Table..."},
                {"mnuPRGRTable", "Open PRGR Table..."},
                separator("mnuLine1"),
                {"mnuQuit", "Quit", "Ctrl+Q"}}},
              {"mnuEdit", "Edit", {}, false}},
    .controls = {titleLabel(), creditLine()},
};

namespace {

void mnuMONS_Click(Program& program) { program.showEditor(Kind::Mons); }
void mnuProj_Click(Program& program) { program.showEditor(Kind::Proj); }
void mnuPRGR_Click(Program& program) { program.showEditor(Kind::Prgr); }
void mnuMONSTable_Click(Program& program) { program.chooseTable(Kind::Mons); }
void mnuPROJTable_Click(Program& program) { program.chooseTable(Kind::Proj); }
void mnuPRGRTable_Click(Program& program) { program.chooseTable(Kind::Prgr); }
void mnuQuit_Click(Program& program) { program.quit(); }

}  // namespace

// The handlers hold a reference to program, not a copy, so program must outlive them. Entries are
// matched by the command string, which must equal a name in frmMain's menus; the handler
// functions' own spelling plays no part.
void connectMainWindow(WindowModel& window, Program& program) {
    window.onCommand("mnuMONS", [&program] { mnuMONS_Click(program); });
    window.onCommand("mnuPROJ", [&program] { mnuProj_Click(program); });
    window.onCommand("mnuPRGR", [&program] { mnuPRGR_Click(program); });
    window.onCommand("mnuMONSTable", [&program] { mnuMONSTable_Click(program); });
    window.onCommand("mnuPROJTable", [&program] { mnuPROJTable_Click(program); });
    window.onCommand("mnuPRGRTable", [&program] { mnuPRGRTable_Click(program); });
    window.onCommand("mnuQuit", [&program] { mnuQuit_Click(program); });
    // A file dropped here opens in the editor of its kind, as one named at the start does; a
    // folder in the tables.
    window.onFileDropped([&program](const std::string& path) { program.openFiles({path}); });
    // Closing the main window ends the program like Quit, so it never runs on with only
    // hidden editors left.
    window.onCloseRequest([&program] { mnuQuit_Click(program); });
}

}  // namespace tavo
