// Times the table window's expressions for scripts/bench-table, over a table of random MONS
// records: the filter by an expression (RecordTable::setFilter, what a keystroke in the
// filter box costs the table) and Set Cells over every row's Health (computeCells and
// setCells), each against a floor: the same evaluator (exchange/Expression.h) in a plain loop
// over the fields' bytes held in a plain array, keeping the row numbers or storing the
// bytes. Program and floor alternate which goes first. Prints a line per round: the
// microseconds of the filter, of its floor, of Set Cells and of its floor.
//
//   tavo-bench-table-workbench ROWS ROUNDS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/RecordTable.h"
#include "exchange/Expression.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace {

constexpr const char* kFilter = "Cost > 100 and Walk < 5";
// Alternately, so that every round changes every cell that can change.
constexpr const char* kUp = "min(255, Health + 1)";
constexpr const char* kDown = "max(0, Health - 1)";

template <typename Fn>
long long timed(Fn fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

tavo::exchange::Expression parsed(const tavo::RecordKind& kind, const char* text) {
    std::string why;
    std::optional<tavo::exchange::Expression> e = tavo::exchange::Expression::parse(kind, text, why);
    if (!e) {
        std::fprintf(stderr, "tavo-bench-table-workbench: %s\n", why.c_str());
        std::exit(1);
    }
    return std::move(*e);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavo-bench-table-workbench ROWS ROUNDS\n");
        return 2;
    }
    const std::size_t rows = std::strtoul(argv[1], nullptr, 10);
    const int rounds = std::atoi(argv[2]);
    const tavo::RecordKind& kind = *tavo::findKind("mons");

    tavo::RecordTable table(kind);
    table.reset("bench");
    std::mt19937 random(576);
    std::vector<std::uint8_t> bytes(kind.layout->size);
    std::vector<std::uint8_t> records;  // the floor's copy of every record, one after the other
    records.reserve(rows * bytes.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        char name[32];
        std::snprintf(name, sizeof name, "r%06zu.MONS", i);
        table.addRecord(name, bytes);
        records.insert(records.end(), bytes.begin(), bytes.end());
    }
    const std::size_t health = *table.columnOf("Health");
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t r = 0; r < rows; ++r) cells.emplace_back(r, health);

    const tavo::exchange::Expression filter = parsed(kind, kFilter);
    const tavo::exchange::Expression up = parsed(kind, kUp), down = parsed(kind, kDown);
    // The floor reads each named field's byte at its offset in the plain array.
    const auto offsets = [&](const tavo::exchange::Expression& e) {
        std::vector<std::size_t> at;
        for (const tavo::ValueField* f : e.fields()) at.push_back(f->ref.offset());
        return at;
    };
    const std::vector<std::size_t> filterAt = offsets(filter), healthAt = offsets(up);
    std::vector<std::size_t> kept;
    kept.reserve(rows);
    long long sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const tavo::exchange::Expression& set = r % 2 ? down : up;
        const auto programFilter = [&] {
            table.setFilter("");
            return timed([&] { table.setFilter(kFilter); });
        };
        const auto floorFilter = [&] {
            return timed([&] {
                kept.clear();
                std::uint8_t values[8];
                for (std::size_t i = 0; i < rows; ++i) {
                    const std::uint8_t* record = records.data() + i * bytes.size();
                    for (std::size_t k = 0; k < filterAt.size(); ++k) values[k] = record[filterAt[k]];
                    if (filter.evaluate(std::span<const std::uint8_t>(values, filterAt.size())) != 0) kept.push_back(i);
                }
            });
        };
        const auto programSet = [&] {
            table.setFilter("");
            return timed([&] {
                const tavo::RecordTable::Block block = table.computeCells(cells, set, {});
                if (!block || !table.setCells(block.cells)) std::exit(1);
            });
        };
        const auto floorSet = [&] {
            return timed([&] {
                for (std::size_t i = 0; i < rows; ++i) {
                    std::uint8_t* at = records.data() + i * bytes.size() + healthAt[0];
                    std::uint8_t byte = 0;
                    if (tavo::exchange::fitByte(set.evaluate(std::span<const std::uint8_t>(at, 1)), false, byte) !=
                        tavo::exchange::ByteFit::Stored)
                        std::exit(1);
                    *at = byte;
                }
            });
        };
        long long pf = 0, ff = 0, ps = 0, fs = 0;
        if (r % 2 == 0) {
            pf = programFilter();
            ff = floorFilter();
            ps = programSet();
            fs = floorSet();
        } else {
            ff = floorFilter();
            pf = programFilter();
            fs = floorSet();
            ps = programSet();
        }
        // Both keep the same rows and hold the same values, and the floor's work is kept.
        table.setFilter(kFilter);
        if (table.rowCount() != kept.size()) {
            std::fprintf(stderr, "tavo-bench-table-workbench: the filter keeps %zu rows, the floor %zu\n", table.rowCount(),
                         kept.size());
            return 1;
        }
        table.setFilter("");
        if (table.cellByte(rows / 2, health) != records[(rows / 2) * bytes.size() + healthAt[0]]) {
            std::fprintf(stderr, "tavo-bench-table-workbench: Set Cells and the floor differ\n");
            return 1;
        }
        sink += static_cast<long long>(kept.size());
        std::printf("%lld %lld %lld %lld\n", pf, ff, ps, fs);
    }
    return sink < 0 ? 1 : 0;
}
