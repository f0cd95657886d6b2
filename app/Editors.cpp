/*
 * Joins the editors and table windows to the program through callbacks that hold references, so
 * both objects must outlive any call made through them.
 */
#include "app/Editors.h"

#include "editor/Program.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "record/RecordKinds.h"
#include "ui/TableWindow.h"

namespace tavo {

void addEditors(Program& program) {
    program.addEditor(Kind::Mons, monsEditor());
    program.addEditor(Kind::Proj, projEditor());
    program.addEditor(Kind::Prgr, prgrEditor());
}

void addTables(Program& program, ui::TableWindows& tables) {
    program.setTables({[&tables](Kind kind) {
                           // The callback gets only a kind's id but choose takes the whole
                           // RecordKind; an id without a match opens nothing.
                           for (const RecordKind& k : recordKinds())
                               if (k.id == kind) tables.choose(k);
                       },
                       [&tables](const std::string& folder) { tables.openFolder(folder); }});
    tables.setFileOpener([&program](const std::string& path) { program.openFiles({path}); });
}

std::function<void()> quitAfterTables(ui::TableWindows& tables, std::function<void()> end) {
    return [&tables, end = std::move(end)] {
        // On false, end is skipped, and calling the function again asks mayQuit afresh.
        if (tables.mayQuit()) end();
    };
}

}  // namespace tavo
