// Times what clicking a number column's heading costs in the table window, for
// scripts/bench-table: RecordTable::sortBy over a table of random MONS records, by Health,
// against a floor, a stable sort of as many row numbers by a byte each held in a plain array
// (the least any sort of those rows could do). Each round first puts the table back in the
// order of the file names (not timed), then sorts it by the column, ascending and descending
// in turn, and the floor likewise; program and floor alternate which goes first. Prints a
// line per round: the microseconds of the table's sort, then of the floor's.
//
//   tavo-bench-table-sort ROWS ROUNDS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/RecordTable.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace {

long long microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

template <typename Fn>
long long timed(Fn fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return microseconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavo-bench-table-sort ROWS ROUNDS\n");
        return 2;
    }
    const std::size_t rows = std::strtoul(argv[1], nullptr, 10);
    const int rounds = std::atoi(argv[2]);
    const tavo::RecordKind& kind = *tavo::findKind("mons");
    const tavo::ValueField& health = *tavo::findField(kind, "Health");

    tavo::RecordTable table(kind);
    table.reset("bench");
    std::mt19937 random(576);
    std::vector<std::uint8_t> bytes(kind.layout->size);
    std::vector<std::uint8_t> keys;  // the floor's bytes, each record's Health
    keys.reserve(rows);
    tavo::RecordImage image(*kind.layout);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        char name[32];
        std::snprintf(name, sizeof name, "r%06zu.MONS", i);
        table.addRecord(name, bytes);
        image.replaceBytes(bytes);
        keys.push_back(image.fieldBytes(health.ref)[0]);
    }
    const std::optional<std::size_t> column = table.columnOf("Health");
    if (!column || table.rowCount() != rows) {
        std::fprintf(stderr, "tavo-bench-table-sort: no Health column or rows missing\n");
        return 1;
    }

    std::vector<std::size_t> order(rows);
    long long sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const bool descending = r % 2 != 0;
        const auto program = [&] {
            table.sortBy(std::nullopt);
            return timed([&] { table.sortBy(column, descending); });
        };
        const auto floor = [&] {
            std::iota(order.begin(), order.end(), std::size_t{0});
            return timed([&] {
                std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                    return descending ? keys[b] < keys[a] : keys[a] < keys[b];
                });
            });
        };
        long long p = 0, f = 0;
        if (r % 2 == 0) {
            p = program();
            f = floor();
        } else {
            f = floor();
            p = program();
        }
        // The sorted orders agree on the first row's value, and the floor's work is kept.
        if (keys[table.recordAt(0)] != keys[order[0]]) {
            std::fprintf(stderr, "tavo-bench-table-sort: the table's order differs from the floor's\n");
            return 1;
        }
        sink += static_cast<long long>(order[rows / 2]);
        std::printf("%lld %lld\n", p, f);
    }
    return sink < 0 ? 1 : 0;
}
