// The PRGR editor: the head's Number and Sound, and the fifteen spawn entries as a grid of
// fifteen rows (Proj code, three numbers, and the read-only pair of marks). Apply stores
// the boxes and then runs the mark rule before the record is written.
#pragma once

#include <vector>

#include "editor/FieldBinding.h"
#include "editor/Form.h"
#include "editor/RecordEditor.h"

namespace tavo {

extern const Form frmPrgr;

// In load and apply order: txtNumber, txtSound, the fifteen names, the fifteen first, second
// and third numbers, then the fifteen displays of Mark1 and Mark2.
extern const std::vector<FieldBinding> frmPrgrBindings;

// The window, PrgrRecord, the bindings, and the mark rule after the bindings.
const EditorDefinition& prgrEditor();

}  // namespace tavo
