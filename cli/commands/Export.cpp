// export: every field of one file's record as one JSON object.
#include "cli/Command.h"
#include "cli/RecordJson.h"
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
        RecordImage image(*findKind(kind_)->layout);
        if (FileResult read = RecordFile::readRecord(file_, image); !read) {
            report(io, read.message);
            return kFileFailed;
        }
        io.out << recordToJson(image, true).dump(2) << '\n';
        return finish(io, kSuccess);
    }

private:
    std::string kind_, file_;
};

}  // namespace

std::unique_ptr<Command> exportCommand() { return std::make_unique<Export>(); }

}  // namespace tavo::cli
