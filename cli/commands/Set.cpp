// set: values stored into fields of every file, NAME=VALUE... -- FILE...
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "exchange/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/FolderJournal.h"
#include "exchange/Expression.h"

namespace tavo::cli {

using exchange::Assignment;

namespace {

using exchange::Expression;

// NAME=EXPR for a byte field: the value is not a plain number but names a field or a
// function, so it is taken as an expression over the fields of each file.
struct Computed {
    const ValueField* field;
    Expression expression;
};

std::optional<Computed> computed(const RecordKind& kind, std::string_view argument, std::string& why) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const ValueField* f = findField(kind, argument.substr(0, equals));
    const std::string_view value = argument.substr(equals + 1);
    if (!f || f->ref.valueKind() != ValueKind::Byte || parseByte(value) ||
        value.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ(") == std::string_view::npos)
        return std::nullopt;
    std::optional<Expression> e = Expression::parse(kind, value, why);
    if (!e) {
        // A value without an operator ("3x") is a mistyped number, told as set always told it.
        if (value.find_first_of("()+-*/^<>=!?:,&|") == std::string_view::npos)
            why.clear();
        else
            why = f->name + ": " + why;
        return std::nullopt;
    }
    return Computed{f, std::move(*e)};
}

class Set : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* set = program.add_subcommand(
            "set", "Store values into fields of every file: tavo-record set KIND NAME=VALUE... -- FILE...");
        addKind(*set, kind_);
        set->add_option("NAME=VALUE", assignments_,
                        "a text for a text field (filled with spaces to its width; a longer one is refused), a number "
                        "0 to 255 or an expression over the file's number fields (Health=round(Health*1.1)) for a "
                        "byte field, exactly the width as hexadecimal for an opaque field")
            ->required();
        set->add_option("FILE", filesInHelp_, "the data files to change, after --");
        addFileList(*set, list_);
        set->add_flag("--dry-run", dryRun_,
                      "print each field that would change as `Name: old -> new`; write nothing");
        set->add_option("--where", where_,
                        "write only the files for which this expression over their number fields is not 0, "
                        "e.g. 'Cost > 100 and Walk < 5'")
            ->type_name("EXPR");
        addReach(*set, reach_);
        return *set;
    }

    // The files come after "--". The parser would merge them with the assignments, so they
    // are taken off before it sees the words.
    void takeWords(std::vector<char*>& words) override {
        const auto mark = std::find_if(words.begin() + 2, words.end(),
                                       [](const char* word) { return std::string_view(word) == "--"; });
        if (mark == words.end()) return;
        separated_ = true;
        files_.assign(mark + 1, words.end());
        words.erase(mark, words.end());
    }

    // Nothing is written unless every assignment is sound and every file could be read;
    // with --dry-run, the changes are listed instead.
    int run(Streams io) override {
        if ((!separated_ && !list_.given()) || !filesInHelp_.empty()) {
            report(io, "set takes its files after -- (and --files-from before it): "
                       "tavo-record set KIND NAME=VALUE... -- FILE...");
            return kBadInput;
        }
        if (files_.empty() && !list_.given()) {
            report(io, "set needs at least one file after --, or --files-from.");
            return kBadInput;
        }
        const RecordKind& kind = *findKind(kind_);
        std::vector<Assignment> stores;
        std::vector<Computed> computations;
        for (const std::string& argument : assignments_) {
            std::string why;
            if (std::optional<Computed> c = computed(kind, argument, why)) {
                computations.push_back(std::move(*c));
            } else if (!why.empty()) {
                report(io, why);
            } else if (std::optional<Assignment> store = Assignment::parse(kind, argument, why)) {
                stores.push_back(std::move(*store));
            } else {
                report(io, why);
            }
        }
        std::optional<Expression> where;
        if (!where_.empty()) {
            std::string why;
            where = Expression::parse(kind, where_, why);
            if (!where) report(io, "--where: " + why);
        }
        if (stores.size() + computations.size() != assignments_.size() || (!where_.empty() && !where))
            return nothingWritten(io, kBadInput);

        std::vector<std::string> files;
        std::size_t typed = 0;
        if (const int listed = list_.collect(files_, files, io, &typed); listed != kSuccess)
            return nothingWritten(io, listed);
        // A batch that did not finish here is undone before anything is read.
        FolderJournal journal;
        if (!dryRun_) {
            if (const int recovered = journal.begin(reach_, io); recovered != kSuccess) return recovered;
        }
        Batch batch;
        Faults faults(io);
        if (readBatch(kind, files, typed, reach_, io.files, batch, faults) != kSuccess) return faults.nothingWritten();
        // The expressions read each record as its file holds it; a file that --where leaves
        // out keeps its bytes and is not written.
        for (BatchFile& f : batch) {
            if (where && where->evaluate(f.read) == 0) continue;
            for (const Assignment& store : stores) store.applyTo(f.next);
            for (const Computed& c : computations) {
                const double value = c.expression.evaluate(f.read);
                std::uint8_t byte = 0;
                const exchange::ByteFit fit = exchange::fitByte(value, false, byte);
                if (fit == exchange::ByteFit::Stored)
                    f.next.writeByte(c.field->ref, byte);
                else
                    faults.add(exchange::refusedValueMessage(inQuotes(f.path) + ", " + c.field->name + ":", value, fit),
                               kBadInput);
            }
        }
        if (faults.status() != kSuccess) return faults.nothingWritten();
        if (dryRun_) {
            listBatchChanges(kind, batch, io.out);
            return finish(io, kSuccess);
        }
        return finish(io, journal.write(batch, io));
    }

private:
    std::string kind_;
    std::vector<std::string> assignments_;
    std::string where_;
    std::vector<std::string> filesInHelp_;  // listed in the help; the files come from behind "--"
    std::vector<std::string> files_;
    FileList list_;
    bool separated_ = false;
    Reach reach_;
    bool dryRun_ = false;
};

}  // namespace

std::unique_ptr<Command> setCommand() { return std::make_unique<Set>(); }

}  // namespace tavo::cli
