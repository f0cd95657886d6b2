#include "cli/Lines.h"

#include <optional>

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

// The path and record of one line, or nothing with the reason in `why`.
std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why) {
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
