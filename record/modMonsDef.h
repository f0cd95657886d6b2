// The MONS record: one unit's description, 576 bytes at offset 0 of a MONS file.
// Fields no window shows are named Raw followed by their offset and carried byte for byte.
#pragma once

#include "record/RecordLayout.h"

namespace tavo {

inline constexpr FieldSpec kMonsFields[] = {
    fixedText("Raw000", 0, 64),
    fixedText("Raw064", 64, 4),
    fixedText("SpriteSet", 68, 4),
    fixedText("Raw072", 72, 64),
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
    fixedText("Raw150", 150, 41),
    byteField("Healed", 191),
    byteField("Raw192", 192),
    byteField("Ammo", 193),
    fixedText("Raw194", 194, 7),
    byteField("Turn", 201),
    byteField("Raw202", 202),
    byteField("Walk", 203),
    fixedText("Raw204", 204, 15),
    byteField("Raw219", 219),
    fixedText("PCode", 220, 4),
    byteField("PSafety", 224),
    byteField("Raw225", 225),
    byteField("PRange", 226),
    fixedText("Raw227", 227, 6),
    byteField("PArc1", 233),
    byteField("PArc2", 234),
    byteField("PArc3", 235),
    fixedText("Raw236", 236, 5),
    byteField("PReload", 241),
    fixedText("Raw242", 242, 9),
    byteField("STarget", 251),
    fixedText("SCode", 252, 4),
    byteField("SSafety", 256),
    byteField("Raw257", 257),
    byteField("SRange", 258),
    fixedText("Raw259", 259, 6),
    byteField("SArc1", 265),
    byteField("SArc2", 266),
    byteField("SArc3", 267),
    fixedText("Raw268", 268, 3),
    byteField("SReload", 271),
    fixedText("Raw272", 272, 72),
    byteField("Scale1", 344),
    byteField("Scale2", 345),
    fixedText("Raw346", 346, 10),
    fixedText("Splat", 356, 4),
    byteField("Health", 360),
    fixedText("Raw361", 361, 7),
    fixedText("Hit", 368, 4),
    fixedText("Death", 372, 4),
    fixedText("Spelling", 376, 4),
    fixedText("Name", 380, 4),
    fixedText("Flavor", 384, 4),
    fixedText("Raw388", 388, 56),
    fixedText("Drop", 444, 4),
    fixedText("Raw448", 448, 31),
    byteField("Cost", 479),
    fixedText("Raw480", 480, 96),};

inline constexpr RecordLayout MonsRecord{"MonsRecord", kMonsFields, 576};

static_assert(checkLayout(MonsRecord).ok(), "MonsRecord must tile its 576 bytes");
static_assert(std::size(kMonsFields) == 67);

}  // namespace tavo
