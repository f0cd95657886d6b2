// A spreadsheet round trip: LibreOffice Calc and pandas save a table of files whose codes
// they rewrite, during the test (where they are installed; scripts/bootstrap installs them),
// and every row of what they saved applies exactly or is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "record/RecordKinds.h"
#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A spreadsheet round trip: a corpus of files whose codes spreadsheets rewrite, from a fixed
// seed and one printed random seed; its table, as table writes it with --all and with a few
// cells edited (MONS's also with its opaque fields in bare hexadecimal, as tables held them
// before 0x), saved by LibreOffice Calc (its default import, its standard import, every
// column imported as Text, and as Windows-1252) and by pandas with its defaults; then each
// row of each result applied on its own. Every row either applies exactly what the edited
// table asked, or is refused and its file keeps every byte: never a silent change.

int shell(const std::string& command) { return std::system(command.c_str()); }

std::string shellWord(const fs::path& path) { return "'" + path.string() + "'"; }

// The Python that has pandas, or nothing.
std::string pythonWithPandas() {
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (shell(std::string(python) + " -c 'import pandas' >/dev/null 2>&1") == 0) return python;
    return {};
}

// Codes that spreadsheets take for numbers, truth values, formulas, dates and missing values,
// control bytes, and bytes beyond ASCII (some that Windows-1252 has, some it lacks).
const std::vector<std::string> kCodes = {
    "1E3 ", "0070", "true", "TRUE", "=1E3", "=1+1", "1-2 ", "1/2 ", "1:30", "9:05", "+5  ", "-5  ",
    "1,00", "  12", "007 ", "50% ", "1.50", "#N/A", "NA  ", "null", "@A  ", "1e99", "$5  ", "0.50",
    "1 2 ", "Jan1", "2-3-", std::string("\0\0\0\0", 4), "A\x01" "B\x7f", "Caf\xe9", "\x80\x9f\x81x"};
// What the codes of PROJ files are made of: every one a number or a truth value, so that
// pandas takes each of their columns for numbers.
const std::vector<std::string> kNumberCodes = {"0070", "1E3 ", "  12", "007 ", "+5  ", "1.50", "0012", "1e99"};


class CliSpreadsheetRoundTripTest : public ::testing::Test {
protected:
    // The files of a kind, from one seed: random records and tails, each text field a code of
    // letters or NUL bytes, and in `rewritten` of them one code of `codes` in a random text
    // field (from the fixed seed: each code once, in turn).
    void makeFiles(const RecordKind& kind, const std::string& prefix, unsigned seed, std::size_t count,
                   const std::vector<std::string>& codes, bool every) {
        std::mt19937 random(seed);
        std::vector<const ValueField*> texts;
        for (const ValueField& f : kind.fields)
            if (f.kind() == ValueKind::Text) texts.push_back(&f);
        for (std::size_t i = 0; i < count; ++i) {
            Bytes bytes = randomBytes(kind.layout->size + random() % 20, random());
            for (const ValueField* f : texts) {
                std::string code = random() % 4 == 0 ? std::string(f->ref.width(), '\0') : "";
                while (code.size() < f->ref.width()) code += static_cast<char>('A' + random() % 26);
                std::copy(code.begin(), code.end(), bytes.begin() + f->ref.offset());
            }
            const std::string& code = every ? codes[i % codes.size()] : codes[random() % codes.size()];
            const ValueField* at = texts[random() % texts.size()];
            std::copy(code.begin(), code.end(), bytes.begin() + at->ref.offset());
            // Hexadecimal that reads as a number: 725082e2 and 00001234.
            if (const ValueField* raw = findField(kind, "Raw064"); raw && i % 3 != 2) {
                const Bytes hex = i % 3 == 0 ? Bytes{0x72, 0x50, 0x82, 0xe2} : Bytes{0x00, 0x00, 0x12, 0x34};
                std::copy(hex.begin(), hex.end(), bytes.begin() + raw->ref.offset());
            }
            if (&kind == findKind("proj")) {  // numbers and truth values only
                for (const ValueField* f : texts) {
                    const std::string& number = f->name == "Effect" ? std::string("true") : kNumberCodes[random() % kNumberCodes.size()];
                    std::copy(number.begin(), number.end(), bytes.begin() + f->ref.offset());
                }
            }
            const std::string name = "units/" + prefix + std::to_string(i) + "." + std::string(kind.title);
            dir_.file(name, bytes);
        }
    }

    // The table of a kind's files, as table writes it with --all, with a byte field and a
    // text field edited in every third row.
    std::string editedTable(const RecordKind& kind, const std::string& byteField, const std::string& textField) {
        const RunIn here(dir_.path().string());
        std::vector<std::string> args = {"table", "--all", std::string(kind.name)};
        for (const auto& entry : fs::directory_iterator(dir_.path() / "units"))
            if (entry.path().extension() == "." + std::string(kind.title))
                args.push_back("units/" + entry.path().filename().string());
        std::sort(args.begin() + 3, args.end());
        const ToolResult table = runTool(args);
        EXPECT_EQ(table.status, 0) << table.err;
        std::vector<std::string> rows = linesOf(table.out);
        const std::vector<std::string> header = cellsOfRow(rows.front());
        const auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
        };
        std::string out = rows.front() + "\n";
        for (std::size_t r = 1; r < rows.size(); ++r) {
            std::vector<std::string> cells = cellsOfRow(rows[r]);
            if (r % 3 == 0) {
                cells[column(byteField)] = std::to_string((std::stoi(cells[column(byteField)]) + 1) % 256);
                cells[column(textField)] = "\"ZED1\"";
            }
            std::string row = cells.front();
            for (std::size_t c = 1; c < cells.size(); ++c) row += "," + cells[c];
            out += row + "\n";
        }
        return out;
    }

    // The bytes of every file of the folder `units` beneath `folder`, by name.
    static std::map<std::string, Bytes> filesIn(const fs::path& folder) {
        std::map<std::string, Bytes> out;
        for (const auto& entry : fs::directory_iterator(folder / "units"))
            out["units/" + entry.path().filename().string()] = contents(entry.path().string());
        return out;
    }

    TempFolder dir_;
};

TEST_F(CliSpreadsheetRoundTripTest, EveryRowASpreadsheetSavedAppliesExactlyOrIsRefused) {
    const std::string python = pythonWithPandas();
    if (shell("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (python.empty()) GTEST_SKIP() << "pandas is not installed";
    const unsigned fixedSeed = 20270103;
    const unsigned randomSeed = std::random_device{}();
    std::cout << "spreadsheet round trip: fixed seed " << fixedSeed << ", random seed " << randomSeed << std::endl;
    RecordProperty("random_seed", std::to_string(randomSeed));

    fs::create_directory(dir_.path() / "units");
    const RecordKind& mons = *findKind("mons");
    const RecordKind& prgr = *findKind("prgr");
    const RecordKind& proj = *findKind("proj");
    std::vector<std::string> prgrCodes;  // nothing beyond ASCII: a PRGR table saved as Windows-1252 is ASCII
    std::copy_if(kCodes.begin(), kCodes.end(), std::back_inserter(prgrCodes),
                 [](const std::string& code) { return std::ranges::none_of(code, [](char c) { return c & 0x80; }); });
    makeFiles(mons, "f", fixedSeed, kCodes.size(), kCodes, true);
    makeFiles(mons, "r", randomSeed, 8, kCodes, false);
    makeFiles(prgr, "f", fixedSeed + 1, prgrCodes.size(), prgrCodes, true);
    makeFiles(prgr, "r", randomSeed + 1, 8, prgrCodes, false);
    makeFiles(proj, "f", fixedSeed + 2, 4, kNumberCodes, true);
    const std::map<std::string, Bytes> before = filesIn(dir_.path());

    // The tables as edited, and the files as each asks, from the tables as written.
    const fs::path tables = dir_.path() / "tables";
    fs::create_directory(tables);
    const std::vector<std::pair<const RecordKind*, std::string>> written = {
        {&mons, editedTable(mons, "Health", "Name")},
        {&prgr, editedTable(prgr, "Number", "Sound")},
        {&proj, editedTable(proj, "Radius", "Fail")},
    };
    std::vector<std::string> inputs;
    for (const auto& [kind, text] : written) {
        const std::string name = std::string(kind->name) + ".csv";
        inputs.push_back(dir_.file("tables/" + name, bytesOf(text)));
        if (kind != &mons) continue;
        // The table before 0x: opaque fields in bare hexadecimal.
        std::string bare = text;
        for (std::size_t at = 0; (at = bare.find(",0x", at)) != std::string::npos;) bare.erase(at + 1, 2);
        inputs.push_back(dir_.file("tables/" + std::string(kind->name) + "-bare.csv", bytesOf(bare)));
    }
    const fs::path expectedFolder = dir_.path() / "expected";
    fs::create_directory(expectedFolder);
    fs::copy(dir_.path() / "units", expectedFolder / "units", fs::copy_options::recursive);
    {
        const RunIn here(expectedFolder.string());
        for (const std::string& table : inputs) {
            const std::string kind = fs::path(table).stem().string().substr(0, 4);
            const ToolResult r = runTool({"apply-table", kind, table});
            ASSERT_EQ(r.status, 0) << table << ": " << r.err;
        }
    }
    const std::map<std::string, Bytes> expected = filesIn(expectedFolder);

    // Every save, each into a folder of its own.
    std::string all;
    for (const std::string& input : inputs) all += " " + shellWord(input);
    const std::string profile = "-env:UserInstallation=file://" + (dir_.path() / "profile").string();
    std::string asText = "1/2";
    for (int c = 2; c <= 200; ++c) asText += "/" + std::to_string(c) + "/2";
    const auto calc = [&](const std::string& save, const std::string& in, const std::string& out) {
        const fs::path folder = dir_.path() / save;
        const std::string filter = in.empty() ? "" : " --infilter='" + in + "'";
        const std::string to = out.empty() ? "csv" : "'csv:Text - txt - csv (StarCalc):" + out + "'";
        const int status = shell("timeout 120 soffice --headless " + profile + filter + " --convert-to " + to +
                                 " --outdir " + shellWord(folder) + all + " >/dev/null 2>&1");
        ASSERT_EQ(status, 0) << save;
    };
    calc("calc-default", "", "");
    calc("calc-standard", "CSV:44,34,76,1", "44,34,76,1");
    calc("calc-text", "CSV:44,34,76,1," + asText, "44,34,76,1");
    calc("calc-windows-1252", "CSV:44,34,76,1," + asText, "44,34,1,1");
    fs::create_directory(dir_.path() / "pandas");
    std::string pandas = "import pandas, sys\nfor f in sys.argv[1:]:\n    pandas.read_csv(f).to_csv(f.replace('/tables/', '/pandas/'), index=False)\n";
    ASSERT_EQ(shell("timeout 120 " + python + " -c \"" + pandas + "\"" + all), 0);

    for (const std::string save : {"calc-default", "calc-standard", "calc-text", "calc-windows-1252", "pandas"}) {
        SCOPED_TRACE(save);
        const fs::path folder = dir_.path() / save;
        fs::copy(dir_.path() / "units", folder / "units", fs::copy_options::recursive);
        const RunIn here(folder.string());
        std::size_t applied = 0, refused = 0;
        for (const std::string& input : inputs) {
            const std::string name = fs::path(input).filename().string();
            const std::string kind = name.substr(0, 4);
            const std::vector<std::string> rows = linesOf(textOf(contents((folder / name).string())));
            ASSERT_FALSE(rows.empty()) << name;
            for (std::size_t r = 1; r < rows.size(); ++r) {
                const std::string file = cellsOfRow(rows[r]).front();
                const std::string path = file.starts_with('"') ? file.substr(1, file.size() - 2) : file;
                ASSERT_TRUE(before.contains(path)) << name << " row " << r + 1 << ": " << rows[r].substr(0, 60);
                const std::string table = (folder / ("row-" + name)).string();
                dir_.file(save + "/row-" + name, bytesOf(rows.front() + "\n" + rows[r] + "\n"));
                const Bytes was = contents((folder / path).string());
                const ToolResult result = runTool({"apply-table", kind, table});
                const Bytes now = contents((folder / path).string());
                if (result.status == 0) {
                    ++applied;
                    EXPECT_TRUE(now == expected.at(path)) << name << ": " << path << " silently changed by " << rows[r];
                } else {
                    ++refused;
                    EXPECT_EQ(result.status, 2) << result.err;
                    EXPECT_NE(result.err.find("Nothing was written."), std::string::npos) << result.err;
                    EXPECT_TRUE(now == was) << name << ": " << path << " changed by a refused row";
                }
                // A save that keeps every cell as it was applies every row.
                if (std::string(save) == "calc-text") {
                    EXPECT_EQ(result.status, 0) << name << ": " << path << ": " << result.err;
                }
            }
        }
        std::cout << save << ": " << applied << " rows applied exactly, " << refused << " refused" << std::endl;
        if (std::string(save) != "calc-text") {
            EXPECT_GT(refused, 0u) << "the corpus holds codes that it rewrites";
        }
    }
}

}  // namespace
}  // namespace tavo::testing
