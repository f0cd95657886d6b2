// The PRGR editor: the head's Number and Sound, and the fifteen spawn entries as a grid of
// fifteen rows (Proj code, three numbers, and the read-only pair of marks). Apply stores
// the boxes and then runs the mark rule before the record is written.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "editor/FieldBinding.h"
#include "editor/Form.h"
#include "editor/RecordEditor.h"

namespace tavo {

extern const Form frmPrgr;

// In load and apply order: txtNumber, txtSound, the fifteen names, the fifteen first, second
// and third numbers, then the fifteen displays of Mark1 and Mark2.
extern const std::vector<FieldBinding> frmPrgrBindings;

// The mark rule, the PRGR editor's last step of Apply before the write, and the PRGR table's
// for every row that its Apply writes: Mark1 of every entry becomes 255, and Mark2 of entry K
// becomes 255 when `names[K - 1]`, the name box of row K as the user left it (in the table,
// the cell), is not empty; otherwise Mark2 keeps what the image holds, so a mark once set
// stays set. A name that is empty up to its first NUL counts as empty. `names` holds one text
// for each of the fifteen entries.
void markSpawnEntries(RecordImage& image, std::span<const std::string> names);

// The window, PrgrRecord, the bindings, and the mark rule after the bindings.
const EditorDefinition& prgrEditor();

}  // namespace tavo
