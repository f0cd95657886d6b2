// The MONS record: one unit's description, 576 bytes at offset 0 of a MONS file.
// Fields no window shows are opaque, named Raw followed by their offset, and carried byte
// for byte.
#pragma once

#include "record/RecordLayout.h"

namespace tavo {

inline constexpr FieldSpec kMonsFields[] = {
    opaque(fixedText("Raw000", 0, 64)),
    opaque(fixedText("Raw064", 64, 4)),
    fixedText("SpriteSet", 68, 4),
    opaque(fixedText("Raw072", 72, 64)),
    byteField("Shallow", 136),
    byteField("Medium", 137),
    byteField("Deep", 138),
    byteField("Submerged", 139),
    byteField("Sloped", 140),
    byteField("Steep", 141),
    byteField("Grassy", 142),
    byteField("Sandy", 143),
    byteField("Rocky", 144),
    byteField("Marshland", 145),
    byteField("Snowy", 146),
    byteField("Forrest", 147),
    byteField("Cliffs", 148),
    byteField("Imp", 149),
    opaque(fixedText("Raw150", 150, 41)),
    byteField("Healed", 191),
    opaque(byteField("Raw192", 192)),
    byteField("Ammo", 193),
    opaque(fixedText("Raw194", 194, 7)),
    byteField("Turn", 201),
    opaque(byteField("Raw202", 202)),
    byteField("Walk", 203),
    opaque(fixedText("Raw204", 204, 15)),
    opaque(byteField("Raw219", 219)),
    fixedText("PCode", 220, 4),
    byteField("PSafety", 224),
    opaque(byteField("Raw225", 225)),
    byteField("PRange", 226),
    opaque(fixedText("Raw227", 227, 6)),
    byteField("PArc1", 233),
    byteField("PArc2", 234),
    byteField("PArc3", 235),
    opaque(fixedText("Raw236", 236, 5)),
    byteField("PReload", 241),
    opaque(fixedText("Raw242", 242, 9)),
    byteField("STarget", 251),
    fixedText("SCode", 252, 4),
    byteField("SSafety", 256),
    opaque(byteField("Raw257", 257)),
    byteField("SRange", 258),
    opaque(fixedText("Raw259", 259, 6)),
    byteField("SArc1", 265),
    byteField("SArc2", 266),
    byteField("SArc3", 267),
    opaque(fixedText("Raw268", 268, 3)),
    byteField("SReload", 271),
    opaque(fixedText("Raw272", 272, 72)),
    byteField("Scale1", 344),
    byteField("Scale2", 345),
    opaque(fixedText("Raw346", 346, 10)),
    fixedText("Splat", 356, 4),
    byteField("Health", 360),
    opaque(fixedText("Raw361", 361, 7)),
    fixedText("Hit", 368, 4),
    fixedText("Death", 372, 4),
    fixedText("Spelling", 376, 4),
    fixedText("Name", 380, 4),
    fixedText("Flavor", 384, 4),
    opaque(fixedText("Raw388", 388, 56)),
    fixedText("Drop", 444, 4),
    opaque(fixedText("Raw448", 448, 31)),
    byteField("Cost", 479),
    opaque(fixedText("Raw480", 480, 96)),};

inline constexpr RecordLayout MonsRecord{"MonsRecord", kMonsFields, 576};

static_assert(checkLayout(MonsRecord).ok(), "MonsRecord must tile its 576 bytes");
static_assert(std::size(kMonsFields) == 67);

}  // namespace tavo
