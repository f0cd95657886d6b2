#include "cli/Lines.h"

#include <optional>
#include <utility>
#include <vector>

#include "cli/Batch.h"
#include "cli/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

// Far more than the lines of many thousands of files, and still a size that fits in memory.
constexpr std::size_t kMaxStreamBytes = std::size_t{256} << 20;
// A line holds a path and one record's document, escapes included: a few kilobytes.
constexpr JsonBounds kLineBounds{std::size_t{64} << 10, 3};

// Reads a line written exactly as show --all --json writes it straight into the record
// while the parser goes through it, with no document built: `{"file": PATH, "fields":
// {...}}` with every field of the kind in file order, each group's members in an object of
// their own, every value one that its field takes. Such a line holds no repeated key, no
// deeper nesting and no number other than a byte, so it passes every check of the document
// path; any other event stops the parser, and the line is then read through that path,
// which refuses it with its message or accepts it as written in another way.
class ExactLine : public nlohmann::json_sax<Json> {
public:
    ExactLine(const RecordKind& kind, RecordImage& image) : fields_(kind.fields), image_(image) {}

    bool complete() const { return step_ == Step::Done; }
    std::string& file() { return file_; }

    bool start_object(std::size_t) override {
        switch (step_) {
        case Step::Line: return next(Step::FileKey);
        case Step::FieldsObject: return next(Step::FieldKey);
        case Step::GroupObject:
            group_ = fields_[index_].ref.group;
            return next(Step::FieldKey);
        default: return false;
        }
    }
    bool key(string_t& name) override {
        switch (step_) {
        case Step::FileKey: return name == "file" && next(Step::FileValue);
        case Step::FieldsKey: return name == "fields" && next(Step::FieldsObject);
        case Step::FieldKey: {
            if (index_ == fields_.size()) return false;
            const FieldRef& ref = fields_[index_].ref;
            if (ref.group == group_) return name == ref.field->name && next(Step::Value);
            // The next field opens a group; the open one, if any, must be closed first.
            return !group_ && name == ref.group->name && next(Step::GroupObject);
        }
        default: return false;
        }
    }
    bool end_object() override {
        if (step_ == Step::LineEnd) return next(Step::Done);
        if (step_ != Step::FieldKey) return false;
        const bool atEnd = index_ == fields_.size();
        if (!group_) return atEnd && next(Step::LineEnd);
        if (!atEnd && fields_[index_].ref.group == group_) return false;  // a member is missing
        group_ = nullptr;
        return true;
    }
    bool string(string_t& value) override {
        if (step_ == Step::FileValue) {
            file_ = std::move(value);
            return !file_.empty() && next(Step::FieldsKey);
        }
        return step_ == Step::Value && storeFieldString(fields_[index_].ref, value, image_) && stored();
    }
    bool number_unsigned(number_unsigned_t value) override {
        return step_ == Step::Value && storeFieldNumber(fields_[index_].ref, value, image_) && stored();
    }

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // What comes next: the line's object, its keys and values, a field's key or the end of
    // its object, a group's object, a field's value, the end of the line's object.
    enum class Step {
        Line, FileKey, FileValue, FieldsKey, FieldsObject, FieldKey, GroupObject, Value, LineEnd, Done
    };

    bool next(Step step) {
        step_ = step;
        return true;
    }
    bool stored() {
        ++index_;
        return next(Step::FieldKey);
    }

    const std::vector<ValueField>& fields_;
    RecordImage& image_;
    Step step_ = Step::Line;
    std::size_t index_ = 0;              // the field whose key comes next
    const FieldSpec* group_ = nullptr;  // the group whose object is open
    std::string file_;
};

// The path and record of one line, or nothing with the reason in `why`.
std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why) {
    if (line.size() <= kLineBounds.maxBytes) {
        ExactLine exact(kind, image);
        if (Json::sax_parse(line.data(), line.data() + line.size(), &exact) && exact.complete())
            return std::move(exact.file());
    }
    JsonDocument parsed;
    if (!parseJson(line, kLineBounds, parsed, why)) return std::nullopt;
    const Json& document = parsed.value;
    if (!document.is_object() || document.size() != 2 || !document.contains("file") ||
        !document.contains("fields")) {
        why = "a line is an object of exactly \"file\" and \"fields\", as show --all --json writes it.";
        return std::nullopt;
    }
    const Json& file = document.at("file");
    if (!file.is_string() || file.get_ref<const std::string&>().empty()) {
        why = "\"file\" must be the path of a data file.";
        return std::nullopt;
    }
    if (!recordFromJson(kind, parsed, image, why, Json::json_pointer("/fields"))) return std::nullopt;
    return file.get<std::string>();
}

}  // namespace

int importLines(const RecordKind& kind, const std::string& streamPath, Streams io) {
    const std::string streamName = documentName(streamPath);
    std::string text;
    if (const DocumentRead read = readDocument(streamPath, kMaxStreamBytes, text); !read) {
        report(io, read.message);
        return read.outcome == DocumentRead::TooLarge ? kBadInput : kFileFailed;
    }

    // The read pass: every line checked and every file read, before anything is written.
    std::vector<BatchFile> batch;
    SameFiles sameFiles;
    int status = kSuccess;
    const auto bad = [&](std::size_t number, const std::string& reason, int failure) {
        report(io, streamName + ", line " + std::to_string(number) + ": " + reason);
        status = std::max(status, failure);
    };
    RecordImage image(*kind.layout);
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

        std::string why;
        std::optional<std::string> path = readLine(kind, line, image, why);
        if (!path) {
            bad(number, why, kBadInput);
            continue;
        }
        BatchFile& f = batch.emplace_back(std::move(*path), *kind.layout);
        if (FileResult read = RecordFile::readRecord(f.path, f.read, fileOps()); !read) {
            bad(number, read.message, kFileFailed);
            batch.pop_back();
            continue;
        }
        if (const std::size_t first = sameFiles.seenBefore(f.path, number)) {
            bad(number, inQuotes(f.path) + ": line " + std::to_string(first) + " already names this file.",
                kBadInput);
            batch.pop_back();
            continue;
        }
        f.next = image;
    }
    if (status != kSuccess) {
        report(io, "Nothing was written.");
        return status;
    }
    return finish(io, writeBatch(batch, io));
}

}  // namespace tavo::cli
