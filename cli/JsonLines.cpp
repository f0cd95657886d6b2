#include "cli/JsonLines.h"

#include <utility>

#include "cli/JsonText.h"
#include "cli/RecordJson.h"

namespace tavo::cli {
namespace {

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

}  // namespace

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
    std::optional<std::string> file = pathFromJson(document.at("file"));
    if (!file) {
        why = "\"file\" must be the path of a data file, as a string or as {\"bytes\": BASE64} for a name "
              "that is not UTF-8.";
        return std::nullopt;
    }
    if (!recordFromJson(kind, parsed, image, why, Json::json_pointer("/fields"))) return std::nullopt;
    return file;
}

}  // namespace tavo::cli
