// The editor's command line, read before any window system is touched: which words go to Qt,
// which are files, and which end the program at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"

namespace tavo {
namespace {

struct Read {
    std::vector<std::string> qt;  // after the program's name
    std::vector<std::string> files;
    std::optional<int> exitStatus;
};

Read read(std::vector<std::string> words) {
    words.insert(words.begin(), "tavo-editor");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const CommandLine line = readCommandLine(argv);
    Read r{{}, line.files, line.exitStatus};
    EXPECT_FALSE(line.qtArguments.empty());
    for (std::size_t i = 1; i < line.qtArguments.size(); ++i) r.qt.emplace_back(line.qtArguments[i]);
    return r;
}

TEST(EditorCommandLine, QtGetsItsOwnOptionsAndNothingElse) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> qt;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"A.MONS", "b.proj"}, {}, {"A.MONS", "b.proj"}},
        {{"-style", "fusion", "A.MONS"}, {"-style", "fusion"}, {"A.MONS"}},
        {{"-style=fusion", "--platform", "xcb", "-reverse", "A.MONS"},
         {"-style=fusion", "--platform", "xcb", "-reverse"},
         {"A.MONS"}},
        // After "--" every word is a file, Qt's option names included.
        {{"--", "-reverse", "-style", "--", "-x.MONS"}, {}, {"-reverse", "-style", "--", "-x.MONS"}},
        {{"-", "./-x.MONS"}, {}, {"-", "./-x.MONS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const Read r = read(c.words);
        EXPECT_FALSE(r.exitStatus);
        EXPECT_EQ(r.qt, c.qt);
        EXPECT_EQ(r.files, c.files);
    }
}

TEST(EditorCommandLine, AnUnknownOptionEndsTheProgramWithStatusTwo) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"A.MONS", "-x.MONS"}, {"-stylee", "fusion"}}) {
        SCOPED_TRACE(words.back());
        ::testing::internal::CaptureStderr();
        const Read r = read(words);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(err.find("tavo-editor: unknown option"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace tavo
