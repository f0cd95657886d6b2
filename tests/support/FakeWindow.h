// An in-memory window for tests of the editor frame and the editors: it knows the controls of
// its form and refuses any other name or the wrong kind of state, cuts a text box's text to
// its limit, keeps option buttons of one group exclusive, answers the file dialog and the
// questions from a script, keeps which commands are enabled, and keeps what its structure
// view shows. The window contract keeps it to what the Qt window does.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/Form.h"
#include "editor/RecordView.h"
#include "editor/WindowModel.h"

namespace tavo::testing {

class FakeWindow : public WindowModel {
public:
    explicit FakeWindow(const Form& form);

    std::string text(const std::string& control) const override;
    void setText(const std::string& control, const std::string& text) override;
    void setTextLimit(const std::string& control, std::size_t characters) override;
    bool checked(const std::string& control) const override;
    void setChecked(const std::string& control, bool checked) override;
    bool selected(const std::string& control) const override;
    void setSelected(const std::string& control, bool selected) override;

    bool visible() const override { return visible_; }
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    void raise() override { ++raised; }

    void onCommand(const std::string& control, std::function<void()> handler) override;
    void setCommandEnabled(const std::string& control, bool enabled) override;
    void onCloseRequest(std::function<void()> handler) override { closeRequest_ = std::move(handler); }
    void onFileDropped(std::function<void(const std::string&)> handler) override {
        drop_ = std::move(handler);
    }

    void showRecordView(const RecordView& shown) override;
    void updateRecordView(const RecordView& shown) override;

    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    void reportError(const std::string& message, const std::string& focusControl) override;
    Question::Choice ask(const Question& question) override;

    // What a user does: choose a menu entry or press a button (nothing happens while it is
    // disabled), use the close control.
    void fire(const std::string& control);
    // Types or pastes text with the keyboard into a box whose cursor stands at its end: what
    // goes past the box's limit is not taken, and into a box that shows nothing but NUL
    // pictures the text goes in their place.
    void type(const std::string& control, const std::string& text);
    void requestClose();
    // Drops one local file onto the window.
    void dropFile(const std::string& path);
    bool hasHandler(const std::string& control) const { return commands_.count(control) != 0; }
    // Whether the menu entry or button can be chosen now.
    bool enabled(const std::string& control) const;

    struct Error {
        std::string message;
        std::string focus;
    };
    std::deque<std::optional<std::string>> fileAnswers;  // what the dialog returns, in turn
    std::vector<std::string> dialogFolders;              // where each dialog started
    std::vector<FileChoice> dialogs;                     // each dialog, in turn
    std::vector<Error> errors;
    std::deque<Question::Choice> questionAnswers;  // what the user chooses, in turn
    std::vector<Question> questions;               // every question asked
    int raised = 0;
    std::optional<RecordView> view;  // what the structure view shows; nothing before it is shown
    int viewShown = 0;               // how often it was shown or raised

private:
    struct Control {
        ControlKind kind;
        std::string group;
        std::string text;
        bool on = false;                        // checked or selected
        std::size_t limit = std::string::npos;  // text boxes: the most characters they hold
    };
    Control& control(const std::string& name, ControlKind kind);
    const Control& control(const std::string& name, ControlKind kind) const;

    const Form& form_;
    std::map<std::string, Control> controls_;
    std::map<std::string, std::function<void()>> commands_;
    std::map<std::string, bool> enabled_;  // every command of the form
    std::function<void()> closeRequest_;
    std::function<void(const std::string&)> drop_;
    bool visible_ = false;
};

// A factory that makes fake windows and remembers each one it made.
struct FakeWindows {
    std::vector<FakeWindow*> made;
    WindowFactory factory();
    FakeWindow& last() const { return *made.back(); }
};

}  // namespace tavo::testing
