// show: the fields of each file, one `Name = value` a line, or one JSON document a file.
#include <algorithm>

#include "cli/Command.h"
#include "exchange/FieldValues.h"
#include "cli/JsonText.h"
#include "record/RecordFile.h"

namespace tavo::cli {

using exchange::putShownValue;
using exchange::shownValueRoom;

namespace {

class Show : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* show = program.add_subcommand("show", "Print the fields of each file, one `Name = value` a line.");
        addKind(*show, kind_);
        addFileList(*show, list_, show->add_option("FILE", files_, "the data files"));
        show->add_flag("--all", all_, "also print the opaque fields, as hexadecimal");
        show->add_flag("--json", json_, "print one JSON document a file (JSON Lines for several)");
        return *show;
    }

    // A file that cannot be read is reported and the others are still shown; past the
    // hundredth such file the rest are counted, as a list of names can be of any length.
    int run(Streams io) override {
        const RecordKind& kind = *findKind(kind_);
        std::vector<std::string> files;
        if (const int listed = list_.collect(files_, files, io); listed != kSuccess) return listed;
        std::size_t room = 0;  // the most that the lines of one record take
        for (const ValueField& field : kind.fields)
            if (field.kind() != ValueKind::Opaque || all_) room += field.name.size() + 3 + shownValueRoom(field) + 1;
        Faults unread(io);
        RecordImage image(*kind.layout);
        bool first = true;
        for (const std::string& path : files) {
            if (FileResult read = RecordFile::readRecord(path, image, io.files); !read) {
                unread.add(read.message, kFileFailed);
                continue;
            }
            if (json_) {
                std::string& line = io.out.buffer();
                line += "{\"file\":";
                appendJsonPath(line, path);
                line += ",\"fields\":";
                appendRecordJson(line, kind, image, all_);
                line += "}\n";
            } else {
                if (files.size() > 1) fileHeader(io.out, path, first);
                // Room for every line at once, then each written in place.
                std::string& text = io.out.buffer();
                const std::size_t start = text.size();
                text.resize(start + room);
                char* at = text.data() + start;
                for (const ValueField& field : kind.fields) {
                    if (field.kind() == ValueKind::Opaque && !all_) continue;
                    at = std::copy(field.name.begin(), field.name.end(), at);
                    at = std::copy_n(" = ", 3, at);
                    at = putShownValue(at, image, field);
                    *at++ = '\n';
                }
                text.resize(static_cast<std::size_t>(at - text.data()));
            }
            first = false;
            io.out.maybeFlush();
        }
        unread.sayHowManyMore();
        return finish(io, unread.status());
    }

private:
    std::string kind_;
    std::vector<std::string> files_;
    FileList list_;
    bool all_ = false;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> showCommand() { return std::make_unique<Show>(); }

}  // namespace tavo::cli
