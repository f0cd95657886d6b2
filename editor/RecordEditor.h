// The frame that every editor shares: one record image, the path of the file it came from,
// a window, and a binding table. Open reads a file and fills the controls, Apply stores the
// controls and writes the record back to the same file, Close hides the window. After Apply
// the boxes keep what the user typed, so that the next Apply stores and tests the same; only
// the displays (which no one types into) and the boxes of fields that the file now holds
// otherwise (taken from another program's record) show the new bytes. A text box holds no
// more characters than its field, so what it shows is what Apply stores. A file dropped onto
// the window is opened as Open opens the file chosen in the dialog, and Edit > Header shows
// the image field by field in a read-only view that follows every Open and every successful
// Apply.
//
// Open and Apply are all or nothing: Open reads into a scratch image and takes the path and
// the image together only when the read succeeded; Apply stores into a scratch copy and
// keeps it only when the write succeeded. Every failure is reported once; a write that fails
// part way puts the file's earlier bytes back, and the message says whether that worked.
//
// Other programs change the same files. The editor remembers the record bytes it last read
// from or wrote to its file ("disk bytes"); Apply, Undo Apply and Redo Apply write through the
// write policy (WritePolicy.h): without a question while the file still holds them, and
// otherwise after the changed-on-disk question. Each write goes through the journal of the
// file's folder (WindowJournal.h), as tavo-record's do; Open offers first to undo a batch of
// writes there that did not finish.
// Open asks first when the file's extension is another kind's (a .PRGR file in the MONS
// editor), offering the editor of that kind too where the program has one. Undo Apply
// writes back, one Apply after the other, the record bytes that each Apply replaced, back to
// those the last Open read; Redo Apply writes again what each Undo Apply took back. Both
// ask first when the boxes hold values that Apply has not written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/FieldBinding.h"
#include "record/RecordKinds.h"
#include "editor/Form.h"
#include "editor/WindowModel.h"
#include "editor/WritePolicy.h"
#include "record/FileOps.h"
#include "record/RecordFile.h"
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
    // The Edit menu's Undo Apply and Redo Apply entries; a window without an entry has none.
    std::string undoCommand = "mnuUndoApply";
    std::string redoCommand = "mnuRedoApply";
    // The kind of file the editor is for; a file whose extension names one of the other
    // kinds is opened only when the user agrees.
    std::optional<Kind> kind;
    // A step of the editor's own after every binding has been applied, before the write.
    std::function<void(const WindowModel&, RecordImage&)> afterApply;
};

// The program's other editors, to which a file named for their kind can be handed over.
struct OtherEditors {
    // The caption of the editor of a kind ("PRGR Editor"); nothing where there is none.
    std::function<std::optional<std::string>(Kind)> caption;
    // Shows the editor of that kind and opens the file in it.
    std::function<void(Kind, const std::string& path)> open;
};

class RecordEditor {
public:
    // Every file access goes through `files`, which must outlive the editor.
    RecordEditor(const EditorDefinition& definition, WindowFactory factory, FileOps& files = systemFileOps());

    // Creates the window on the first call; shows it (raising it when already visible).
    void show();

    // File > Open: the dialog, then openChosen with the chosen file.
    void open();
    // A file chosen by the user (the dialog or a drop): asks first when its extension is
    // another kind's, then openPath, or hands the file over to that kind's editor.
    void openChosen(const std::string& path);
    // Where openChosen may hand a file over; without them it offers no other editor.
    void setOtherEditors(OtherEditors others) { others_ = std::move(others); }
    // Reads the record of that file and fills the controls; on a failure reports it and
    // keeps the path, the image and the controls as they were. Starts a new undo history.
    void openPath(const std::string& path);
    void apply();
    // Edit > Undo Apply: writes back the record bytes that the last Apply replaced and loads
    // them as Open would.
    void undoApply();
    // Edit > Redo Apply: writes again the record that the last Undo Apply took back and loads
    // it. A successful Apply and every Open leave nothing to redo.
    void redoApply();
    void close();
    // Edit > Header: shows the structure view of the image, or raises it.
    void showHeader();

    const RecordImage& image() const { return image_; }
    const std::string& path() const { return path_; }
    // Nothing before the first show.
    WindowModel* window() const { return window_.get(); }
    const EditorDefinition& definition() const { return definition_; }

private:
    bool hasEntry(const std::string& entry) const;
    // Holds that record from now on and shows it in the controls and the structure view; with
    // `stored`, the record that Apply stored from the controls, only in the displays and the
    // controls of fields that differ from it.
    void hold(RecordImage image, const RecordImage* stored = nullptr);
    void loadControls(const RecordImage* stored);
    // Runs every apply step and the editor's own step into `into`; the first box whose text
    // Apply refuses, if any, with the steps before it stored.
    std::optional<ApplyFailure> storeControls(RecordImage& into) const;
    // Before Undo Apply or Redo Apply (`command`) puts `what` into the controls: true when
    // they hold nothing that Apply has not written, or when the user agrees to drop it.
    bool mayDropUnapplied(const std::string& command, const std::string& what);
    // A step of the history: the record bytes before and after an Apply, or a Redo Apply of it.
    struct Step {
        std::vector<std::uint8_t> before, after;
    };
    // Puts a write on the undo or the redo history as a step: what it replaced is the step's
    // `before` and what it wrote its `after`, the other way round when the write undid a step.
    static void remember(std::vector<Step>& history, const WriteReport& written, bool undone);
    void updateHeader();
    void updateHistory();
    // Writes the image over the record of the file by the write policy, its changes counted
    // from `changesFrom` and the questions naming it as `what`; what the file then holds
    // becomes the disk bytes. On Reload opens the file again instead. Reports a failed write,
    // adding `retry` where the file may now hold part of the image. Nothing when the user
    // cancelled or reloaded or the write failed. A write whose bytes all went out but whose
    // flush failed is reported and counts as written.
    std::optional<WriteReport> writeChecked(const RecordImage& image, std::vector<std::uint8_t> changesFrom,
                                            const std::string& what, const std::string& retry);

    EditorDefinition definition_;
    OtherEditors others_;
    WindowFactory factory_;
    FileOps& files_;
    RecordImage image_;
    std::string path_;
    std::vector<std::uint8_t> diskBytes_;
    bool partWritten_ = false;  // the last write failed part way, so the file may hold part of it
    // Undo Apply writes the fields in which a step's `before` differs from its `after`, Redo
    // Apply the other way; each step as its last write left it, the last one at the back.
    std::vector<Step> undo_, redo_;
    // What Apply would have stored from the controls just after they were last loaded: while
    // it would store the same, they hold nothing that Apply has not written.
    RecordImage loaded_;
    std::unique_ptr<WindowModel> window_;
    bool headerShown_ = false;
};

}  // namespace tavo
