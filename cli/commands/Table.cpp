// table: the fields of every file as one CSV table, a header row and then a row per file.
#include "cli/Command.h"
#include "exchange/DocumentPaths.h"
#include "exchange/TableFormat.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

class Table : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "table", "Print the fields of every file as one CSV table: a header row, then a row per file.");
        addKind(*command, kind_);
        addFileList(*command, list_, command->add_option("FILE", files_, "the data files"));
        command->add_flag("--all", all_, "also give the opaque fields, as hexadecimal");
        command->add_flag("--bom", bom_,
                          "begin with a UTF-8 byte-order mark, which Excel for Windows needs to read the "
                          "table as UTF-8");
        return *command;
    }

    // A file that cannot be read is reported and the others still get their rows; past the
    // hundredth such file the rest are counted, as a list of names can be of any length. So
    // is a file that no table can name (a relative name that holds a \ where \ is no folder
    // separator: apply-table would read it as one).
    int run(Streams io) override {
        const RecordKind& kind = *findKind(kind_);
        std::vector<std::string> files;
        if (const int listed = list_.collect(files_, files, io); listed != kSuccess) return listed;
        if (bom_) io.out.buffer() += "\xEF\xBB\xBF";
        exchange::appendTableHeader(io.out.buffer(), kind, all_);
        Faults unread(io);
        RecordImage image(*kind.layout);
        for (const std::string& path : files) {
            const std::optional<std::string> named = exchange::tableNameOf(path);
            if (!named) {
                unread.add("Cannot list " + inQuotes(path) +
                               " in a table: a table takes \\ in a relative name for a folder separator, so that "
                               "a table written on Windows reads the same here; name this file by its absolute path.",
                           kBadInput);
                continue;
            }
            if (FileResult read = RecordFile::readRecord(path, image, io.files); !read) {
                unread.add(read.message, kFileFailed);
                continue;
            }
            exchange::appendTableRow(io.out.buffer(), *named, kind, image, all_);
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
    bool bom_ = false;
};

}  // namespace

std::unique_ptr<Command> tableCommand() { return std::make_unique<Table>(); }

}  // namespace tavo::cli
