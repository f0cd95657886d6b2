/*
 * Stands in for a real window by keeping the state of a form's controls in memory and playing the
 * user from scripts. The constructor builds the control and command tables from the form, and
 * later calls look names up there, so a misspelt name or a wrong kind throws std::logic_error
 * instead of passing unnoticed. Code under test registers handlers, which a test then triggers
 * with fire, requestClose or dropFile. Dialogs and questions are recorded and answered from queues
 * that the test must fill beforehand.
 */
#include "tests/support/FakeWindow.h"

#include <algorithm>
#include <stdexcept>

namespace tavo::testing {

// Keeps a reference to the form, not a copy, so the form must outlive the window. Text boxes start
// empty and without a limit.
FakeWindow::FakeWindow(const Form& form) : form_(form) {
    for (const FormControl& c : form.controls) {
        if (!controls_.emplace(c.name, Control{c.kind, c.group, {}, c.checked}).second)
            throw std::logic_error(form.name + " repeats the control name " + c.name);
        // Buttons and menu entries share this one table, which is how setCommandEnabled and
        // enabled treat both alike.
        if (c.kind == ControlKind::CommandButton) enabled_[c.name] = c.enabled;
    }
    for (const FormMenu& m : form.menus)
        for (const MenuEntry& e : m.entries) enabled_[e.name] = e.enabled;
}

FakeWindow::Control& FakeWindow::control(const std::string& name, ControlKind kind) {
    const auto it = controls_.find(name);
    if (it == controls_.end()) throw std::logic_error(form_.name + " has no control " + name);
    if (it->second.kind != kind) throw std::logic_error(form_.name + "." + name + " is another kind of control");
    return it->second;
}

const FakeWindow::Control& FakeWindow::control(const std::string& name, ControlKind kind) const {
    // The cast is sound because the other overload only looks up and changes nothing; the result
    // becomes const again on return.
    return const_cast<FakeWindow*>(this)->control(name, kind);
}

std::string FakeWindow::text(const std::string& name) const { return control(name, ControlKind::TextBox).text; }

void FakeWindow::setText(const std::string& name, const std::string& value) {
    Control& box = control(name, ControlKind::TextBox);
    // With the default limit of npos, substr keeps the whole value.
    box.text = value.substr(0, box.limit);
}

void FakeWindow::setTextLimit(const std::string& name, std::size_t characters) {
    Control& box = control(name, ControlKind::TextBox);
    box.limit = characters;
    // Taking the smaller size means resize can only cut; a raised limit never pads the text with
    // NULs.
    box.text.resize(std::min(box.text.size(), characters));
}

void FakeWindow::type(const std::string& name, const std::string& typed) {
    Control& box = control(name, ControlKind::TextBox);
    // An empty text also gives npos here, so it is ruled out first.
    const bool onlyNul = !box.text.empty() && box.text.find_first_not_of('\0') == std::string::npos;
    if (onlyNul && !typed.empty()) box.text.clear();
    // The inner min keeps the unsigned subtraction from wrapping. With limit 5 and text "abc",
    // room is 2, so typing "xyz" leaves "abcxy".
    const std::size_t room = box.limit - std::min(box.limit, box.text.size());
    box.text += typed.substr(0, room);
}

bool FakeWindow::checked(const std::string& name) const { return control(name, ControlKind::CheckBox).on; }

void FakeWindow::setChecked(const std::string& name, bool on) { control(name, ControlKind::CheckBox).on = on; }

bool FakeWindow::selected(const std::string& name) const { return control(name, ControlKind::OptionButton).on; }

void FakeWindow::setSelected(const std::string& name, bool on) {
    Control& option = control(name, ControlKind::OptionButton);
    // Turning an option on first clears its whole group, itself included, so the assignment after
    // the loop must come last. Turning one off touches no other, which can leave a group with none
    // selected.
    if (on)
        for (auto& [other, c] : controls_)
            if (c.kind == ControlKind::OptionButton && c.group == option.group) c.on = false;
    option.on = on;
}

// A command is a menu entry or a button.
void FakeWindow::onCommand(const std::string& name, std::function<void()> handler) {
    // Called only for its check: a name that is no menu entry must be a command button, or this
    // throws. A second registration replaces the first handler.
    if (!form_.menuEntry(name)) control(name, ControlKind::CommandButton);
    commands_[name] = std::move(handler);
}

void FakeWindow::setCommandEnabled(const std::string& name, bool on) {
    // Uses find because operator[] would quietly add an unknown name as a new command.
    const auto it = enabled_.find(name);
    if (it == enabled_.end()) throw std::logic_error(form_.name + " has no command " + name);
    it->second = on;
}

bool FakeWindow::enabled(const std::string& name) const {
    const auto it = enabled_.find(name);
    if (it == enabled_.end()) throw std::logic_error(form_.name + " has no command " + name);
    return it->second;
}

std::optional<std::string> FakeWindow::chooseFile(const FileChoice& choice) {
    // The request is recorded before the answer is looked for, so it can be inspected even when
    // the missing answer throws.
    dialogFolders.push_back(choice.startFolder);
    dialogs.push_back(choice);
    if (fileAnswers.empty()) throw std::logic_error("the test gave no answer for the file dialog");
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    // An empty path in the script counts as no file chosen, just like nullopt.
    if (answer && answer->empty()) return std::nullopt;
    return answer;
}

void FakeWindow::reportError(const std::string& message, const std::string& focusControl) {
    // An empty focus name means no control is to get the focus. Another name must exist in the
    // form, whatever its kind, and a bad one throws before the error is recorded.
    if (!focusControl.empty() && !form_.control(focusControl))
        throw std::logic_error(form_.name + " has no control " + focusControl);
    errors.push_back({message, focusControl});
}

Question::Choice FakeWindow::ask(const Question& question) {
    questions.push_back(question);
    if (questionAnswers.empty()) throw std::logic_error("the test gave no answer for: " + question.text);
    const Question::Choice answer = questionAnswers.front();
    questionAnswers.pop_front();
    // Alternative and Further are valid only when the question has a text for them, so a script
    // cannot pick a choice the user would not be offered.
    if ((answer == Question::Choice::Alternative && question.alternative.empty()) ||
        (answer == Question::Choice::Further && question.further.empty()))
        throw std::logic_error("the test chose a choice that the question lacks: " + question.text);
    return answer;
}

void FakeWindow::fire(const std::string& name) {
    // The handler is looked up before the enabled state, so firing a command without one throws
    // even while it is disabled.
    const auto it = commands_.find(name);
    if (it == commands_.end()) throw std::logic_error(form_.name + "." + name + " has no handler");
    if (!enabled(name)) return;  // as on the screen, a disabled entry or button does nothing
    it->second();
}

void FakeWindow::requestClose() {
    if (closeRequest_) closeRequest_();
}

void FakeWindow::dropFile(const std::string& path) {
    if (drop_) drop_(path);
}

void FakeWindow::showRecordView(const RecordView& shown) {
    view = shown;
    ++viewShown;
}

void FakeWindow::updateRecordView(const RecordView& shown) {
    // An update before the first show is dropped, and an update never raises viewShown.
    if (view) view = shown;
}

// The lambda captures this, so the FakeWindows object must stay in place while its factory is in
// use. The caller owns each window; made holds plain pointers, valid only as long as those windows
// live.
WindowFactory FakeWindows::factory() {
    return [this](const Form& form) {
        auto window = std::make_unique<FakeWindow>(form);
        made.push_back(window.get());
        return window;
    };
}

}  // namespace tavo::testing
