// The drop of one local file onto a window: an event filter for the window's frame and its
// text boxes.
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace tavo::ui {

// A drag of one local file is taken as a copy (never a move, so the source keeps its file)
// and its drop runs the handler once the drop has ended; any other drag that carries URLs is
// refused everywhere, also by a text box that would paste the names as text. Dragged plain
// text still reaches a text box as usual. Without a handler it leaves every drag alone.
class FileDropFilter final : public QObject {
public:
    using QObject::QObject;

    // The handler gets the path in UTF-8.
    void setHandler(std::function<void(const std::string& path)> handler) { handler_ = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> handler_;
};

}  // namespace tavo::ui
