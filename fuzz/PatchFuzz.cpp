// Patch documents, fed any text: a patch is taken only for the kind it names, and each of
// its changes names a field of that kind, in the document's order, with from and to exactly
// the field's width, holding the document's values as the record's document writes them
// and shown as show prints those bytes. A patch written between any two records reads
// back as exactly the fields whose bytes differ, with their bytes, and only for its kind.
//
// Input: a document; or a NUL byte (which no document starts with), a byte choosing the
// kind, and two halves: the bytes of the first record (repeated to its size) and what
// turns it into the second (the first's bytes xor these, repeated; a zero keeps a byte).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/FieldValues.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/PatchDocument.h"
#include "fuzz/FuzzSupport.h"
#include "record/CharMap.h"
#include "record/RecordKinds.h"

namespace {

using namespace tavo;
using namespace tavo::cli;
using tavo::exchange::shownValue;
using tavo::fuzz::require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLongestMessage = 1024;

void refusedWithMessage(const std::string& why, const std::string& who) {
    require(!why.empty() && tavo::fuzz::printableMessage(why, kLongestMessage), who + " message: " + why);
}

Bytes bytesOf(const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = image.fieldBytes(field.ref);
    return {bytes.begin(), bytes.end()};
}

// A field's bytes hold a document's value: a byte as a number, a text as a string through
// the character map, an opaque field as hexadecimal digits in either case.
bool holdsValue(const ValueField& field, const Json& value, const Bytes& bytes) {
    if (field.kind() == ValueKind::Opaque) {
        if (!value.is_string()) return false;
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (const std::uint8_t b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
        std::string digits = value.get<std::string>();
        for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return digits == hex;
    }
    if (field.ref.kind() == FieldKind::Byte)
        return value.is_number_unsigned() && bytes.size() == 1 && value.get<std::uint64_t>() == bytes[0];
    return value.is_string() && value.get<std::string>() == toUtf8(std::string(bytes.begin(), bytes.end()));
}

// The value show prints for these bytes of the field.
std::string shownFor(const RecordKind& kind, const ValueField& field, const Bytes& bytes) {
    RecordImage image(*kind.layout);
    require(image.writeFieldBytes(field.ref, bytes), field.name + ": a change of another width");
    return shownValue(image, field);
}

// An accepted patch of the kind holds exactly the document's changes.
void holdsTheDocument(const RecordKind& kind, const Json& document, const std::vector<Change>& changes) {
    require(document.is_object() && document.contains("kind") && document.at("kind").is_string() &&
                document.at("kind").get_ref<const std::string&>() == kind.name,
            std::string(kind.name) + " patch taken from a document that names another kind");
    const Json& listed = document.at("changes");
    require(listed.is_object() && listed.size() == changes.size(), "a patch of another number of changes");
    auto it = listed.begin();
    for (const Change& change : changes) {
        const auto field =
            std::ranges::find_if(kind.fields, [&](const ValueField& f) { return &f == change.field; });
        require(field != kind.fields.end(), "a change of a field that the kind has not");
        const std::string& name = field->name;
        require(it.key() == name, "a change of " + name + " where the document names " + it.key());
        const std::size_t width = field->ref.width();
        require(change.from.size() == width && change.to.size() == width, name + ": not the field's width");
        require(holdsValue(*field, it->at("from"), change.from), name + ": from is not the document's");
        require(holdsValue(*field, it->at("to"), change.to), name + ": to is not the document's");
        require(change.fromShown == shownFor(kind, *field, change.from), name + ": from shown otherwise");
        require(change.toShown == shownFor(kind, *field, change.to), name + ": to shown otherwise");
        ++it;
    }
}

void documentPatches(std::string_view text) {
    JsonDocument document;
    std::string why;
    if (!parseJson(text, kPatchBounds, document, why)) return refusedWithMessage(why, "parse");
    for (const RecordKind& kind : recordKinds()) {
        std::string refusal;
        const std::optional<std::vector<Change>> changes = readPatch(kind, document, refusal);
        if (changes)
            holdsTheDocument(kind, document.value, *changes);
        else
            refusedWithMessage(refusal, std::string(kind.name) + " patch");
    }
}

void recordsPatch(std::string_view input) {
    if (input.empty()) return;
    const RecordKind& kind = tavo::fuzz::kindOf(static_cast<std::uint8_t>(input[0]));
    const std::string_view rest = input.substr(1), turn = rest.substr(rest.size() / 2);
    const RecordImage from = tavo::fuzz::recordOf(kind, rest.substr(0, rest.size() / 2));
    Bytes bytes(from.bytes().begin(), from.bytes().end());
    for (std::size_t i = 0; i < bytes.size() && !turn.empty(); ++i)
        bytes[i] ^= static_cast<std::uint8_t>(turn[i % turn.size()]);
    RecordImage to(*kind.layout);
    to.replaceBytes(bytes);

    std::vector<const ValueField*> differing;
    for (const ValueField& field : kind.fields)
        if (bytesOf(from, field) != bytesOf(to, field)) differing.push_back(&field);

    Output out(-1);
    const int counted = appendPatch(kind, from, to, out);
    require(counted == static_cast<int>(differing.size()), "the patch counts another number of changes");
    JsonDocument document;
    std::string why;
    require(parseJson(out.buffer(), kPatchBounds, document, why), "a written patch does not parse: " + why);
    for (const RecordKind& other : recordKinds()) {
        std::string refusal;
        const std::optional<std::vector<Change>> changes = readPatch(other, document, refusal);
        if (&other != &kind) {
            require(!changes, std::string(kind.name) + " patch taken for " + std::string(other.name));
            refusedWithMessage(refusal, std::string(other.name) + " patch");
            continue;
        }
        require(changes.has_value(), "a written patch is refused: " + refusal);
        holdsTheDocument(kind, document.value, *changes);
        require(changes->size() == differing.size(), "a written patch reads as another number of changes");
        for (std::size_t i = 0; i < differing.size(); ++i) {
            const Change& change = (*changes)[i];
            const ValueField& field = *differing[i];
            require(change.field == &field, "a written patch reads as a change of another field than " +
                                                field.name);
            require(change.from == bytesOf(from, field) && change.to == bytesOf(to, field),
                    field.name + ": a written patch reads as other bytes");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '\0')
        recordsPatch(text.substr(1));
    else
        documentPatches(text);
    return 0;
}
