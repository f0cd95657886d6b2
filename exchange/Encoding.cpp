#include "exchange/Encoding.h"

namespace tavo::exchange {
namespace {

constexpr const char* kSaveAsUtf8 =
    "; save it as UTF-8 (in Excel \"CSV UTF-8\", in LibreOffice the character set \"Unicode (UTF-8)\", "
    "in Notepad the encoding \"UTF-8\"; PowerShell 5.1 writes UTF-8 with Out-File -Encoding utf8).";

}  // namespace

std::optional<std::string> foreignEncoding(std::string_view start) {
    const auto begins = [&](std::string_view mark) { return start.starts_with(mark); };
    // UTF-32's little-endian mark begins with UTF-16's, so it is looked for first.
    if (begins(std::string_view("\xFF\xFE\0\0", 4)) || begins(std::string_view("\0\0\xFE\xFF", 4)))
        return "it is UTF-32 (it begins with a UTF-32 byte-order mark)" + std::string(kSaveAsUtf8);
    if (begins("\xFF\xFE") || begins("\xFE\xFF"))
        return "it is UTF-16 (it begins with a UTF-16 byte-order mark)" + std::string(kSaveAsUtf8);
    // Without a mark, UTF-16 shows as ASCII letters with a NUL byte before or after each.
    if (start.size() >= 4 && start[0] != '\0' && start[1] == '\0' && start[2] != '\0' && start[3] == '\0')
        return "it is UTF-16 (little-endian, without a byte-order mark)" + std::string(kSaveAsUtf8);
    if (start.size() >= 4 && start[0] == '\0' && start[1] != '\0' && start[2] == '\0' && start[3] != '\0')
        return "it is UTF-16 (big-endian, without a byte-order mark)" + std::string(kSaveAsUtf8);
    return std::nullopt;
}

std::string notUtf8(std::string_view where) {
    return "it is not UTF-8: " + std::string(where) + " holds bytes that UTF-8 has not, as a text saved in " +
           "Windows-1252 or another code page does" + kSaveAsUtf8;
}

}  // namespace tavo::exchange
