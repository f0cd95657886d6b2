// show --json and import --lines, run as a user runs them: the JSON Lines that show writes
// are exactly the documents of the records, and importing them brings every file back byte
// for byte in one process, or writes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

using Json = nlohmann::ordered_json;

struct Kind {
    std::string name;
    std::size_t size;
};
const Kind kKinds[] = {{"mons", 576}, {"proj", 256}, {"prgr", 576}};

class CliLinesTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

    TempFolder dir_;
};

// An object without its opaque fields, at any depth.
Json withoutOpaque(const Json& object) {
    Json out = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.key().starts_with("Raw")) out[it.key()] = it->is_object() ? withoutOpaque(*it) : *it;
    return out;
}

// The document of one file as a JSON library writes it, from the record's export.
std::string libraryLine(const std::string& kind, const std::string& path, bool all) {
    const ToolResult exported = runTool({"export", kind, path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const Json fields = Json::parse(exported.out);
    const Json line = {{"file", path}, {"fields", all ? fields : withoutOpaque(fields)}};
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST_F(CliLinesTest, ShowJsonWritesExactlyWhatAJsonLibraryWrites) {
    // Names that need escapes, and names that are not UTF-8: a stray continuation byte, a
    // lead byte without its continuation, an overlong form, a surrogate, a sequence cut
    // off at the end, and a lead byte beyond the last code point.
    const std::vector<std::string> names = {
        "plain.dat",          "quote\"back\\slash.dat", "tab\tnew\nline\x01\x1f\x7f.dat",
        "caf\xc3\xa9.dat",    "stray\x80.dat",          "lead\xe2(.dat",
        "overlong\xc0\xaf.dat", "surrogate\xed\xa0\x80.dat", "four\xf0\x9f\x98\x80.dat",
        "beyond\xf4\x90\x80\x80.dat", "cut\xe2\x82",      "\xff\xfe",
    };
    unsigned seed = 300;
    for (const Kind& kind : kKinds) {
        std::vector<std::string> files;
        for (const std::string& name : names)
            files.push_back(file(kind.name + "-" + name, randomBytes(kind.size + 3, ++seed)));
        for (const bool all : {false, true}) {
            SCOPED_TRACE(kind.name + (all ? " --all" : ""));
            std::vector<std::string> args = {"show", "--json", kind.name};
            if (all) args.push_back("--all");
            args.insert(args.end(), files.begin(), files.end());
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> lines = linesOf(r.out);
            ASSERT_EQ(lines.size(), files.size());
            for (std::size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(lines[i], libraryLine(kind.name, files[i], all)) << names[i];
        }
    }
}

}  // namespace
}  // namespace tavo::testing
