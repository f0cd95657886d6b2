// A real top-level Qt window built from a window definition, with the window model on it.
// Every widget carries its control's name as objectName, so tests find it by name.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "WindowModel.h"
#include "WindowSpec.h"

class QAction;
class QButtonGroup;
class QWidget;

namespace tavo::ui {

// 15 twips are one device-independent pixel.
int pixels(int twips);

class QtWindow final : public WindowModel {
public:
    explicit QtWindow(const WindowSpec& spec);
    ~QtWindow() override;

    QMainWindow* widget() const;
    QWidget* clientArea() const;
    QWidget* control(const std::string& name) const;
    QAction* action(const std::string& name) const;

    std::string text(const std::string& control) const override;
    void setText(const std::string& control, const std::string& text) override;
    bool checked(const std::string& control) const override;
    void setChecked(const std::string& control, bool checked) override;
    bool selected(const std::string& control) const override;
    void setSelected(const std::string& control, bool selected) override;

    bool visible() const override;
    void show() override;
    void hide() override;
    void raise() override;

    void onCommand(const std::string& control, std::function<void()> handler) override;
    void onCloseRequest(std::function<void()> handler) override;

    std::optional<std::string> chooseFile(const std::string& startFolder) override;
    void reportError(const std::string& message, const std::string& focusControl) override;

private:
    class Frame;
    template <class T>
    T* find(const std::string& name) const;
    void buildMenus();
    void buildControls();
    void place();

    const WindowSpec& spec_;
    std::unique_ptr<Frame> window_;
    std::map<std::string, QWidget*> controls_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QButtonGroup*> groups_;
    bool shownBefore_ = false;
};

// The window factory the program hands to its editors.
std::unique_ptr<WindowModel> makeQtWindow(const WindowSpec& spec);

}  // namespace tavo::ui
