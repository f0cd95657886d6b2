// The real program, started as a user starts it on a (virtual) X display, ends at once and
// cleanly when the user presses Ctrl+Q or closes the main window.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(20);

// A child process that is killed if the test leaves it running.
class Child {
public:
    Child(std::vector<std::string> argv, std::vector<std::string> env, bool quiet = false) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        for (std::string& e : env) ::putenv(e.data());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (quiet) {
            ::freopen("/dev/null", "w", stdout);
            ::freopen("/dev/null", "w", stderr);
        }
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

// The top-level window with this title once it is mapped, looked for until the bound.
std::optional<xcb_window_t> findWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title) {
    const auto deadline = Clock::now() + kBound;
    while (Clock::now() < deadline) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        std::optional<xcb_window_t> found;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                if (windowName(c, children[i]) != title) continue;
                auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
                if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE) found = children[i];
                std::free(attrs);
            }
            std::free(tree);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count * map->keysyms_per_keycode && !code; ++k)
            if (syms[k] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + k / map->keysyms_per_keycode);
        std::free(map);
    }
    return code;
}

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

}  // namespace
