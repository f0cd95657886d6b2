// The program's editors: at most one of each kind, created by the first request to show it
// and kept until the program ends, and the main window that asks for them. A file dropped
// onto the main window opens as a file named at the start does; an editor asked to open a
// file named for another kind can hand it over to that kind's editor. A folder, named at the
// start or dropped, opens in the table windows, which the window layer gives the program.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/RecordEditor.h"
#include "editor/WindowModel.h"

namespace tavo {

// The table windows as the program reaches them: the window layer makes them.
struct TableServices {
    // File > Open KIND Table...: the kind's table window with its folder dialog.
    std::function<void(Kind kind)> choose;
    // The table of each kind that has files in the folder.
    std::function<void(const std::string& folder)> openFolder;
};

class Program {
public:
    // quit ends the program at once: no editor is asked and nothing is written.
    Program(WindowFactory factory, std::function<void()> quit);

    // Makes an editor of this kind available; until then its menu entry does nothing.
    void addEditor(Kind kind, const EditorDefinition& definition);

    // Shows the editor of a kind, creating it on the first call; raises it when visible.
    // Nothing happens for a kind without an editor.
    void showEditor(Kind kind);
    // Nothing until the kind's editor was first shown.
    RecordEditor* editor(Kind kind) const;

    // Creates and shows the main window with its handlers.
    void start();
    // Opens each file in the editor of its kind, in turn, as that editor's File > Open opens
    // the chosen file: the editor is shown and reports a file it cannot read. A later file
    // of a kind replaces an earlier one. A folder opens the table of each kind that has files
    // in it. A file of no known extension is reported by the main window, and the files after
    // it are still opened. After start().
    void openFiles(const std::vector<std::string>& paths);
    WindowModel* mainWindow() const { return main_.get(); }

    // Gives the program its table windows; until then their entries do nothing, and a folder
    // is reported as a file of no known extension is.
    void setTables(TableServices tables) { tables_ = std::move(tables); }
    // Shows the table window of a kind with its folder dialog.
    void chooseTable(Kind kind);

    void quit() { quit_(); }

private:
    // Shows the kind's editor and opens the file in it; false when the kind has no editor.
    bool openIn(Kind kind, const std::string& path);

    WindowFactory factory_;
    std::function<void()> quit_;
    std::map<Kind, const EditorDefinition*> definitions_;
    std::map<Kind, std::unique_ptr<RecordEditor>> editors_;
    std::unique_ptr<WindowModel> main_;
    TableServices tables_;
};

}  // namespace tavo
