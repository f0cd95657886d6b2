// How values are written for people: bytes as hexadecimal digits, texts in double quotes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

enum class HexLetters { Lower, Upper };

// Two hexadecimal digits a byte, nothing between them.
void appendHex(std::string& out, std::span<const std::uint8_t> bytes, HexLetters letters = HexLetters::Lower);

// The text between two double quotes, as it is: "Health".
std::string inQuotes(std::string_view text);

}  // namespace tavo
