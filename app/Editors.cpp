#include "app/Editors.h"

#include "editor/Program.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"

namespace tavo {

void addEditors(Program& program) {
    program.addEditor(Kind::Mons, monsEditor());
    program.addEditor(Kind::Proj, projEditor());
    program.addEditor(Kind::Prgr, prgrEditor());
}

}  // namespace tavo
