// The PRGR record: a sound code and fifteen spawn entries, 576 bytes at offset 0 of a PRGR
// file: a 96-byte head and fifteen 32-byte SpawnEntry groups, entry K at 96 + 32 (K - 1).
#pragma once

#include "record/RecordLayout.h"

namespace tavo {

inline constexpr FieldSpec kSpawnEntryFields[] = {
    fixedText("Name", 0, 4),
    opaque(fixedText("Raw04", 4, 5)),
    byteField("FirstNum", 9),
    opaque(fixedText("Raw10", 10, 1)),
    byteField("SecondNum", 11),
    opaque(fixedText("Raw12", 12, 3)),
    byteField("ThirdNum", 15),
    opaque(fixedText("Raw16", 16, 4)),
    byteField("Mark1", 20),
    byteField("Mark2", 21),
    opaque(fixedText("Raw22", 22, 10)),
};

inline constexpr RecordLayout SpawnEntry{"SpawnEntry", kSpawnEntryFields, 32};

inline constexpr int kSpawnEntries = 15;

inline constexpr FieldSpec kPrgrFields[] = {
    opaque(fixedText("Raw000", 0, 64)),
    opaque(fixedText("Raw064", 64, 5)),
    byteField("Number", 69),
    opaque(fixedText("Raw070", 70, 2)),
    opaque(fixedText("Raw072", 72, 4)),
    fixedText("Sound", 76, 4),
    opaque(fixedText("Raw080", 80, 4)),
    opaque(fixedText("Raw084", 84, 12)),
    group("Spawn1", 96, SpawnEntry),
    group("Spawn2", 128, SpawnEntry),
    group("Spawn3", 160, SpawnEntry),
    group("Spawn4", 192, SpawnEntry),
    group("Spawn5", 224, SpawnEntry),
    group("Spawn6", 256, SpawnEntry),
    group("Spawn7", 288, SpawnEntry),
    group("Spawn8", 320, SpawnEntry),
    group("Spawn9", 352, SpawnEntry),
    group("Spawn10", 384, SpawnEntry),
    group("Spawn11", 416, SpawnEntry),
    group("Spawn12", 448, SpawnEntry),
    group("Spawn13", 480, SpawnEntry),
    group("Spawn14", 512, SpawnEntry),
    group("Spawn15", 544, SpawnEntry),
};

inline constexpr RecordLayout PrgrRecord{"PrgrRecord", kPrgrFields, 576};

static_assert(checkLayout(SpawnEntry).ok(), "SpawnEntry must tile its 32 bytes");
static_assert(checkLayout(PrgrRecord).ok(), "PrgrRecord must tile its 576 bytes");
static_assert(std::size(kPrgrFields) == 23 && std::size(kSpawnEntryFields) == 11);

// The group field of entry k, 1 to 15: "Spawn1" ... "Spawn15".
constexpr const FieldSpec& spawnGroup(int k) { return kPrgrFields[8 + (k - 1)]; }

// A member of entry k, e.g. spawnMember(7, "FirstNum") at 288 + 9.
constexpr FieldRef spawnMember(int k, std::string_view member) {
    return FieldRef{&PrgrRecord, &spawnGroup(k), SpawnEntry.find(member)};
}

}  // namespace tavo
