// The real program on Windows, started as a user starts it (under Wine, on the X display that
// scripts/test-windows gives it): a unit file named beyond ASCII opens from the command line
// in the MONS editor, which holds the file's record, so that Apply after one typed change
// writes exactly that change; closing the main window ends the program with status 0. Driven
// through Windows' own input, as a user's keyboard and mouse.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

using Clock = std::chrono::steady_clock;
// Wine starts a program of the graphical subsystem, with its fonts, in seconds.
constexpr auto kBound = std::chrono::seconds(40);

std::wstring wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// A started program that is ended if the test leaves it running.
class Program {
public:
    explicit Program(std::wstring commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &info_);
    }
    ~Program() {
        if (!started_) return;
        if (::WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(info_.hProcess, 99);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }
    bool started() const { return started_; }
    DWORD id() const { return info_.dwProcessId; }
    std::optional<DWORD> wait() const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count();
        if (::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return std::nullopt;
        DWORD status = 0;
        ::GetExitCodeProcess(info_.hProcess, &status);
        return status;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

struct Search {
    DWORD process;
    const wchar_t* title;
    HWND found;
};

// The visible top-level window of the process with this title, looked for until the bound.
std::optional<HWND> findWindow(const Program& program, const wchar_t* title) {
    const auto deadline = Clock::now() + kBound;
    while (Clock::now() < deadline) {
        Search search{program.id(), title, nullptr};
        ::EnumWindows(
            [](HWND w, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(w, &process);
                wchar_t text[256] = {};
                ::GetWindowTextW(w, text, 256);
                if (process != s->process || !::IsWindowVisible(w) || std::wstring(text) != s->title) return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// Brings the window to the front and waits until it has kept the keyboard for a moment: a
// window the program showed just before may still take it for itself.
void focus(HWND w) {
    const auto deadline = Clock::now() + kBound;
    int steady = 0;
    while (steady < 3 && Clock::now() < deadline) {
        if (::GetForegroundWindow() == w) {
            ++steady;
        } else {
            steady = 0;
            ::SetForegroundWindow(w);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(::GetForegroundWindow(), w) << "the window did not keep the keyboard focus";
}

void send(std::vector<INPUT> inputs) {
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

INPUT keyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void key(WORD key, bool withControl = false) {
    std::vector<INPUT> inputs;
    if (withControl) inputs.push_back(keyInput(VK_CONTROL, false));
    inputs.push_back(keyInput(key, false));
    inputs.push_back(keyInput(key, true));
    if (withControl) inputs.push_back(keyInput(VK_CONTROL, true));
    send(inputs);
}

// A left click at a point of the window's client area, given in twips as the window's
// definition places its controls; that client area fills the window's below its menu bar.
void click(HWND w, int clientWidth, int clientHeight, int x, int y) {
    RECT client{};
    POINT origin{0, 0};
    ASSERT_TRUE(::GetClientRect(w, &client) && ::ClientToScreen(w, &origin));
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const int screenX = origin.x + client.right - px(clientWidth) + px(x);
    const int screenY = origin.y + client.bottom - px(clientHeight) + px(y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = screenX * 65536 / ::GetSystemMetrics(SM_CXSCREEN);
    move.mi.dy = screenY * 65536 / ::GetSystemMetrics(SM_CYSCREEN);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    INPUT up = down;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    send({move});
    send({down, up});
}

// Whether a file came to hold these bytes within the bound.
bool becomes(const std::string& path, const tavo::testing::Bytes& expected) {
    return tavo::testing::becomes(path, expected, kBound);
}

TEST(WindowsProcessTest, FileNamedBeyondAsciiOpensAndApplyWritesExactlyTheTypedChange) {
    ASSERT_GT(::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0), 0u)
        << "Wine needs an X display to show the windows: scripts/test-windows starts one "
           "(or set TAVO_WINE_DISPLAY to one for cmake/wine-run)";
    const tavo::testing::TempFolder folder;
    const tavo::testing::Bytes unit = tavo::testing::unitFileThatApplyKeeps();
    const std::string unitPath = folder.file("Drachenz\u00e4hmer \u0417\u043c\u0435\u0439.MONS", unit);

    Program editor(L"\"" + wide(TAVO_EDITOR_EXE) + L"\" \"" + wide(unitPath) + L"\"");
    ASSERT_TRUE(editor.started()) << "tavo-editor.exe did not start: error " << ::GetLastError();
    const auto main = findWindow(editor, L"TAVO     v2.3");
    ASSERT_TRUE(main) << "the main window did not appear";
    const auto mons = findWindow(editor, L"MONS Editor");
    ASSERT_TRUE(mons) << "the MONS editor did not appear";

    focus(*mons);
    key('A', true);  // select the sprite set box's text, where the focus starts
    key('Z');
    key('Q');
    click(*mons, 6975, 6105, 5520 + 607, 5520 + 247);  // Apply
    tavo::testing::Bytes expected = unit;
    expected[68] = 'z';
    expected[69] = 'q';
    expected[70] = expected[71] = ' ';
    EXPECT_TRUE(becomes(unitPath, expected)) << "the unit file did not get exactly the typed change";

    ::PostMessageW(*main, WM_CLOSE, 0, 0);
    const auto status = editor.wait();
    ASSERT_TRUE(status) << "the program did not end when its main window was closed";
    EXPECT_EQ(*status, 0u);
}

// Whether the window's frame lies wholly on the free area of the screen that holds it,
// looked at until it does or the bound has passed (the program places it as it shows).
bool staysOnScreen(HWND w) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        RECT frame{};
        MONITORINFO screen{};
        screen.cbSize = sizeof screen;
        const bool known = ::GetWindowRect(w, &frame) &&
                           ::GetMonitorInfoW(::MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &screen);
        const RECT& area = screen.rcWork;
        if (known && frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
            frame.bottom <= area.bottom)
            return true;
        if (Clock::now() > deadline) {
            POINT client{0, 0};
            ::ClientToScreen(w, &client);
            ADD_FAILURE() << "(client at " << client.x << ", " << client.y << ") the frame " << frame.left << ", " << frame.top << " - " << frame.right << ", "
                          << frame.bottom << " reaches past the screen's free area " << area.left << ", " << area.top
                          << " - " << area.right << ", " << area.bottom;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Edit > Header once showed its view centred on the editor, which stands near the screen's
// top left corner, so that its frame began above and left of the screen; File > Open's
// dialog is titled for the editor's kind. Both lie wholly on the screen.
TEST(WindowsProcessTest, TheHeaderViewAndTheOpenDialogLieOnTheScreen) {
    ASSERT_GT(::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0), 0u)
        << "Wine needs an X display to show the windows: scripts/test-windows starts one";
    const tavo::testing::TempFolder folder;
    const std::string unitPath = folder.file("unit.MONS", tavo::testing::unitFileThatApplyKeeps());
    Program editor(L"\"" + wide(TAVO_EDITOR_EXE) + L"\" \"" + wide(unitPath) + L"\"");
    ASSERT_TRUE(editor.started()) << "tavo-editor.exe did not start: error " << ::GetLastError();
    const auto main = findWindow(editor, L"TAVO     v2.3");
    const auto mons = findWindow(editor, L"MONS Editor");
    ASSERT_TRUE(main && mons) << "the editor did not appear";

    focus(*mons);
    send({keyInput(VK_MENU, false), keyInput('F', false), keyInput('F', true), keyInput(VK_MENU, true)});
    key(VK_RIGHT);   // the Edit menu, Header first
    key(VK_RETURN);
    const auto header = findWindow(editor, L"MONS Editor - Header");
    ASSERT_TRUE(header) << "Edit > Header showed no view";
    EXPECT_TRUE(staysOnScreen(*header));

    focus(*mons);
    send({keyInput(VK_MENU, false), keyInput('F', false), keyInput('F', true), keyInput(VK_MENU, true)});
    key('O');  // Open MONS...
    const auto dialog = findWindow(editor, L"Open MONS File");
    ASSERT_TRUE(dialog) << "File > Open showed no dialog titled for MONS files";
    EXPECT_TRUE(staysOnScreen(*dialog));
    ::PostMessageW(*dialog, WM_CLOSE, 0, 0);

    // The dialog, cancelled, leaves the editor to close with the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::PostMessageW(*main, WM_CLOSE, 0, 0);
    const auto status = editor.wait();
    ASSERT_TRUE(status) << "the program did not end when its main window was closed";
    EXPECT_EQ(*status, 0u);
}

}  // namespace
