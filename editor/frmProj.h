// The PROJ editor: the window frmProj, its binding table over the 256-byte ProjRecord, and
// the editor definition that puts them in the frame. It has no special steps: every row is
// a text or a number box.
#pragma once

#include <vector>

#include "editor/FieldBinding.h"
#include "editor/Form.h"
#include "editor/RecordEditor.h"

namespace tavo {

extern const Form frmProj;

// The 15 shown fields, in file order, which is the order of load and of Apply.
extern const std::vector<FieldBinding> frmProjBindings;

const EditorDefinition& projEditor();

}  // namespace tavo
