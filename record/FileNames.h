// File names as the system and the people who use it read them: the name that a path opens
// (Windows drops the dots and spaces at the end of a name), and the order in which file
// managers list names.
#pragma once

#include <string_view>

namespace tavo {

// The path as the system opens it. On Windows the dots and spaces at the end of its last
// part are dropped ("g.PRGR. " opens g.PRGR), except in "." and "..", and in a path that
// begins with \\?\, which names exactly what it spells. On other systems the path itself.
std::string_view nameAsOpened(std::string_view path);

// The order in which file managers list names: character by character by code point, letter
// case folded (for the letters of Latin, Greek and Cyrillic), and a run of digits as the
// number it spells, so that "Unit 2" comes before "Unit 10". Names that differ in nothing
// else are put in the order of their code points ("Unit" before "unit", "02" before "2").
bool fileNameBefore(std::string_view a, std::string_view b);

}  // namespace tavo
