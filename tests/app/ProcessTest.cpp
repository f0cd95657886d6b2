// The real program, started as a user starts it: on a (virtual) X display it ends at once and
// cleanly when the user presses Ctrl+Q or closes the main window, opens the files named on
// its command line in their editors, a folder in its table and a base with its mods in the
// layers view, and a modder's balancing task done by keys in the tables of a folder writes
// exactly its bytes; --help and --version need no display at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "record/RecordKinds.h"
#include "tests/support/TestFiles.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(20);

// A child process that is killed if the test leaves it running.
class Child {
public:
    // Environment entries without "=" are removed from the child's environment. Standard
    // output and error go to `outPath` (or nowhere, for `quiet`) when it is given.
    Child(std::vector<std::string> argv, std::vector<std::string> env, bool quiet = false,
          const std::string& outPath = "", const std::string& errPath = "") {
        pid_ = ::fork();
        if (pid_ != 0) return;
        for (std::string& e : env) {
            if (e.find('=') == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::putenv(e.data());
        }
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (quiet) {
            ::freopen("/dev/null", "w", stdout);
            ::freopen("/dev/null", "w", stderr);
        }
        if (!outPath.empty()) ::freopen(outPath.c_str(), "w", stdout);
        if (!errPath.empty()) ::freopen(errPath.c_str(), "w", stderr);
        ::execvp(args[0], args.data());
        std::_Exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or nothing if it did not end within the bound.
    pid_t pid() const { return pid_; }
    std::optional<int> wait(std::chrono::milliseconds bound) {
        const auto deadline = Clock::now() + bound;
        int status = 0;
        while (Clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return status_ = status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A virtual X display of its own, on a free display number that the server picks.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                                 "1024x768x24", "-nolisten", "tcp"},
                        std::vector<std::string>{}, true);
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char buffer[16] = {};
        if (::poll(&p, 1, 10000) == 1 && ::read(fds[0], buffer, sizeof buffer - 1) > 0) {
            name_.push_back(':');
            for (const char* d = buffer; *d >= '0' && *d <= '9'; ++d) name_.push_back(*d);
        }
        ::close(fds[0]);
    }
    const std::string& name() const { return name_; }

private:
    std::optional<Child> server_;
    std::string name_;
};

std::string windowName(xcb_connection_t* c, xcb_window_t w) {
    const auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return {};
    std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// Whether a window says it belongs to another one, as a dialog does.
bool isTransient(xcb_connection_t* c, xcb_window_t w) {
    const auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    const bool transient = reply && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return transient;
}

// The mapped top-level window with this title: a dialog (transient window) or a window of
// its own.
std::optional<xcb_window_t> mappedWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                                         bool dialog) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    std::optional<xcb_window_t> found;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            if (windowName(c, children[i]) != title) continue;
            if (isTransient(c, children[i]) != dialog) continue;
            auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE) found = children[i];
            std::free(attrs);
        }
        std::free(tree);
    }
    return found;
}

// That window once it is mapped, looked for until the bound.
std::optional<xcb_window_t> findWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                                       bool dialog = false) {
    const auto deadline = Clock::now() + kBound;
    while (Clock::now() < deadline) {
        if (const auto found = mappedWindow(c, root, title, dialog)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Whether no such window is mapped any more within the bound.
bool gone(xcb_connection_t* c, xcb_window_t root, const std::string& title, bool dialog = false) {
    const auto deadline = Clock::now() + kBound;
    while (mappedWindow(c, root, title, dialog)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The key that gives a keysym, and whether Shift goes with it (as for 'O' or '(').
struct KeyFor {
    xcb_keycode_t code = 0;
    bool shift = false;
};

KeyFor keyFor(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    KeyFor key;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        // The first two of a key's keysyms are its own, without and with Shift.
        for (int k = 0; k < count * map->keysyms_per_keycode && !key.code; ++k) {
            if (syms[k] != keysym || k % map->keysyms_per_keycode > 1) continue;
            key = {static_cast<xcb_keycode_t>(setup->min_keycode + k / map->keysyms_per_keycode),
                   k % map->keysyms_per_keycode == 1};
        }
        std::free(map);
    }
    return key;
}

xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t keysym) { return keyFor(c, keysym).code; }

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

enum class Ending { CtrlQ, CloseControl };

void PrintTo(Ending e, std::ostream* os) { *os << (e == Ending::CtrlQ ? "Ctrl+Q" : "the close control"); }

class ProcessTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ProcessTest, EndsAtOnceWithStatusZero) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    std::string displayVariable = "DISPLAY=";
    displayVariable += display.name();
    Child editor({TAVO_EDITOR_EXE}, {displayVariable, "QT_QPA_PLATFORM=xcb"});

    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto window = findWindow(c, root, "TAVO     v2.3");
    ASSERT_TRUE(window) << "the main window did not appear";

    if (GetParam() == Ending::CtrlQ) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, *window, XCB_CURRENT_TIME);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the window take the focus
        const xcb_keycode_t ctrl = keycodeFor(c, 0xffe3);                // Control_L
        const xcb_keycode_t q = keycodeFor(c, 'q');
        ASSERT_TRUE(ctrl && q);
        for (const auto& [type, code] : {std::pair{XCB_KEY_PRESS, ctrl}, std::pair{XCB_KEY_PRESS, q},
                                         std::pair{XCB_KEY_RELEASE, q}, std::pair{XCB_KEY_RELEASE, ctrl}})
            xcb_test_fake_input(c, static_cast<std::uint8_t>(type), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    } else {
        // What a window manager sends when the user clicks the title bar's close control.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = *window;
        event.type = atom(c, "WM_PROTOCOLS");
        event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);

    const auto status = editor.wait(kBound);
    xcb_disconnect(c);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ProcessTest, ::testing::Values(Ending::CtrlQ, Ending::CloseControl),
                         [](const auto& p) { return p.param == Ending::CtrlQ ? "CtrlQ" : "CloseControl"; });

// Without any display: what the program printed and its exit status.
struct Printed {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// `env` is set on top, as Child takes it.
Printed runWithoutDisplay(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const tavo::testing::TempFolder folder;
    const std::string out = (folder.path() / "out").string();
    const std::string err = (folder.path() / "err").string();
    std::vector<std::string> argv{TAVO_EDITOR_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    Printed printed;
    {
        std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        environment.insert(environment.end(), env.begin(), env.end());
        Child editor(argv, environment, false, out, err);
        printed.status = editor.wait(kBound);
    }
    const auto text = [](const std::string& path) {
        const tavo::testing::Bytes b = tavo::testing::contents(path);
        return std::string(b.begin(), b.end());
    };
    printed.out = text(out);
    printed.err = text(err);
    return printed;
}

TEST(EditorCommandLineTest, VersionAndHelpNeedNoDisplay) {
    const std::string version = std::string("tavo-editor ") + TAVO_VERSION + "\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"--version"}, version},
        {{"--version", "UNIT.MONS"}, version},
        {{"--help"}, "Usage: tavo-editor [OPTION]... [FILE | FOLDER]...\n"},
        {{"-h"}, "Usage: tavo-editor [OPTION]... [FILE | FOLDER]...\n"},
        {{"A.MONS", "--help"}, "Usage: tavo-editor [OPTION]... [FILE | FOLDER]...\n"},
    };
    for (const auto& [args, start] : rows) {
        SCOPED_TRACE(args.front());
        const Printed p = runWithoutDisplay(args);
        ASSERT_TRUE(p.status) << "did not end";
        ASSERT_TRUE(WIFEXITED(*p.status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(*p.status), 0) << p.err;
        EXPECT_TRUE(p.out.starts_with(start)) << p.out;
        EXPECT_EQ(p.err, "");
    }
    EXPECT_NE(runWithoutDisplay({"--help"}).out.find("--version"), std::string::npos);

    // A word that is no option is refused before a display is looked for.
    const Printed bad = runWithoutDisplay({"--bogus"});
    ASSERT_TRUE(bad.status) << "did not end";
    ASSERT_TRUE(WIFEXITED(*bad.status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*bad.status), 2) << bad.err;
    EXPECT_TRUE(bad.err.starts_with("tavo-editor: unknown option \"--bogus\"")) << bad.err;
}

// A display that is named but cannot be used, where Qt aborts with a message about
// reinstalling the application: the program says in one line which display it cannot use
// and why, and ends with status 1.
struct UnusableDisplay {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string says;  // the start of the line
};

void PrintTo(const UnusableDisplay& c, std::ostream* os) { *os << c.name; }

class UnusableDisplayTest : public ::testing::TestWithParam<UnusableDisplay> {};

TEST_P(UnusableDisplayTest, IsNamedInOneLineWithStatusOne) {
    const UnusableDisplay& c = GetParam();
    std::vector<std::string> args{"UNIT.MONS"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Printed p = runWithoutDisplay(args, c.env);
    ASSERT_TRUE(p.status) << "did not end";
    ASSERT_TRUE(WIFEXITED(*p.status)) << "ended by signal " << WTERMSIG(*p.status) << ": " << p.err;
    EXPECT_EQ(WEXITSTATUS(*p.status), 1) << p.err;
    EXPECT_TRUE(p.err.starts_with(c.says)) << p.err;
    EXPECT_GT(p.err.size(), c.says.size()) << "a reason follows";
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << "one line: " << p.err;
    EXPECT_EQ(p.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableDisplayTest,
    ::testing::Values(
        UnusableDisplay{"NoXServerAtDisplay", {"DISPLAY=:999"}, {}, "tavo-editor: cannot use the display named by DISPLAY=:999: "},
        UnusableDisplay{"XcbWithoutDisplay", {"QT_QPA_PLATFORM=xcb"}, {}, "tavo-editor: cannot use the display named by QT_QPA_PLATFORM=xcb: "},
        UnusableDisplay{"WaylandDisplayAlone", {"WAYLAND_DISPLAY=tavo-no-such-display"}, {},
                        "tavo-editor: cannot use the display named by WAYLAND_DISPLAY=tavo-no-such-display: "},
        UnusableDisplay{"UnknownPlatform", {}, {"-platform", "tavo-no-such-platform"},
                        "tavo-editor: cannot use the display named by -platform tavo-no-such-platform: "},
        UnusableDisplay{"PlatformWithoutValue", {"DISPLAY=:999"}, {"-platform"}, "tavo-editor: cannot use the display: -platform "}),
    [](const ::testing::TestParamInfo<UnusableDisplay>& c) { return std::string(c.param.name); });

// What a user does with the keyboard and the mouse, through the X server.
class Desk {
public:
    explicit Desk(xcb_connection_t* c)
        : c_(c), root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) {}
    xcb_window_t root() const { return root_; }

    // Gives the window the keyboard and waits until it has kept it for a moment: a window the
    // program showed just before may still take the focus for itself once it is mapped.
    void focus(xcb_window_t w) {
        const auto deadline = Clock::now() + kBound;
        int steady = 0;
        while (steady < 3 && Clock::now() < deadline) {
            if (focused() == w) {
                ++steady;
            } else {
                steady = 0;
                xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
                xcb_flush(c_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(focused(), w) << "the window did not keep the keyboard focus";
    }
    // One keystroke: the key of the keysym, with Shift where the keysym needs it, and with
    // Control for a chord such as Ctrl+S.
    void key(xcb_keysym_t keysym, bool withControl = false) {
        const xcb_keycode_t ctrl = keycodeFor(c_, 0xffe3);   // Control_L
        const xcb_keycode_t shift = keycodeFor(c_, 0xffe1);  // Shift_L
        const KeyFor key = keyFor(c_, keysym);
        ASSERT_TRUE(ctrl && shift && key.code) << "no key for keysym " << keysym;
        ++keystrokes_;
        if (withControl) fake(XCB_KEY_PRESS, ctrl);
        if (key.shift) fake(XCB_KEY_PRESS, shift);
        fake(XCB_KEY_PRESS, key.code);
        fake(XCB_KEY_RELEASE, key.code);
        if (key.shift) fake(XCB_KEY_RELEASE, shift);
        if (withControl) fake(XCB_KEY_RELEASE, ctrl);
        xcb_flush(c_);
    }
    void key(xcb_keysym_t keysym, int times) {
        for (int i = 0; i < times; ++i) key(keysym);
    }
    // A keystroke for each character.
    void type(const std::string& text) {
        for (char ch : text) key(static_cast<unsigned char>(ch));
    }
    // Another window of the program takes the keyboard, as Alt+Tab gives it on a desktop:
    // counted as one keystroke.
    void switchTo(xcb_window_t w) {
        ++keystrokes_;
        focus(w);
    }
    // The keystrokes sent so far.
    int keystrokes() const { return keystrokes_; }
    // A left click at a point of a window's client area, given in twips as the window's
    // definition places its controls. The client area fills the window below its menu bar.
    void click(xcb_window_t w, int clientWidth, int clientHeight, int x, int y) {
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto* origin =
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
        ASSERT_TRUE(geometry && origin);
        const auto px = [](int twips) { return (twips + 7) / 15; };
        const int rootX = origin->dst_x + geometry->width - px(clientWidth) + px(x);
        const int rootY = origin->dst_y + geometry->height - px(clientHeight) + px(y);
        std::free(geometry);
        std::free(origin);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(rootX), static_cast<std::int16_t>(rootY), 0);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        xcb_flush(c_);
    }

private:
    xcb_window_t focused() const {
        auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return w;
    }
    void fake(std::uint8_t type, xcb_keycode_t detail) {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_connection_t* c_;
    xcb_window_t root_;
    int keystrokes_ = 0;
};

// Whether a file came to hold these bytes within the bound.
bool becomes(const std::string& path, const tavo::testing::Bytes& expected) {
    return tavo::testing::becomes(path, expected, kBound);
}

// A spawn group file whose marks are all set already, so that Apply's mark rule keeps them.
tavo::testing::Bytes groupFile() {
    tavo::testing::Bytes b = tavo::testing::randomBytes(576 + 7, 52);
    for (std::size_t k = 0; k < 15; ++k) b[96 + 32 * k + 20] = b[96 + 32 * k + 21] = 255;
    return b;
}

TEST(EditorCommandLineTest, NamedFilesOpenInTheirEditorsAndAnUnknownOneIsReported) {
    tavo::testing::TempFolder folder;
    const tavo::testing::Bytes unit = tavo::testing::unitFileThatApplyKeeps();
    const tavo::testing::Bytes group = groupFile();
    const tavo::testing::Bytes notesBytes = {'n', 'o', 't', 'e', 's'};
    const std::string unitPath = folder.file("A.MONS", unit);
    const std::string notesPath = folder.file("notes.txt", notesBytes);
    const std::string groupPath = folder.file("B.PrGr", group);

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    Child editor({TAVO_EDITOR_EXE, unitPath, notesPath, groupPath},
                 {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    Desk desk(c);

    ASSERT_TRUE(findWindow(c, desk.root(), "TAVO     v2.3")) << "the main window did not appear";
    const auto mons = findWindow(c, desk.root(), "MONS Editor");
    ASSERT_TRUE(mons) << "the MONS editor did not appear";
    // The message about notes.txt, over the main window; the PRGR file opens once it is read.
    const auto message = findWindow(c, desk.root(), "TAVO     v2.3", true);
    ASSERT_TRUE(message) << "no message about the file of no known kind";
    desk.focus(*message);
    desk.key(0xff0d);  // Return
    const auto prgr = findWindow(c, desk.root(), "PRGR Editor");
    ASSERT_TRUE(prgr) << "the PRGR editor did not appear after the message";

    // One typed change in each editor, then Apply: the file gets exactly that change, so the
    // editor held the file's record.
    desk.focus(*mons);
    desk.key('a', true);  // select the sprite set box's text, where the focus starts
    desk.type("zq");
    desk.click(*mons, 6975, 6105, 5520 + 607, 5520 + 247);  // Apply
    tavo::testing::Bytes unitExpected = unit;
    unitExpected[68] = 'z';
    unitExpected[69] = 'q';
    unitExpected[70] = unitExpected[71] = ' ';
    EXPECT_TRUE(becomes(unitPath, unitExpected)) << "the MONS file did not get exactly the typed change";

    desk.focus(*prgr);
    desk.key('a', true);  // the number of Proj codes, where the focus starts
    desk.type("77");
    desk.click(*prgr, 4815, 7755, 3360 + 607, 240 + 247);  // Apply
    tavo::testing::Bytes groupExpected = group;
    groupExpected[69] = 77;
    EXPECT_TRUE(becomes(groupPath, groupExpected)) << "the PRGR file did not get exactly the typed change";
    EXPECT_EQ(tavo::testing::contents(notesPath), notesBytes);
    xcb_disconnect(c);
}

// A folder on the command line opens in the table of its kind, its first row's first field
// cell current: keys move to the Health cell, type a number, Return stores it and Ctrl+S
// writes exactly that byte of that file.
TEST(EditorCommandLineTest, AFolderOpensInItsTableAndKeysWriteOneCell) {
    const tavo::RecordKind& mons = *tavo::findKind("mons");
    int rights = 0;  // from the first field's column to Health's
    for (const tavo::ValueField& f : mons.fields) {
        if (f.name == "Health") break;
        rights += f.kind() == tavo::ValueKind::Opaque ? 0 : 1;
    }
    const std::size_t health = tavo::findField(mons, "Health")->ref.offset();
    tavo::testing::TempFolder folder;
    std::map<std::string, tavo::testing::Bytes> files;
    std::map<std::string, std::string> paths;
    for (const char* name : {"A.MONS", "b.mons"}) {
        tavo::testing::Bytes bytes = tavo::testing::randomBytes(576 + 9, static_cast<unsigned>(name[0]));
        bytes[health] = 7;
        files[name] = bytes;
        paths[name] = folder.file(name, bytes);
    }

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    Child editor({TAVO_EDITOR_EXE, folder.path().string()}, {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    Desk desk(c);
    const auto table = findWindow(c, desk.root(), "MONS Table - " + folder.path().filename().string());
    ASSERT_TRUE(table) << "the MONS table did not appear";
    desk.focus(*table);
    for (int i = 0; i < rights; ++i) desk.key(0xff53);  // Right
    desk.type("123");
    desk.key(0xff0d);  // Return
    desk.key('s', true);
    tavo::testing::Bytes expected = files["A.MONS"];
    expected[health] = 123;
    EXPECT_TRUE(becomes(paths["A.MONS"], expected)) << "A.MONS did not get exactly the typed Health";
    EXPECT_EQ(tavo::testing::contents(paths["b.mons"]), files["b.mons"]);
    xcb_disconnect(c);
}

// Watches a folder for files that a program has read: opened and closed again without
// writing, as inotify tells it.
class ReadWatch {
public:
    explicit ReadWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_NOWRITE);
    }
    ~ReadWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Whether each of these files was read within the bound.
    bool allRead(std::set<std::string> names) {
        const auto deadline = Clock::now() + kBound;
        alignas(inotify_event) char buffer[4096];
        while (fd_ >= 0 && !names.empty() && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names.erase(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names.empty();
    }

private:
    int fd_;
};

// Whether, within the bound, the process runs no thread under its own name but its main one:
// the table windows' readers, which have no name of their own, have all ended, and so have
// handed every row over to their windows.
bool readersEnd(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::string own = [&] {
        tavo::testing::Bytes b = tavo::testing::contents(tasks.string() + "/" + std::to_string(pid) + "/comm");
        return std::string(b.begin(), b.end());
    }();
    const auto deadline = Clock::now() + kBound;
    while (Clock::now() < deadline) {
        int unnamed = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            if (task.path().filename() == std::to_string(pid)) continue;
            const tavo::testing::Bytes b = tavo::testing::contents((task.path() / "comm").string());
            unnamed += std::string(b.begin(), b.end()) == own;
        }
        if (!error && unnamed == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

using Folder = std::map<std::string, tavo::testing::Bytes>;

// Every file of the folder with its bytes.
Folder folderContents(const std::filesystem::path& folder) {
    Folder files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = tavo::testing::contents(entry.path().string());
    return files;
}

// Whether the folder came to hold exactly these files with exactly these bytes within the
// bound; `why` names the first difference otherwise.
bool folderBecomes(const std::filesystem::path& folder, const Folder& expected, std::string& why) {
    const auto deadline = Clock::now() + kBound;
    while (true) {
        const Folder now = folderContents(folder);
        if (now == expected) return true;
        if (Clock::now() >= deadline) {
            for (const auto& [name, bytes] : now)
                if (!expected.contains(name)) return why = "a file " + name + " that should not be there", false;
            for (const auto& [name, bytes] : expected) {
                if (!now.contains(name)) return why = name + " is missing", false;
                if (now.at(name) == bytes) continue;
                std::size_t at = 0;
                while (at < bytes.size() && at < now.at(name).size() && bytes[at] == now.at(name)[at]) ++at;
                return why = name + " differs first at byte " + std::to_string(at), false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A modder's balancing task, done by keys alone in the three tables that `tavo-editor
// FOLDER` opens over a folder of 200 units, 30 projectiles and 20 spawn groups: (a) every
// unit that costs more than 100 gets 10 % more health, rounded (the fixture's health is at
// most 231, so that no value goes beyond a byte and Clamp stays clear): the filter keeps
// those units, their Health cells are selected and Set Cells gives them Health * 1.1 with
// Round ticked; (b) one projectile's damage is typed over; (c) a spawn group gets a third
// entry in its first unused one. Each table's Ctrl+S writes it. Fewer than 60 keystrokes in
// all, each key or chord one and each typed character one, a switch to another window one
// (as Alt+Tab; the dialog takes the keyboard and gives it back as a desktop has it do);
// afterwards the folder holds exactly the bytes worked out here from the fixture's, file by
// file, and nothing else.
TEST(TableProcessTest, ABalancingTaskByKeysWritesExactlyItsBytes) {
    tavo::testing::TempFolder folder;
    Folder files;
    const auto add = [&](const std::string& name, std::size_t record, unsigned seed) -> tavo::testing::Bytes& {
        // Some files have bytes behind the record, which come back as they were.
        return files[name] = tavo::testing::randomBytes(record + seed % 3 * 17, seed);
    };
    const auto numbered = [](const char* stem, int n, int width, const char* extension) {
        std::string digits = std::to_string(n);
        return stem + std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits + extension;
    };
    constexpr std::size_t health = 360, cost = 479, damage = 177;  // MONS, MONS, PROJ
    for (int i = 1; i <= 200; ++i) {
        tavo::testing::Bytes& unit = add(numbered("Unit ", i, 3, ".MONS"), 576, static_cast<unsigned>(i));
        unit[health] = static_cast<std::uint8_t>(1 + unit[health] % 231);
    }
    for (int i = 1; i <= 30; ++i) add(numbered("Shot ", i, 2, ".PROJ"), 256, static_cast<unsigned>(1000 + i));
    for (int i = 1; i <= 20; ++i) add(numbered("Group ", i, 2, ".PRGR"), 576, static_cast<unsigned>(2000 + i));
    // The group to extend: two entries in use, the others all zero; the third is added.
    const std::string group = "Group 02.PRGR";
    constexpr int added = 3;
    const auto entry = [](int k) { return std::size_t{96} + 32 * static_cast<std::size_t>(k - 1); };
    for (int k = 1; k <= 15; ++k) {
        const char* name = k == 1 ? "GOB1" : k == 2 ? "GOB2" : nullptr;  // k < added
        for (std::size_t b = 0; b < 32; ++b) files[group][entry(k) + b] = name && b < 4 ? name[b] : 0;
    }
    for (const auto& [name, bytes] : files) folder.file(name, bytes);

    // What the task makes of them, from the bytes alone.
    Folder expected = files;
    for (auto& [name, bytes] : expected)
        if (name.ends_with(".MONS") && bytes[cost] > 100) bytes[health] = static_cast<std::uint8_t>((bytes[health] * 11 + 5) / 10);
    expected["Shot 02.PROJ"][damage] = 42;
    tavo::testing::Bytes& extended = expected[group];
    for (std::size_t b = 0; b < 4; ++b) extended[entry(added) + b] = static_cast<std::uint8_t>("ORC1"[b]);
    extended[entry(added) + 9] = 3;  // FirstNum, SecondNum, ThirdNum
    extended[entry(added) + 11] = 4;
    extended[entry(added) + 15] = 5;
    // Apply's marks on every entry of the group it writes: the first always, the second
    // where the entry's name is not empty.
    for (int k = 1; k <= 15; ++k) {
        extended[entry(k) + 20] = 255;
        if (extended[entry(k)] != 0) extended[entry(k) + 21] = 255;
    }

    // The columns the keys go through: End goes to the last one, Left steps back from there.
    const auto columnsFromEnd = [](const char* kind, const char* field) {
        const tavo::RecordKind& k = *tavo::findKind(kind);
        int from = -1, last = 0;
        for (const tavo::ValueField& f : k.fields) {
            if (f.kind() == tavo::ValueKind::Opaque) continue;
            if (f.name == field) from = last;
            ++last;
        }
        return last - 1 - from;
    };
    ASSERT_EQ(tavo::findField(*tavo::findKind("mons"), "Health")->ref.offset(), health);
    ASSERT_EQ(tavo::findField(*tavo::findKind("mons"), "Cost")->ref.offset(), cost);
    ASSERT_EQ(tavo::findField(*tavo::findKind("proj"), "Damage")->ref.offset(), damage);

    ReadWatch reads(folder.path());
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    Child editor({TAVO_EDITOR_EXE, folder.path().string()}, {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    Desk desk(c);
    const std::string in = " - " + folder.path().filename().string();
    const auto units = findWindow(c, desk.root(), "MONS Table" + in);
    const auto shots = findWindow(c, desk.root(), "PROJ Table" + in);
    const auto groups = findWindow(c, desk.root(), "PRGR Table" + in);
    ASSERT_TRUE(units && shots && groups) << "the three tables did not appear";
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    ASSERT_TRUE(reads.allRead(names)) << "not every file was read";
    ASSERT_TRUE(readersEnd(editor.pid())) << "the tables did not finish reading";
    std::string why;

    // (a) In the units' table, its first row's first field cell current.
    desk.focus(*units);
    desk.key('f', true);  // the filter
    desk.type("Cost>100");
    desk.key(0xff0d);  // Return: back in the table, in the first row shown
    desk.key(0xff57);  // End: the last column, Cost
    desk.key(0xff51, columnsFromEnd("mons", "Health"));  // Left to Health
    desk.key(' ', true);  // the column's cells of the rows kept
    desk.key('e', true);  // Set Cells...
    const auto setCells = findWindow(c, desk.root(), "Set Cells", true);
    ASSERT_TRUE(setCells) << "Set Cells did not open";
    desk.focus(*setCells);
    desk.type("Health*1.1");
    desk.key(0xff09);  // Tab to Round
    desk.key(' ');     // ticks it
    desk.key(0xff0d);  // Return: OK
    ASSERT_TRUE(gone(c, desk.root(), "Set Cells", true)) << "Set Cells did not close";
    desk.focus(*units);
    desk.key('s', true);  // Apply
    Folder afterUnits = files;
    for (auto& [name, bytes] : afterUnits)
        if (name.ends_with(".MONS")) bytes = expected[name];
    EXPECT_TRUE(folderBecomes(folder.path(), afterUnits, why)) << "after the units: " << why;

    // (b) The second projectile's Damage.
    desk.switchTo(*shots);
    desk.key(0xff54);  // Down
    desk.key(0xff57);  // End: Radius
    desk.key(0xff51, columnsFromEnd("proj", "Damage"));
    desk.type("42");
    desk.key('s', true);  // Apply stores the cell first

    // (c) The second group's third entry: Ctrl+Right goes from entry to entry.
    desk.switchTo(*groups);
    desk.key(0xff54);  // Down
    for (int k = 1; k <= added; ++k) desk.key(0xff53, true);  // Ctrl+Right from Number to Spawn1, 2, 3
    desk.type("ORC1");
    for (const char* number : {"3", "4", "5"}) {
        desk.key(0xff09);  // Tab stores and moves right
        desk.type(number);
    }
    desk.key('s', true);

    EXPECT_TRUE(folderBecomes(folder.path(), expected, why)) << why;
    EXPECT_LT(desk.keystrokes(), 60);
    ::testing::Test::RecordProperty("keystrokes", desk.keystrokes());
    xcb_disconnect(c);
}

// --mods opens the folders named, a base and its mods, in the layers view; a base alone is
// refused before a display is looked for.
TEST(EditorCommandLineTest, ModsOpenTheLayersViewAndABaseAloneIsRefused) {
    tavo::testing::TempFolder folder;
    const tavo::testing::Bytes unit = tavo::testing::randomBytes(576, 9);
    tavo::testing::Bytes changed = unit;
    changed[100] ^= 1;
    for (const char* layer : {"base", "mod"}) std::filesystem::create_directory(folder.path() / layer);
    folder.file("base/U.MONS", unit);
    folder.file("mod/U.MONS", changed);
    const std::string base = folder.pathTo("base");

    const Printed alone = runWithoutDisplay({"--mods", base});
    ASSERT_TRUE(alone.status) << "did not end";
    ASSERT_TRUE(WIFEXITED(*alone.status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*alone.status), 2) << alone.err;
    EXPECT_TRUE(alone.err.starts_with("tavo-editor: --mods needs the base game's folder")) << alone.err;

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    Child editor({TAVO_EDITOR_EXE, "--mods", base, folder.pathTo("mod")},
                 {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    Desk desk(c);
    EXPECT_TRUE(findWindow(c, desk.root(), "Mods")) << "the layers view did not appear";
    xcb_disconnect(c);
}

// A window manager of the plainest kind on a display of its own: every top-level window that
// asks to be mapped gets a frame with a title bar `title` pixels high and a border of
// `border` pixels on the other sides, placed by the window's gravity as ICCCM asks (static:
// the window stays where it asked to be and its frame goes around it; north-west: the frame
// goes there). Runs on a thread of its own until it is destroyed.
class FramingWindowManager {
public:
    FramingWindowManager(const std::string& display, int title, int border) : title_(title), border_(border) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask));
        running_ = !error;
        std::free(error);
        if (running_) thread_ = std::thread([this] { run(); });
    }
    ~FramingWindowManager() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        xcb_disconnect(c_);
    }
    bool running() const { return running_; }

private:
    static std::uint32_t u32(int v) { return static_cast<std::uint32_t>(v); }

    struct Framed {
        xcb_window_t frame;
        int x, y, width, height;  // of the window, in root coordinates
    };

    // The window's gravity from its size hints; north-west when it names none.
    bool staticGravity(xcb_window_t w) {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
        bool result = false;
        if (reply && xcb_get_property_value_length(reply) >= 18 * 4) {
            const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            constexpr std::uint32_t winGravityFlag = 1u << 9, staticGravityValue = 10;
            result = (hints[0] & winGravityFlag) && hints[17] == staticGravityValue;
        }
        std::free(reply);
        return result;
    }
    // Where a frame goes for a window that asks to stand at x, y.
    void place(xcb_window_t w, Framed& f, int x, int y) {
        if (staticGravity(w)) {
            f.x = x;
            f.y = y;
        } else {
            f.x = x + border_;
            f.y = y + title_;
        }
        const std::uint32_t frame[] = {u32(f.x - border_),
                                       u32(f.y - title_),
                                       u32(f.width + 2 * border_),
                                       u32(f.height + title_ + border_)};
        xcb_configure_window(c_, f.frame,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             frame);
        const std::uint32_t inside[] = {u32(border_), u32(title_),
                                        u32(f.width), u32(f.height)};
        xcb_configure_window(c_, w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             inside);
        // The synthetic notice ICCCM asks for: where the window now stands on the root.
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = notice.window = w;
        notice.x = static_cast<std::int16_t>(f.x);
        notice.y = static_cast<std::int16_t>(f.y);
        notice.width = static_cast<std::uint16_t>(f.width);
        notice.height = static_cast<std::uint16_t>(f.height);
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    }
    void mapRequest(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        if (!g) return;
        Framed f{xcb_generate_id(c_), 0, 0, g->width, g->height};
        const int x = g->x, y = g->y;
        std::free(g);
        const std::uint32_t events =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, f.frame, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
        xcb_reparent_window(c_, w, f.frame, i16(border_), i16(title_));
        place(w, f, x, y);
        xcb_map_window(c_, w);
        xcb_map_window(c_, f.frame);
        framed_[w] = f;
    }
    void configureRequest(const xcb_configure_request_event_t& e) {
        const auto it = framed_.find(e.window);
        if (it == framed_.end()) {
            // Not framed yet: do as asked.
            std::vector<std::uint32_t> values;
            const std::uint16_t mask = e.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                       XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
            if (mask & XCB_CONFIG_WINDOW_X) values.push_back(u32(e.x));
            if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(u32(e.y));
            if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(e.width);
            if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(e.height);
            xcb_configure_window(c_, e.window, mask, values.data());
            return;
        }
        Framed& f = it->second;
        if (e.value_mask & XCB_CONFIG_WINDOW_WIDTH) f.width = e.width;
        if (e.value_mask & XCB_CONFIG_WINDOW_HEIGHT) f.height = e.height;
        const bool moves = e.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
        const int frameX = f.x - (staticGravity(e.window) ? 0 : border_);
        const int frameY = f.y - (staticGravity(e.window) ? 0 : title_);
        place(e.window, f, moves && (e.value_mask & XCB_CONFIG_WINDOW_X) ? e.x : frameX,
              moves && (e.value_mask & XCB_CONFIG_WINDOW_Y) ? e.y : frameY);
    }
    void run() {
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (running_) {
            ::poll(&p, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                switch (event->response_type & 0x7f) {
                case XCB_MAP_REQUEST:
                    mapRequest(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                    break;
                case XCB_CONFIGURE_REQUEST:
                    configureRequest(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                    break;
                default: break;
                }
                std::free(event);
            }
            xcb_flush(c_);
        }
    }

    int title_, border_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::atomic<bool> running_ = false;
    std::map<xcb_window_t, Framed> framed_;
    std::thread thread_;
};

struct Rect {
    int x, y, width, height;
};

// The mapped window of that title inside one of the frames on the root window; a dialog
// (transient window) or a window of its own.
std::optional<xcb_window_t> framedWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                                         bool dialog = false) {
    std::optional<xcb_window_t> found;
    auto* frames = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    for (int i = 0; frames && i < xcb_query_tree_children_length(frames) && !found; ++i) {
        const xcb_window_t frame = xcb_query_tree_children(frames)[i];
        auto* inside = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        for (int k = 0; inside && k < xcb_query_tree_children_length(inside) && !found; ++k) {
            const xcb_window_t w = xcb_query_tree_children(inside)[k];
            auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && windowName(c, w) == title &&
                isTransient(c, w) == dialog)
                found = w;
            std::free(attrs);
        }
        std::free(inside);
    }
    std::free(frames);
    return found;
}

// A window's rectangle on the root window; for a framed window, its frame's.
Rect onRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, bool frame) {
    if (frame) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (tree) w = tree->parent;
        std::free(tree);
    }
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    constexpr int nowhere = -10000;
    Rect r{origin ? origin->dst_x : nowhere, origin ? origin->dst_y : nowhere, g ? g->width : 0,
           g ? g->height : 0};
    std::free(g);
    std::free(origin);
    return r;
}

// The MONS and PROJ editors put their client area at 10, 29 pixels. Under a title bar that
// fits above it the window stays there; under a higher one the window moves down just
// enough that its frame starts at the top of the screen, and stays at its left edge. So it
// does while the message about a file too short for the record is up over it.
TEST(FixedPlaceTest, FramesStartOnTheScreen) {
    struct Row {
        const char* file;
        const char* title;
        int titleBar;
        int border;
        std::size_t bytes = 576;  // fewer than the record's bring up a message
    };
    const Row rows[] = {
        {"A.MONS", "MONS Editor", 40, 4}, {"A.PROJ", "PROJ Editor", 40, 4}, {"A.MONS", "MONS Editor", 3, 2},
        {"A.PROJ", "PROJ Editor", 3, 2},  {"short.PROJ", "PROJ Editor", 40, 4, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " under a title bar of " + std::to_string(row.titleBar));
        tavo::testing::TempFolder folder;
        const std::string path = folder.file(row.file, tavo::testing::randomBytes(row.bytes, 7));
        VirtualDisplay display;
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
        FramingWindowManager manager(display.name(), row.titleBar, row.border);
        ASSERT_TRUE(manager.running());
        Child editor({TAVO_EDITOR_EXE, path}, {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
        xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

        std::optional<xcb_window_t> window;
        const auto deadline = Clock::now() + kBound;
        while (!window && Clock::now() < deadline) {
            window = framedWindow(c, root, row.title);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(window) << "the editor did not appear";
        const bool tooShort = row.bytes < 576;
        while (tooShort && !framedWindow(c, root, row.title, true) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(tooShort, framedWindow(c, root, row.title, true).has_value()) << "the message";
        // Once it has settled: the window system's answers stay the same for a while.
        Rect frame{}, client{};
        for (int settled = 0; settled < 6 && Clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Rect f = onRoot(c, root, *window, true), w = onRoot(c, root, *window, false);
            const bool same = f.x == frame.x && f.y == frame.y && w.x == client.x && w.y == client.y;
            settled = same ? settled + 1 : 0;
            frame = f;
            client = w;
        }
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_EQ(client.x, 10) << "the client area keeps its left edge";
        if (row.titleBar > 20) {
            EXPECT_EQ(frame.y, 0) << "moved down just enough";
        } else {
            EXPECT_EQ(client.y, frame.y + row.titleBar);
            EXPECT_GT(frame.y, 0) << "left where it stands when its frame fits";
        }
        xcb_disconnect(c);
    }
}

}  // namespace
