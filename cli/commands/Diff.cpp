// diff: the fields whose bytes differ between two files, or the patch that turns one into the other.
#include "cli/Command.h"
#include "cli/PatchDocument.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

// Reads two files as records of one kind and prints the fields whose bytes differ, as plain lines
// or as a patch, then turns the number of differences into the exit status.
class Diff : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* diff = program.add_subcommand("diff", "Print the fields whose bytes differ, `Name: a -> b`.");
        addKind(*diff, kind_);
        diff->add_option("A", a_, "the first data file")->required();
        diff->add_option("B", b_, "the second data file")->required();
        diff->add_flag("--patch", asPatch_, "print the differences as a patch document for the patch command");
        return *diff;
    }

    int run(Streams io) override {
        const RecordKind& kind = *findKind(kind_);
        RecordImage left(*kind.layout);
        RecordImage right(*kind.layout);
        bool bothRead = true;
        // Both files are read even when the first fails, so that one run reports what is wrong
        // with each; the comparison needs both images and is skipped unless both were read.
        for (const auto& [path, image] : {std::pair{&a_, &left}, std::pair{&b_, &right}}) {
            if (FileResult read = RecordFile::readRecord(*path, *image, io.files); !read) {
                report(io, read.message);
                bothRead = false;
            }
        }
        if (!bothRead) return finish(io, kFileFailed);
        const int changes =
            asPatch_ ? appendPatch(kind, left, right, io.out) : listChanges(kind, left, right, io.out);
        // Equal records give kSuccess and one or more differences kDifferent, in either output
        // form, so a script can branch without parsing the output.
        return finish(io, changes == 0 ? kSuccess : kDifferent);
    }

private:
    std::string kind_, a_, b_;
    bool asPatch_ = false;
};

}  // namespace

std::unique_ptr<Command> diffCommand() { return std::make_unique<Diff>(); }

}  // namespace tavo::cli
