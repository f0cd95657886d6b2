// JSON Lines as import --lines reads them. readLine reads a line written exactly as
// show --all --json writes it with the quick reader (readPlainLine), straight into the
// record, and any other line through the checked document (readLineDocument); here every
// line goes through both. The quick reader takes a line exactly when the document path
// takes it, as a name that is UTF-8 without control characters, and the line is what show
// writes for that record and name but for the letter case of hexadecimal digits; it then
// gives the same record bytes and the same name, and a line it refuses leaves the record as
// it was. A line that readLine refuses, it refuses with a short printable message. A line
// that show's writer writes from any record and any name but the empty one is taken as
// exactly that record and that name.
//
// Input: a line, read as each kind; or a NUL byte (which no line starts with), a byte
// choosing the kind, a byte giving the length of the file name and the name, a byte giving
// the length of the record's bytes and the bytes (repeated to its size), and then edits of
// the line written from them, four bytes each: what to do, where (two bytes, low first,
// taken modulo the line's length) and a byte. An edit puts the byte in place of the one
// there, inserts it, erases 1 to 16 bytes, or doubles the 1 to 256 bytes from there on.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/JsonLines.h"
#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "fuzz/FuzzSupport.h"
#include "record/RecordKinds.h"
#include "record/Utf8.h"

namespace {

using namespace tavo;
using namespace tavo::cli;
using tavo::fuzz::require;

constexpr std::size_t kLongestMessage = 1024;

// The line that show --all --json writes for a record and a name.
std::string shownLine(const RecordKind& kind, const RecordImage& record, std::string_view name) {
    std::string line = "{\"file\":";
    appendJsonPath(line, name);
    line += ",\"fields\":";
    appendRecordJson(line, kind, record, true);
    line += '}';
    return line;
}

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// readLine, the quick reader and the document path on one line, each storing into a record
// that holds `start` before; what readLine gives back.
std::optional<std::string> bothAgree(const RecordKind& kind, std::string_view line, const RecordImage& start,
                                     RecordImage& image) {
    image = start;
    RecordImage quick = start, fromDocument = start;
    std::string why, whyDocument;
    std::optional<std::string> file = readLine(kind, line, image, why);
    const std::optional<std::string> quickFile = readPlainLine(kind, line, quick);
    const std::optional<std::string> documentFile = readLineDocument(kind, line, fromDocument, whyDocument);
    const std::string who = std::string(kind.name) + " line";
    require(file.has_value() == documentFile.has_value(),
            who + (file ? " taken, but its document is refused" : " refused, its document taken: " + why));

    const bool plainName = documentFile && isUtf8(*documentFile) &&
                           std::none_of(documentFile->begin(), documentFile->end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    const bool shownSo =
        plainName && folded(shownLine(kind, fromDocument, *documentFile)) == folded(std::string(line));
    require(quickFile.has_value() == shownSo,
            who + (quickFile ? " taken quickly, but show writes it otherwise"
                             : " as show writes it, refused quickly"));
    if (quickFile) {
        require(*quickFile == *documentFile, who + " names another file quickly than its document");
        require(quick == fromDocument, who + " stores other bytes quickly than its document");
    } else {
        require(quick == start, who + " refused quickly, but the record changed");
    }

    if (!file) {
        require(!why.empty() && tavo::fuzz::printableMessage(why, kLongestMessage), who + " message: " + why);
        return std::nullopt;
    }
    require(*file == *documentFile, who + " names another file than its document");
    require(image == fromDocument, who + " stores other bytes than its document");
    return file;
}

// The line edited as the input's edits say.
std::string edited(std::string line, std::string_view edits) {
    for (; edits.size() >= 4; edits.remove_prefix(4)) {
        const auto op = static_cast<std::uint8_t>(edits[0]), value = static_cast<std::uint8_t>(edits[3]);
        const std::size_t where =
            static_cast<std::uint8_t>(edits[1]) | std::size_t{static_cast<std::uint8_t>(edits[2])} << 8;
        if (op % 4 == 1) {
            line.insert(where % (line.size() + 1), 1, static_cast<char>(value));
            continue;
        }
        if (line.empty()) continue;
        const std::size_t at = where % line.size();
        switch (op % 4) {
        case 0: line[at] = static_cast<char>(value); break;
        case 2: line.erase(at, value % 16 + 1u); break;
        default: line.insert(at, line.substr(at, value + 1u)); break;
        }
    }
    return line;
}

// The next part of the input: a byte giving its length, then that many bytes (fewer at the end).
std::string_view nextPart(std::string_view& input) {
    if (input.empty()) return {};
    const std::string_view part = input.substr(1, static_cast<std::uint8_t>(input[0]));
    input.remove_prefix(1 + part.size());
    return part;
}

void writtenLine(std::string_view input) {
    if (input.empty()) return;
    const RecordKind& kind = tavo::fuzz::kindOf(static_cast<std::uint8_t>(input[0]));
    input.remove_prefix(1);
    const std::string_view name = nextPart(input), pattern = nextPart(input), edits = input;

    const RecordImage record = tavo::fuzz::recordOf(kind, pattern);
    std::string line = shownLine(kind, record, name);

    // The readers start from other bytes in each place, so that a byte left unstored shows.
    std::vector<std::uint8_t> other(record.bytes().begin(), record.bytes().end());
    for (std::uint8_t& b : other) b = static_cast<std::uint8_t>(~b);
    RecordImage start(*kind.layout), image(*kind.layout);
    start.replaceBytes(other);

    const std::optional<std::string> file = bothAgree(kind, line, start, image);
    require(file.has_value() == !name.empty(), std::string(kind.name) + " line as show writes it " +
                                                   (file ? "taken with an empty file name" : "refused"));
    if (file) {
        require(image == record, std::string(kind.name) + " line as show writes it stores other bytes");
        require(*file == name, std::string(kind.name) + " line as show writes it names another file");
    }
    bothAgree(kind, edited(std::move(line), edits), start, image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '\0') {
        writtenLine(text.substr(1));
        return 0;
    }
    for (const RecordKind& kind : recordKinds()) {
        RecordImage image(*kind.layout);
        bothAgree(kind, text, tavo::fuzz::recordOf(kind, text), image);
    }
    return 0;
}
