// The MONS editor: its window, its binding table over MonsRecord, and the definition that
// the program hands to a RecordEditor.
#pragma once

#include <vector>

#include "editor/FieldBinding.h"
#include "editor/Form.h"
#include "editor/RecordEditor.h"

namespace tavo {

extern const Form frmMons;

// In the order in which Open loads and Apply stores them. The fourteen passability rows are
// stored only while "Enable Passabilities" (chkPassOn) is checked; chkPassOn itself is bound
// to no field, so no Open and no Apply touches it.
extern const std::vector<FieldBinding> frmMonsBindings;

const EditorDefinition& monsEditor();

}  // namespace tavo
