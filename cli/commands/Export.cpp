// export: every field of one file's record as one JSON object.
#include "cli/Command.h"
#include "cli/Platform.h"
#include "cli/RecordJson.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

class Export : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand("export", "Print every field of the record as one JSON object.");
        addKind(*command, kind_);
        command->add_option("FILE", file_, "the data file")->required();
        return *command;
    }

    int run(Streams io) override {
        // Where the shell leaves patterns to the program (Windows), export still takes one file.
        if (isFilePattern(file_)) {
            report(io, "export takes one file, and " + inQuotes(file_) +
                           " is a pattern of names: name one file, or use show --json for many.");
            return kBadInput;
        }
        RecordImage image(*findKind(kind_)->layout);
        if (FileResult read = RecordFile::readRecord(file_, image, io.files); !read) {
            report(io, read.message);
            return kFileFailed;
        }
        io.out << dumpJson(recordToJson(image, true), 2) << '\n';
        return finish(io, kSuccess);
    }

private:
    std::string kind_, file_;
};

}  // namespace

std::unique_ptr<Command> exportCommand() { return std::make_unique<Export>(); }

}  // namespace tavo::cli
