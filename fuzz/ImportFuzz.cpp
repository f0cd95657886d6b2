// The JSON import, fed any document: it never crashes, refuses with a short printable
// message, and when it accepts, the record holds exactly the document's values. Any bytes
// taken as a record and exported, by either of the two writers, import back to the same bytes.
//
// Input: a document; or a NUL byte (which no document starts with), a byte choosing the
// kind, and the bytes of the record (repeated to its size).
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "record/RecordKinds.h"
#include "fuzz/FuzzSupport.h"
#include "record/CharMap.h"

namespace {

using namespace tavo;
using namespace tavo::cli;
using tavo::fuzz::require;

constexpr std::size_t kLongestMessage = 1024;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The record holds what the accepted document says, field by field.
void holdsTheDocument(const RecordKind& kind, const JsonDocument& document, const RecordImage& image) {
    for (const ValueField& field : kind.fields) {
        std::string pointer = "/" + field.name;
        if (const std::size_t dot = pointer.find('.'); dot != std::string::npos) pointer[dot] = '/';
        const Json& value = document.value.at(Json::json_pointer(pointer));
        const auto bytes = image.fieldBytes(field.ref);
        if (field.kind() == ValueKind::Opaque) {
            require(value.is_string(), field.name + ": opaque field accepted from a non-string");
            std::string hex;
            static constexpr char kDigits[] = "0123456789abcdef";
            for (const std::uint8_t b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
            require(lower(value.get<std::string>()) == hex, field.name + ": stored bytes differ from the digits");
        } else if (field.ref.kind() == FieldKind::Byte) {
            require(value.is_number_unsigned() && value.get<std::uint64_t>() == bytes[0],
                    field.name + ": stored byte differs from the number");
        } else {
            require(value.is_string() && value.get<std::string>() == toUtf8(image.readText(field.ref)),
                    field.name + ": stored text differs from the string");
        }
    }
}

// Imports `text` as a record of `kind` into `image`; false with the reason in `why`.
bool importText(const RecordKind& kind, std::string_view text, RecordImage& image, std::string& why) {
    JsonDocument document;
    return parseJson(text, {kMaxDocumentBytes, kRecordDepth}, document, why) &&
           recordFromJson(kind, document, image, why);
}

void documentImports(std::string_view text) {
    JsonDocument document;
    std::string why;
    if (!parseJson(text, {kMaxDocumentBytes, kRecordDepth}, document, why)) {
        require(!why.empty() && tavo::fuzz::printableMessage(why, kLongestMessage), "parse message: " + why);
        return;
    }
    for (const std::string_view name : {"mons", "proj", "prgr"}) {
        const RecordKind& kind = *findKind(name);
        RecordImage image(*kind.layout);
        std::string refusal;
        if (!recordFromJson(kind, document, image, refusal)) {
            require(!refusal.empty() && tavo::fuzz::printableMessage(refusal, kLongestMessage),
                    "import message: " + refusal);
            continue;
        }
        holdsTheDocument(kind, document, image);
        RecordImage again(*kind.layout);
        require(importText(kind, recordToJson(image, true).dump(2), again, refusal) && again == image,
                "an accepted record does not survive its export: " + refusal);
    }
}

void recordSurvivesExport(std::string_view input) {
    if (input.size() < 2) return;
    static constexpr std::string_view kKinds[] = {"mons", "proj", "prgr"};
    const std::string_view name = kKinds[static_cast<std::uint8_t>(input[0]) % 3];
    const std::string_view bytes = input.substr(1);
    const RecordKind& kind = *findKind(name);
    RecordImage image(*kind.layout);
    std::vector<std::uint8_t> block(image.size());
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(bytes[i % bytes.size()]);
    image.replaceBytes(block);

    std::string compact;
    appendRecordJson(compact, kind, image, true);
    for (const std::string& text : {recordToJson(image, true).dump(2), compact}) {
        RecordImage back(*kind.layout);
        std::string why;
        require(importText(kind, text, back, why), std::string(name) + " export refused: " + why);
        require(back == image, std::string(name) + " export imports to other bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '\0')
        recordSurvivesExport(text.substr(1));
    else
        documentImports(text);
    return 0;
}
