// The abstract window of the editor frame: named controls with the few states the frame
// reads and sets, showing and hiding, commands by control name and their enabling, and the
// platform services a command needs (choose a file, report an error, ask a question). The
// Qt layer implements it on real widgets; tests implement it in memory.
//
// Texts are single-byte texts: each character of a text box is one byte of the record,
// through the program's character map.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavo {

struct RecordView;
struct Form;

// A modal question with two to four choices: one that goes ahead, captioned `proceed`
// ("Write My Changes"), another one where `alternative` gives it a caption ("Reload"), a
// further one where `further` gives it a caption ("Write Whole Record"), and Cancel.
// `defaultChoice` is what Enter chooses; Escape and closing the box always cancel.
struct Question {
    enum class Choice { Proceed, Alternative, Further, Cancel };
    std::string text;
    std::string proceed;
    Choice defaultChoice = Choice::Cancel;
    std::string alternative;  // empty: the question has no such choice
    std::string further;      // empty: the question has no such choice
};

// A file-open dialog: its title ("Open MONS File"), the folder it starts in (may be empty),
// and the extension of the files it lists first ("MONS", in any letter case, as "MONS files"),
// before all files; with no extension, all files only.
struct FileChoice {
    std::string title;
    std::string startFolder;
    std::string extension;
    bool operator==(const FileChoice&) const = default;
};

class WindowModel {
public:
    virtual ~WindowModel() = default;

    virtual std::string text(const std::string& control) const = 0;
    virtual void setText(const std::string& control, const std::string& text) = 0;
    // From now on the text box holds at most that many characters: a longer text that is
    // set, typed or pasted is cut to them, and so is the text it holds now. A box that was
    // given no limit takes any length.
    virtual void setTextLimit(const std::string& control, std::size_t characters) = 0;
    // What a screen reader reads of the box in place of its text, until its text is set
    // again: a box that shows several values joined without a separator reads them apart
    // ("114, 117"). A window without screen readers has nothing to do with it.
    virtual void setSpokenText(const std::string& control, const std::string& spoken) {
        static_cast<void>(control);
        static_cast<void>(spoken);
    }
    virtual bool checked(const std::string& control) const = 0;
    virtual void setChecked(const std::string& control, bool checked) = 0;
    virtual bool selected(const std::string& control) const = 0;
    virtual void setSelected(const std::string& control, bool selected) = 0;

    virtual bool visible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Brings a visible window to the front and activates it.
    virtual void raise() = 0;

    // Runs handler when the menu entry or button of that name is chosen, in place of any
    // handler given before.
    virtual void onCommand(const std::string& control, std::function<void()> handler) = 0;
    // Enables or disables the menu entry or button of that name.
    virtual void setCommandEnabled(const std::string& control, bool enabled) = 0;
    // Runs handler when the title bar's close control is used, instead of closing.
    virtual void onCloseRequest(std::function<void()> handler) = 0;
    // Runs handler with the path of a single local file dropped onto the window; a drop of
    // several files or of anything else is refused and runs nothing.
    virtual void onFileDropped(std::function<void(const std::string& path)> handler) = 0;

    // The read-only structure view of the window's record, a window of its own that never
    // blocks this one: shows it with this content, creating it on the first call and
    // raising it on later ones.
    virtual void showRecordView(const RecordView& view) = 0;
    // Gives a view that showRecordView made this content, shown or not, without showing it;
    // does nothing while there is no view.
    virtual void updateRecordView(const RecordView& view) = 0;

    // The modal file-open dialog that `choice` describes. Nothing when the user cancels or
    // the name is empty.
    virtual std::optional<std::string> chooseFile(const FileChoice& choice) = 0;
    // A modal warning titled with the window's caption; then the focus goes to focusControl
    // (with its text selected), if one is named.
    virtual void reportError(const std::string& message, const std::string& focusControl = {}) = 0;
    // Asks the question in a modal box titled with the window's caption; the user's choice.
    virtual Question::Choice ask(const Question& question) = 0;
};

// Creates the window of a form; the program passes Qt's, tests pass an in-memory one.
using WindowFactory = std::function<std::unique_ptr<WindowModel>(const Form&)>;

}  // namespace tavo
