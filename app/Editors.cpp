#include "app/Editors.h"

#include "editor/Program.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"

namespace tavo {

void addEditors(Program& program) {
    program.addEditor(EditorKind::Mons, monsEditor());
    program.addEditor(EditorKind::Proj, projEditor());
    program.addEditor(EditorKind::Prgr, prgrEditor());
}

}  // namespace tavo
