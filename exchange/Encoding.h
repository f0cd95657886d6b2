// Tables, documents and streams are UTF-8. Windows programs save text in other encodings as
// often as not (Notepad's "Unicode" and PowerShell 5.1's > write UTF-16, Excel and Calc offer
// Windows-1252), and such a text must be refused with a message that names its encoding and
// says how to save it as UTF-8, not read as garbage or blamed on the data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavo::exchange {

// What is wrong with the encoding of a text that begins with `start` (its first bytes, as
// many as are at hand): UTF-16 or UTF-32, told by a byte-order mark or by NUL bytes between
// ASCII letters. The end of a sentence ("it is UTF-16 ..."), or nothing for a text that may
// be UTF-8.
std::optional<std::string> foreignEncoding(std::string_view start);

// The end of a sentence for a text that holds bytes that are not UTF-8, as a text saved in
// Windows-1252 or another code page does; `where` names the place ("row 3, column Splat").
std::string notUtf8(std::string_view where);

}  // namespace tavo::exchange
