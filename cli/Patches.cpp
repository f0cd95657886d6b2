/*
 * Reads a patch, lays it over a batch of record files and writes them, or writes the patch that
 * leads from one record to another. Applying runs in stages: the patch is read and checked in
 * full, then the files are read, then each change is compared with what a file holds and set in
 * that file's `next` image. Writing comes last, so a bad patch, an unreadable file or an unforced
 * conflict in one file leaves the whole batch as it was.
 */
#include "cli/Patches.h"

#include <algorithm>
#include <optional>

#include "cli/Batch.h"
#include "cli/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

// A patch of every field of the largest record takes a few kilobytes.
constexpr JsonBounds kPatchBounds{std::size_t{1} << 20, 3};

// One field that a patch changes: its bytes before and after, and both as show prints them.
struct Change {
    const ValueField* field = nullptr;
    // Raw field bytes, so that a file's field can be compared and written without going through
    // JSON again.
    std::vector<std::uint8_t> from, to;
    std::string fromShown, toShown;
};

// The keys of an object are exactly these.
bool hasKeys(const Json& object, std::initializer_list<std::string_view> keys, const std::string& where,
             std::string& why) {
    // Foreign keys are looked for before missing ones. Once both loops pass, the at() calls of
    // readPatch on these keys cannot fail.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::ranges::find(keys, it.key()) == keys.end()) {
            std::string key;
            // Just the first 60 bytes of the key are quoted, which keeps the message short however
            // long the key is.
            appendJsonString(key, it.key().substr(0, 60));
            why = where + " has no place for the key " + key + ".";
            return false;
        }
    }
    for (const std::string_view key : keys) {
        if (!object.contains(key)) {
            why = where + " lacks \"" + std::string(key) + "\".";
            return false;
        }
    }
    return true;
}

std::optional<std::vector<Change>> readPatch(const RecordKind& kind, const JsonDocument& parsed,
                                             std::string& why) {
    const Json& document = parsed.value;
    if (!document.is_object()) {
        why = "a patch is a JSON object with \"kind\" and \"changes\".";
        return std::nullopt;
    }
    if (!hasKeys(document, {"kind", "changes"}, "the patch", why)) return std::nullopt;
    const Json& kindName = document.at("kind");
    // The string test must come first, since get_ref throws on a value of another type; a "kind"
    // that is no string thus ends in the same message as an unknown name.
    const RecordKind* patchKind =
        kindName.is_string() ? findKind(kindName.get_ref<const std::string&>()) : nullptr;
    if (!patchKind) {
        why = "\"kind\" must be \"mons\", \"proj\" or \"prgr\".";
        return std::nullopt;
    }
    if (patchKind != &kind) {
        why = "it is a patch of " + std::string(patchKind->title) + " records, not of " +
              std::string(kind.title) + " records.";
        return std::nullopt;
    }
    const Json& changes = document.at("changes");
    if (!changes.is_object()) {
        why = "\"changes\" must be an object of the fields that the patch changes.";
        return std::nullopt;
    }
    std::vector<Change> out;
    RecordImage scratch(*kind.layout);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        Change change;
        change.field = findField(kind, it.key());
        if (!change.field) {
            why = "a " + std::string(kind.title) + " record has no field " +
                  inQuotes(it.key().substr(0, 60)) + ".";
            return std::nullopt;
        }
        const std::string& name = change.field->name;
        if (!it->is_object()) {
            why = name + " must be an object with \"from\" and \"to\".";
            return std::nullopt;
        }
        if (!hasKeys(*it, {"from", "to"}, name, why)) return std::nullopt;
        // Both sides go through the same steps by way of pointers into `change`, which is why it
        // is moved into the list only after this loop.
        for (const auto& [key, bytes, shown] : {std::tuple{"from", &change.from, &change.fromShown},
                                                std::tuple{"to", &change.to, &change.toShown}}) {
            const Json::json_pointer at = Json::json_pointer("/changes") / it.key() / key;
            if (!fieldFromJson(change.field->ref, parsed, at, it->at(key), scratch, why)) {
                // The message of fieldFromJson begins with the field's name, so this gives, for
                // example, "from of Health must be a whole number from 0 to 255, not ...".
                why = std::string(key) + " of " + why;
                return std::nullopt;
            }
            const auto value = scratch.fieldBytes(change.field->ref);
            bytes->assign(value.begin(), value.end());
            *shown = shownValue(scratch, *change.field);
        }
        out.push_back(std::move(change));
    }
    return out;
}

}  // namespace

int appendPatch(const RecordKind& kind, const RecordImage& from, const RecordImage& to, Output& out) {
    // One change a line, so that patches kept in version control differ line by line.
    std::string& text = out.buffer();
    text += "{\n  \"kind\": ";
    appendJsonString(text, kind.name);
    text += ",\n  \"changes\": {";
    int changes = 0;
    for (const ValueField& field : kind.fields) {
        // Fields are compared as bytes, and equal ones stay out of the patch; two equal records
        // give an empty "changes" object and the result 0.
        if (std::ranges::equal(from.fieldBytes(field.ref), to.fieldBytes(field.ref))) continue;
        // The comma goes before each change but the first, as it is not known here whether another
        // will follow.
        text += changes++ == 0 ? "\n    " : ",\n    ";
        appendJsonString(text, field.name);
        text += ": {\"from\": ";
        appendFieldJson(text, from, field);
        text += ", \"to\": ";
        appendFieldJson(text, to, field);
        text += '}';
    }
    text += changes == 0 ? "}\n}\n" : "\n  }\n}\n";
    return changes;
}

int patch(const RecordKind& kind, const std::string& patchPath, const std::vector<std::string>& files,
          bool force, bool dryRun, Streams io) {
    const std::string patchName = documentName(patchPath);
    std::string text;
    // A patch over the size limit counts as bad input, while any other failed read counts as a
    // file failure.
    if (const DocumentRead read = readDocument(patchPath, kPatchBounds.maxBytes, text); !read) {
        report(io, read.message);
        return read.outcome == DocumentRead::TooLarge ? kBadInput : kFileFailed;
    }
    std::string why;
    std::optional<std::vector<Change>> changes;
    // Either step may fail and leave `changes` empty, with its reason in `why`. The parsed
    // document ends with this statement; the list keeps its own copies of the bytes and texts.
    if (JsonDocument document; parseJson(text, kPatchBounds, document, why))
        changes = readPatch(kind, document, why);
    if (!changes) {
        report(io, "Cannot apply the patch " + patchName + ": " + why);
        report(io, "Nothing was written.");
        return kBadInput;
    }

    std::vector<BatchFile> batch;
    if (!readBatch(kind, files, batch, io)) {
        report(io, "Nothing was written.");
        return kFileFailed;
    }

    bool conflicts = false;
    // Values are compared in `read` and set in `next`, so the image that was read stays as the
    // base for the comparison. With a patch from 100 to 120, a file that holds 120 is skipped, one
    // that holds 100 gets 120, and one that holds 90 is a conflict.
    for (BatchFile& f : batch) {
        for (const Change& change : *changes) {
            const FieldRef& ref = change.field->ref;
            const auto now = f.read.fieldBytes(ref);
            // Tested before `from`, so laying the same patch over a file twice is no conflict.
            if (std::ranges::equal(now, change.to)) continue;
            if (!std::ranges::equal(now, change.from)) {
                report(io, inQuotes(f.path) + ": " + change.field->name + " is " +
                               shownValue(f.read, *change.field) + "; the patch changes it from " +
                               change.fromShown + " to " + change.toShown + ".");
                conflicts = true;
                // The loops go on after a conflict, so that one run reports them all, in all
                // files.
                if (!force) continue;
            }
            f.next.writeFieldBytes(ref, change.to);
        }
    }
    // Without `force`, the fields in conflict were not set in `next`, so the list shows just the
    // changes that fit. The result still tells of the conflicts, unless `force` settles them.
    if (dryRun) {
        listBatchChanges(kind, batch, io.out);
        return finish(io, conflicts && !force ? kConflicts : kSuccess);
    }
    if (conflicts && !force) {
        report(io, "Nothing was written; --force writes the patch's values over the conflicts.");
        return finish(io, kConflicts);
    }
    return finish(io, writeBatch(batch, io));
}

}  // namespace tavo::cli
