// A real top-level Qt window built from a form, with the window model on it: the frame, its
// menus and its client area, the controls made by ControlWidgets. It takes a drop of one
// local file anywhere on the window, text boxes included, and keeps the structure view of
// its record as a window of its own, named after it ("frmPrgrHeader").
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "editor/Form.h"
#include "editor/WindowModel.h"
#include "ui/ControlWidgets.h"
#include "ui/RecordViewWindow.h"

class QAction;
class QWidget;

namespace tavo::ui {

class FileDropFilter;

class QtWindow final : public WindowModel {
public:
    explicit QtWindow(const Form& form);
    ~QtWindow() override;

    QMainWindow* widget() const;
    QWidget* clientArea() const;
    QWidget* control(const std::string& name) const;
    QAction* action(const std::string& name) const;
    // Nothing before the first showRecordView.
    RecordViewWindow* recordView() const { return view_; }

    std::string text(const std::string& control) const override;
    void setText(const std::string& control, const std::string& text) override;
    void setTextLimit(const std::string& control, std::size_t characters) override;
    void setSpokenText(const std::string& control, const std::string& spoken) override;
    bool checked(const std::string& control) const override;
    void setChecked(const std::string& control, bool checked) override;
    bool selected(const std::string& control) const override;
    void setSelected(const std::string& control, bool selected) override;

    bool visible() const override;
    void show() override;
    void hide() override;
    void raise() override;

    void onCommand(const std::string& control, std::function<void()> handler) override;
    void setCommandEnabled(const std::string& control, bool enabled) override;
    void onCloseRequest(std::function<void()> handler) override;
    void onFileDropped(std::function<void(const std::string&)> handler) override;

    void showRecordView(const RecordView& view) override;
    void updateRecordView(const RecordView& view) override;

    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    void reportError(const std::string& message, const std::string& focusControl) override;
    Question::Choice ask(const Question& question) override;

private:
    class Frame;
    void buildMenus();
    void place();

    const Form& form_;
    std::unique_ptr<Frame> window_;
    FileDropFilter* dropFilter_ = nullptr;  // owned by the frame
    std::unique_ptr<ControlWidgets> controls_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMetaObject::Connection> commands_;  // the handler of each command
    bool shownBefore_ = false;
    QPointer<RecordViewWindow> view_;   // owned by the frame
};

// The window factory the program hands to its editors.
std::unique_ptr<WindowModel> makeQtWindow(const Form& form);

}  // namespace tavo::ui
