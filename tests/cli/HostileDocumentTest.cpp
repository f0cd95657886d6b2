// import against documents that nobody meant as records, or that someone made to hurt:
// each is refused with exit status 2 and a short, printable message that names the place,
// in bounded time and memory, and the data file keeps every byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

using Json = nlohmann::ordered_json;

// Far above what the program needs for a 16 KB document (ASan builds included), far below
// what reading an endless source into memory takes.
constexpr long kMemoryBoundKiB = 160 * 1024;

#ifdef _WIN32
// Writes to a named pipe (of a name of its own; `path` only seeds it) until its reader goes
// away, as an endless pipe does.
class EndlessPipe {
public:
    explicit EndlessPipe(const std::string& path) {
        static std::atomic<int> made = 0;
        path_ = "\\\\.\\pipe\\tavo-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(++made) + "-" + std::filesystem::path(path).filename().string();
        server_ = ::CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     65536, 65536, 0, nullptr);
        if (server_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + path_);
        writer_ = std::thread([this] {
            if (!::ConnectNamedPipe(server_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
            const std::string block(4096, ' ');
            DWORD put = 0;
            while (::WriteFile(server_, block.data(), static_cast<DWORD>(block.size()), &put, nullptr)) {
            }
        });
    }
    ~EndlessPipe() {
        writer_.join();
        ::CloseHandle(server_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    HANDLE server_;
    std::thread writer_;
};
#else
// Writes to a FIFO until its reader goes away, as an endless pipe does.
class EndlessPipe {
public:
    explicit EndlessPipe(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path_);
        writer_ = std::thread([this] {
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);  // a closed reader gives EPIPE instead
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            const std::string block(4096, ' ');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        });
    }
    ~EndlessPipe() {
        writer_.join();
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::thread writer_;
};
#endif

class CliHostileDocumentTest : public ::testing::Test {
protected:
    std::string exported(const std::string& kind, std::size_t size) const {
        const ToolResult r = runTool({"export", kind, dir_.file("src.dat", randomBytes(size, 170))});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // Runs import of `document` (standard input for "-", read from `input`) into a fresh data
    // file and checks what every refusal owes.
    ToolResult refused(const std::string& kind, const std::string& document, const std::string& input = "") const {
        const std::size_t size = kind == "proj" ? 256 : 576;
        const Bytes before = randomBytes(size + 40, 171);
        const std::string target = dir_.file("target.dat", before);
        const ToolResult r = runTool({"import", kind, document, target}, "", input);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(contents(target), before);
        EXPECT_LT(r.peakKiB, kMemoryBoundKiB);
        const std::string name = document == "-" ? "standard input" : "\"" + document + "\"";
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 250u + name.size()) << r.err;  // the name, and a short sentence
        for (const char c : r.err) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (b >= 0x20 && b < 0x7F)) << "raw byte " << int(b) << " in: " << r.err;
        }
        return r;
    }

    TempFolder dir_;
};

// A text in double quotes, built without the concatenation that GCC 12 warns on by mistake.
std::string inQuotes(std::string text) {
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// A valid export with one field's value replaced by a text as written.
std::string withValue(const std::string& document, const std::string& field, const std::string& written) {
    const std::size_t start = document.find("\"" + field + "\": ") + field.size() + 4;
    const std::size_t end = document.find_first_of(",\n}", start);
    return document.substr(0, start) + written + document.substr(end);
}

TEST_F(CliHostileDocumentTest, RefusedDocumentsNameThePlaceAndTheValueAsWritten) {
    const std::string mons = exported("mons", 576);
    const std::string prgr = exported("prgr", 576);
    const std::string proj = exported("proj", 256);
    struct Row {
        std::string what;
        std::string kind;
        std::string document;
        std::vector<std::string> said;  // each appears in the message
        std::string notSaid = "";       // and this does not
    };
    const std::vector<Row> rows = {
        {"a number beyond any double", "mons", "1e999", {"1e999", "too large"}},
        {"a field beyond any double", "mons", withValue(mons, "Health", "1e400"), {"\"Health\" holds 1e400"}},
        {"a whole number beyond 64 bits", "mons", withValue(mons, "Ammo", "99999999999999999999999"),
         {"Ammo must be a whole number from 0 to 255, not 99999999999999999999999."}},
        {"minus zero", "proj", withValue(proj, "Radius", "-0"), {"Radius", "not -0."}, "not 0."},
        {"a fraction as written", "mons", withValue(mons, "Health", "5.50"), {"Health", "not 5.50."}},
        {"an exponent as written", "mons", withValue(mons, "Health", "1E2"), {"not 1E2."}},
        {"a key twice", "mons", "{\"Health\": 99, " + mons.substr(1), {"\"Health\" appears twice."}},
        {"a member twice", "prgr", withValue(prgr, "Spawn3", "{\"FirstNum\": 1, \"FirstNum\": 2}"),
         {"\"Spawn3.FirstNum\" appears twice."}},
        {"brackets nested deep within the size bound", "mons", std::string(8000, '[') + std::string(8000, ']'),
         {"nesting too deep at \"[0][0]\""}},
        {"a member that nests", "prgr", withValue(prgr, "Spawn1", "{\"Name\": [[\"ABCD\"]]}"),
         {"nesting too deep at \"Spawn1.Name\""}},
        {"a long text value", "mons", withValue(mons, "SpriteSet", inQuotes(std::string(5000, 'A'))),
         {"SpriteSet must be a text of exactly 4 characters",
          inQuotes(std::string(50, 'A') + "..." + std::string(50, 'A'))}},
        {"a long unterminated text", "mons", "{\"Health\": \"" + std::string(9000, 'B'),
         {"not JSON at line 1", "missing closing quote (at the end)"}},
        {"a key with terminal controls", "mons", "{\"\\u001b[31m\\u202e\": 1}",
         {"no field \"\\u001B[31m\\u202E\""}},
        {"an array where a field goes", "mons", withValue(mons, "Health", "[1, 2, 3]"), {"not an array."}},
        {"text after the document", "mons", mons + "x", {"not JSON at line"}},
        {"nothing but blanks", "mons", " \n\t ", {"empty"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string document = dir_.file("hostile.json", bytesOf(row.document));
        const ToolResult r = refused(row.kind, document);
        for (const std::string& part : row.said)
            EXPECT_NE(r.err.find(part), std::string::npos) << part << " in: " << r.err;
        if (!row.notSaid.empty()) {
            EXPECT_EQ(r.err.find(row.notSaid), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliHostileDocumentTest, ADataFilePassedAsTheDocumentGetsAShortPrintableMessage) {
    for (const unsigned seed : {180u, 181u, 182u}) {
        Bytes data = randomBytes(576, seed);
        data[0] = 0x8F;
        const ToolResult r = refused("mons", dir_.file("unit.mons", data));
        EXPECT_NE(r.err.find("not JSON at line 1, column 1"), std::string::npos) << r.err;
        data[0] = '"';  // a text that runs on over raw bytes
        const ToolResult text = refused("prgr", dir_.file("unit.prgr", data));
        EXPECT_NE(text.err.find("not JSON at line"), std::string::npos) << text.err;
        data.resize(576 + 100000, 0);  // a file with a long tail is refused for its size
        const ToolResult large = refused("mons", dir_.file("long.mons", data));
        EXPECT_NE(large.err.find("larger than"), std::string::npos) << large.err;
    }
}

TEST_F(CliHostileDocumentTest, AnEndlessOrOversizedSourceIsRefusedAfterTheBound) {
    for (const bool asInput : {false, true}) {
        SCOPED_TRACE(asInput ? "an endless pipe as standard input" : "an endless pipe by its name");
        const EndlessPipe pipe((dir_.path() / "endless").string());
        const ToolResult r = asInput ? refused("proj", "-", pipe.path()) : refused("proj", pipe.path());
        EXPECT_NE(r.err.find("larger than 16384 bytes"), std::string::npos) << r.err;
    }
    // Wine maps /dev/zero through; Windows itself has no endless device.
    const bool zeroDevice = std::filesystem::exists("/dev/zero");
    if (zeroDevice) {
        const ToolResult zeros = refused("mons", "-", "/dev/zero");
        EXPECT_NE(zeros.err.find("standard input is larger than 16384 bytes"), std::string::npos) << zeros.err;
    }
    std::vector<std::string> sources = {
        dir_.file("nested.json", bytesOf(std::string(100000, '[') + std::string(100000, ']')))};
    if (zeroDevice) sources.push_back("/dev/zero");
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const ToolResult r = refused("mons", source);
        EXPECT_NE(r.err.find("larger than 16384 bytes"), std::string::npos) << r.err;
    }
    // A document at the bound is read to its end: blanks before a valid export.
    std::string document = exported("prgr", 576);
    document.insert(0, std::string(16384 - document.size(), ' '));
    const std::string target = dir_.file("t.prgr", randomBytes(576, 191));
    const ToolResult r = runTool({"import", "prgr", dir_.file("full.json", bytesOf(document)), target});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(target), randomBytes(576, 170));
}

}  // namespace
}  // namespace tavo::testing
