// The editor's command line, read before any window system is touched: which words go to Qt,
// which are files, and which end the program at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/Application.h"

namespace tavo {
namespace {

struct Read {
    std::vector<std::string> qt;  // after the program's name
    std::vector<std::string> files;
    std::optional<int> exitStatus;
    std::string display;
};

Read read(std::vector<std::string> words) {
    words.insert(words.begin(), "tavo-editor");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const CommandLine line = readCommandLine(argv);
    Read r{{}, line.files, line.exitStatus, line.display};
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
        // The X11 options of Qt's documentation, with their values.
        {{"-title", "T", "-name", "n", "-sync", "-nograb", "--dograb", "-visual", "0x21", "B.PRGR"},
         {"-title", "T", "-name", "n", "-sync", "-nograb", "--dograb", "-visual", "0x21"},
         {"B.PRGR"}},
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

// The variables through which Qt finds a display, set as a case says for the guard's life and
// put back as they were afterwards.
class DisplayEnvironment {
public:
    explicit DisplayEnvironment(const std::map<std::string, std::string>& values) {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) saved_[name] = value;
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~DisplayEnvironment() {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::map<std::string, std::string> saved_;
};

// Without a display Qt aborts; the program says so in one line first and ends with status 1.
// A display, a platform plugin or an X display named in the environment or by Qt's options
// lets it start; the help and a bad word are answered as ever.
TEST(EditorCommandLine, WithoutADisplayTheProgramSaysSoAndEndsWithStatusOne) {
    const std::string noDisplay =
        "tavo-editor: needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> words;
        std::optional<int> exitStatus;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, {}, 1, noDisplay},
        {{}, {"A.MONS", "-style", "fusion"}, 1, noDisplay},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}, 1, noDisplay},
        // A word after "--" and an option's value are no options.
        {{}, {"--", "-platform", "offscreen"}, 1, noDisplay},
        {{}, {"-style", "-platform", "A.MONS"}, 1, noDisplay},
        {{{"DISPLAY", ":7"}}, {"A.MONS"}, std::nullopt, ""},
        {{{"WAYLAND_DISPLAY", "wayland-1"}}, {}, std::nullopt, ""},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt, ""},
        {{}, {"-platform", "offscreen", "A.MONS"}, std::nullopt, ""},
        {{}, {"--platform=vnc"}, std::nullopt, ""},
        {{}, {"-display", ":7"}, std::nullopt, ""},
        {{}, {"--version"}, 0, ""},
        // A platform or an X display option without its value names no display, whatever
        // the environment names.
        {{{"DISPLAY", ":7"}}, {"A.MONS", "-platform"}, 1, "tavo-editor: cannot use the display: -platform names no platform\n"},
        {{{"DISPLAY", ":7"}}, {"--platform="}, 1, "tavo-editor: cannot use the display: --platform= names no platform\n"},
        {{}, {"-display"}, 1, "tavo-editor: cannot use the display: -display names no display\n"},
        {{},
         {"A.MONS", "--bogus"},
         2,
         "tavo-editor: unknown option \"--bogus\"; to open a file that begins with -, "
         "write -- before it or \"./--bogus\" (see tavo-editor --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.environment) + " " + ::testing::PrintToString(c.words));
        const DisplayEnvironment environment(c.environment);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const Read r = read(c.words);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
    }
}

// What named the display, for the message when Qt cannot use it: the options as written,
// then the environment's variables.
TEST(EditorCommandLine, TellsWhatNamedTheDisplay) {
    const DisplayEnvironment environment({{"DISPLAY", ":9"}, {"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(read({}).display, "QT_QPA_PLATFORM=xcb, DISPLAY=:9");
    EXPECT_EQ(read({"--platform=vnc", "-display", ":3"}).display, "-platform vnc, -display :3, QT_QPA_PLATFORM=xcb, DISPLAY=:9");
}

}  // namespace
}  // namespace tavo
