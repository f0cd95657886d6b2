#include "Editors.h"

#include "Program.h"
#include "frmMons.h"
#include "frmPrgr.h"
#include "frmProj.h"

namespace tavo {

void addEditors(Program& program) {
    program.addEditor(EditorKind::Mons, monsEditor());
    program.addEditor(EditorKind::Proj, projEditor());
    program.addEditor(EditorKind::Prgr, prgrEditor());
}

}  // namespace tavo
