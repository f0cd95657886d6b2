// The frame that every editor shares: one record image, the path of the file it came from,
// a window, and a binding table. Open reads a file and fills the controls, Apply stores the
// controls and writes the record back to the same file, Close hides the window. A file
// dropped onto the window is opened as Open opens the file chosen in the dialog, and
// Edit > Header shows the image field by field in a read-only view that follows every
// Open and every successful Apply.
//
// Open and Apply are all or nothing: Open reads into a scratch image and takes the path and
// the image together only when the read succeeded; Apply stores into a scratch copy and
// keeps it only when the write succeeded. Every failure is reported once and writes nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/FieldBinding.h"
#include "editor/Form.h"
#include "editor/WindowModel.h"
#include "record/RecordImage.h"

namespace tavo {

// What an editor supplies to the frame.
struct EditorDefinition {
    const Form* window = nullptr;
    const RecordLayout* layout = nullptr;
    const std::vector<FieldBinding>* bindings = nullptr;  // in load and apply order
    std::string openCommand;                               // the File menu's Open entry
    std::string applyCommand = "Command1";
    std::string closeCommand = "mnuClose";
    // The Edit menu's entry for the structure view; a window without this entry has none.
    std::string headerCommand = "mnuHeader";
    // A step of the editor's own after every binding has been applied, before the write.
    std::function<void(const WindowModel&, RecordImage&)> afterApply;
};

class RecordEditor {
public:
    RecordEditor(const EditorDefinition& definition, WindowFactory factory);

    // Creates the window on the first call; shows it (raising it when already visible).
    void show();

    // File > Open: the dialog, then openPath with the chosen file.
    void open();
    // Reads the record of that file and fills the controls; on a failure reports it and
    // keeps the path, the image and the controls as they were.
    void openPath(const std::string& path);
    void apply();
    void close();
    // Edit > Header: shows the structure view of the image, or raises it.
    void showHeader();

    const RecordImage& image() const { return image_; }
    const std::string& path() const { return path_; }
    // Nothing before the first show.
    WindowModel* window() const { return window_.get(); }
    const EditorDefinition& definition() const { return definition_; }

private:
    void loadControls();
    void updateHeader();

    EditorDefinition definition_;
    WindowFactory factory_;
    RecordImage image_;
    std::string path_;
    std::unique_ptr<WindowModel> window_;
    bool headerShown_ = false;
};

}  // namespace tavo
