// layers: every file and field that some mod changes over a base, with what each layer holds,
// what wins and whether the mods conflict.
#include "cli/Command.h"
#include "cli/JsonText.h"
#include "exchange/Csv.h"
#include "exchange/Layers.h"
#include "record/CharMap.h"
#include "record/Notation.h"

namespace tavo::cli {
namespace {

// Names go out whole, their control characters escaped; texts come in the text notation, and
// in JSON through the character map.
constexpr std::size_t kWhole = std::size_t(-1);

using exchange::LayerFile;
using exchange::LayerRow;
using exchange::LayerStatus;

// Reads the base and the mods into one layer set, then prints the rows that exchange::changedRows
// returns as plain text, CSV or JSON lines. Layer 0 is the base and layer n the nth mod given, a
// numbering that the row writers rely on. Each writer formats the winner's value the same way as a
// layer's own, so the two can be compared by eye. Faults in reading do not stop the listing: they
// are reported first and decide the exit status at the end.
class Layers : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* layers = program.add_subcommand(
            "layers", "Print every file and field that a mod changes over the base, with each layer's value, "
                      "the winner and its status.");
        layers->add_option("BASE", base_, "the base game's folder")->required();
        layers->add_option("MOD", mods_, "the mods' folders, in the order the game loads them")->required();
        layers->add_flag("--csv", csv_, "print the table as CSV: File, Field, Base, each mod, Winner, Status, "
                                        "and an empty Value column for merge --resolve");
        layers->add_flag("--json", json_, "print a JSON object a line");
        layers->add_flag("--conflicts", conflictsOnly_, "print only the fields that mods change to different values");
        return *layers;
    }

    int run(Streams io) override {
        if (csv_ && json_) {
            report(io, "--csv and --json cannot be given together");
            return kBadInput;
        }
        const exchange::LayerSet set = exchange::readLayers(base_, mods_, io.files);
        Faults faults(io);
        for (const std::string& fault : set.faults) faults.add(fault, kFileFailed);
        faults.sayHowManyMore();

        // The row writers append straight to the output's own buffer, and maybeFlush is called
        // only between rows, when the buffer ends with a whole row.
        std::string& out = io.out.buffer();
        if (csv_) {
            // For mods A and B the header is File,Field,Base,A,B,Winner,Status,Value. appendCell
            // leaves a comma behind each cell, so the last column is written by hand to end the
            // line without one.
            for (const std::string_view name : {"File", "Field", "Base"}) appendCell(out, name);
            for (const std::string& mod : mods_) appendCell(out, mod);
            for (const std::string_view name : {"Winner", "Status"}) appendCell(out, name);
            out += "Value\r\n";
        }
        bool conflicts = false;
        for (const LayerRow& row : exchange::changedRows(set)) {
            // Seen with or without --conflicts, since the exit status reports conflicts in both
            // cases.
            if (row.status == LayerStatus::Conflict) conflicts = true;
            if (conflictsOnly_ && row.status != LayerStatus::Conflict) continue;
            const LayerFile& file = set.files[row.file];
            if (csv_)
                appendCsvRow(out, file, row);
            else if (json_)
                appendJsonRow(out, file, row);
            else
                appendTextRow(out, file, row);
            io.out.maybeFlush();
        }
        // A read fault outranks a conflict: with files left out, the answer about conflicts may be
        // incomplete.
        return finish(io, faults.status() != kSuccess ? faults.status() : conflicts ? kConflicts : kSuccess);
    }

private:
    static void appendCell(std::string& out, std::string_view text, bool quote = false) {
        exchange::appendCsvCell(out, text, quote);
        out += ',';
    }

    // What a layer holds in a row's cell: the part's value, or for the row of a copied file
    // "copy" where the layer's file is the base's.
    static std::optional<std::string> cellOf(const LayerFile& file, const LayerRow& row, std::size_t layer,
                                             bool shown) {
        // For a whole-file row the order of the tests matters: a layer without the file has no
        // value, layer 0 is "base", and a new file is "new" in each mod that has it. Only then is
        // the layer compared with the base, so an untouched file is "copy" and an edited one
        // "changed".
        if (!row.wholeFile) return shown ? file.shown(layer, row.part) : file.cell(layer, row.part);
        if (!file.has(layer)) return std::nullopt;
        return std::string(layer == 0 ? "base" : file.isNew() ? "new" : file.isCopy(layer) ? "copy" : "changed");
    }

    static std::string fieldOf(const LayerRow& row) {
        return row.wholeFile ? std::string(exchange::kWholeFile) : exchange::partName(row.part);
    }

    void appendCsvRow(std::string& out, const LayerFile& file, const LayerRow& row) const {
        // A row may have no part, so the pointer is tested before its kind is asked for.
        const bool text = row.part && !row.wholeFile && row.part->ref.valueKind() == ValueKind::Text;
        // A spreadsheet may take a cell that begins with one of these characters for a formula.
        // The "./" in front prevents that and still names the same file: -a.dat becomes ./-a.dat.
        // front() needs a name that is not empty.
        const bool formula = std::string_view("=+-@").find(file.name.front()) != std::string_view::npos;
        appendCell(out, formula ? "./" + file.name : file.name);
        appendCell(out, fieldOf(row));
        for (std::size_t layer = 0; layer <= mods_.size(); ++layer) {
            const std::optional<std::string> value = cellOf(file, row, layer, false);
            // A text is quoted only where the layer has a value, which keeps an empty text apart
            // from a layer that has none: both have no characters, but only the first asks for
            // quotes.
            appendCell(out, value.value_or(""), text && value);
        }
        const std::optional<std::string> winner = cellOf(file, row, file.winner(), false);
        appendCell(out, winner.value_or(""), text && winner);
        appendCell(out, exchange::statusName(row.status));
        // The comma behind Status has already opened the Value column, so ending the line here
        // leaves it empty.
        out += "\r\n";
    }

    void appendJsonRow(std::string& out, const LayerFile& file, const LayerRow& row) const {
        const bool text = row.part && !row.wholeFile && row.part->ref.valueKind() == ValueKind::Text;
        const auto value = [&](std::size_t layer) {
            // Text fields take their raw bytes through toUtf8 instead of the notation that cellOf
            // returns. The layer must have the file before its bytes are asked for; without it the
            // lambda falls through to cellOf, and to null where that has no value.
            if (text && file.has(layer)) {
                const std::span<const std::uint8_t> bytes = file.partBytes(layer, row.part);
                appendJsonString(
                    out, toUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            } else if (const std::optional<std::string> v = cellOf(file, row, layer, false))
                appendJsonString(out, *v);
            else
                out += "null";
        };
        out += "{\"file\":";
        appendJsonPath(out, file.name);
        out += ",\"field\":";
        appendJsonString(out, fieldOf(row));
        out += ",\"base\":";
        value(0);
        out += ",\"mods\":[";
        for (std::size_t layer = 1; layer <= mods_.size(); ++layer) {
            if (layer > 1) out += ',';
            value(layer);
        }
        out += "],\"winner\":";
        value(file.winner());
        out += ",\"status\":";
        appendJsonString(out, exchange::statusName(row.status));
        out += "}\n";
    }

    // FILE, FIELD: BASE | MOD 1 | MOD 2 -> WINNER (status), a layer without the file as "-".
    void appendTextRow(std::string& out, const LayerFile& file, const LayerRow& row) const {
        const auto value = [&](std::size_t layer) {
            // Asks for the shown form of a value, where the CSV and JSON writers take the cell
            // form. Values 5 and 7 and a missing layer read as 5 | 7 | -.
            const std::optional<std::string> v = cellOf(file, row, layer, true);
            return v.value_or("-");
        };
        out += escapedText(file.name, kWhole) + ", " + fieldOf(row) + ": " + value(0);
        for (std::size_t layer = 1; layer <= mods_.size(); ++layer) out += " | " + value(layer);
        out += " -> " + value(file.winner()) + " (" + std::string(exchange::statusName(row.status)) + ")\n";
    }

    std::string base_;
    // mods_[i] is layer i + 1, so loops over layers run up to and including mods_.size().
    std::vector<std::string> mods_;
    bool csv_ = false, json_ = false, conflictsOnly_ = false;
};

}  // namespace

std::unique_ptr<Command> layersCommand() { return std::make_unique<Layers>(); }

}  // namespace tavo::cli
