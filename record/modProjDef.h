// The PROJ record: one projectile's description, 256 bytes at offset 0 of a PROJ file.
// Fields no window shows are opaque, named Raw followed by their offset, and carried byte
// for byte.
#pragma once

#include "record/RecordLayout.h"

namespace tavo {

inline constexpr FieldSpec kProjFields[] = {
    opaque(fixedText("Raw000", 0, 64)),
    opaque(fixedText("Raw064", 64, 4)),
    fixedText("Sprite", 68, 4),
    opaque(fixedText("Raw072", 72, 8)),
    fixedText("DetEff", 80, 4),
    fixedText("Effect", 84, 4),
    opaque(fixedText("Raw088", 88, 4)),
    fixedText("Type", 92, 4),
    opaque(fixedText("Raw096", 96, 10)),
    byteField("Chance1", 106),
    byteField("Chance2", 107),
    byteField("Wait1", 108),
    byteField("Wait2", 109),
    opaque(fixedText("Raw110", 110, 50)),
    fixedText("Fail", 160, 4),
    opaque(fixedText("Raw164", 164, 11)),
    byteField("DamType", 175),
    byteField("DamType2", 176),
    byteField("Damage", 177),
    byteField("Damage2", 178),
    byteField("Shape", 179),
    opaque(fixedText("Raw180", 180, 8)),
    byteField("Radius", 188),
    opaque(fixedText("Raw189", 189, 67)),};

inline constexpr RecordLayout ProjRecord{"ProjRecord", kProjFields, 256};

static_assert(checkLayout(ProjRecord).ok(), "ProjRecord must tile its 256 bytes");
static_assert(std::size(kProjFields) == 24);

}  // namespace tavo
