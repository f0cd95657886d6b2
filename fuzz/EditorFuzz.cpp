// The editor frame over the in-memory window and in-memory files, driven by the fuzzer's
// bytes through a random session: Open (from the dialog or a drop, of good files, a short
// one, a missing one and one of another kind), typed texts, checks, options, Apply, Close
// and showing again. The target keeps its own model of the record the editor holds and of
// every file's bytes, computed from the layouts and the binding rules, and checks after
// every step that the files hold exactly that: an Apply changes exactly the bytes the rules
// name, a refused Apply or a failed Open changes nothing, and nothing else ever writes.
//
// Input: one byte choosing the editor, one seeding the files' bytes, then steps of an
// opcode byte and its operands.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/FieldBinding.h"
#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFiles.h"
#include "tests/support/FakeWindow.h"

namespace {

using namespace tavo;
using tavo::fuzz::Bytes;
using tavo::fuzz::require;

// The fuzzer's bytes, taken one at a time; zeros once they are used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Editor {
    const EditorDefinition& definition;
    std::string extension;       // of the files it opens without asking
    std::string otherExtension;  // of another kind
};

// The record as a run of single-byte characters, as a text box shows it.
std::string textOf(const Bytes& record, const FieldRef& f) {
    return std::string(record.begin() + static_cast<std::ptrdiff_t>(f.offset()),
                       record.begin() + static_cast<std::ptrdiff_t>(f.offset() + f.width()));
}

// Decimal digits only, at least one, of a value at most 255.
std::optional<std::uint8_t> wholeByte(const std::string& text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 1000u);
    }
    if (value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

class Session {
public:
    Session(const Editor& editor, std::uint8_t seed)
        : editor_(editor),
          layout_(*editor.definition.layout),
          recordEditor_(editor.definition, windows_.factory(), files_) {
        // Two good files with tails, one a byte too short, and one of another kind.
        std::uint32_t state = 0x9E3779B9u * (seed + 1u);
        const auto random = [&state] {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            return static_cast<std::uint8_t>(state);
        };
        const auto fill = [&](std::size_t n) {
            Bytes b(n);
            for (std::uint8_t& x : b) x = random() % 4 == 0 ? static_cast<std::uint8_t>(random() % 4) : random();
            return b;
        };
        paths_ = {"one." + editor.extension, "two." + editor.extension, "short." + editor.extension,
                  "gone." + editor.extension, "other." + editor.otherExtension};
        files_.files[paths_[0]] = fill(layout_.size);
        files_.files[paths_[1]] = fill(layout_.size + 1 + seed % 64);
        files_.files[paths_[2]] = fill(layout_.size - 1);
        files_.files[paths_[4]] = fill(layout_.size + 3);
        expected_ = files_.files;
        record_.assign(layout_.size, 0);  // a new editor holds a record of zeros
        recordEditor_.show();
        visible_ = true;
        for (const FormControl& c : editor.definition.window->controls) {
            if (!c.enabled) continue;
            if (c.kind == ControlKind::TextBox) boxes_.push_back(c.name);
            if (c.kind == ControlKind::CheckBox) checks_.push_back(c.name);
            if (c.kind == ControlKind::OptionButton) options_.push_back(c.name);
        }
    }

    void step(Input& in) {
        switch (in.next() % 8) {
        case 0: open(in, false); break;
        case 1: type(in); break;
        case 2: toggle(in); break;
        case 3: choose(in); break;
        case 4: apply(); break;
        case 5: open(in, true); break;
        case 6:
            if (visible_) window().fire(editor_.definition.closeCommand);
            visible_ = false;
            break;
        default:
            recordEditor_.show();
            visible_ = true;
            break;
        }
        require(files_.files == expected_, "a step changed a file that it must leave alone");
        require(window().visible() == visible_, "the window's visibility is not what the commands made it");
    }

private:
    testing::FakeWindow& window() { return windows_.last(); }

    // Open from the dialog (or a cancelled dialog), or a file dropped onto the window.
    void open(Input& in, bool drop) {
        if (!visible_) return;
        const std::size_t pick = in.next() % (paths_.size() + 1);
        const bool agree = in.next() % 2 == 0;
        const std::size_t errors = window().errors.size(), questions = window().questions.size();
        if (pick == paths_.size()) {  // the dialog cancelled; a drop always names a file
            if (drop) return;
            window().fileAnswers.push_back(std::nullopt);
            window().fire(editor_.definition.openCommand);
            require(window().errors.size() == errors, "a cancelled dialog reported an error");
            return;
        }
        const std::string& path = paths_[pick];
        const bool otherKind = pick == 4;
        if (otherKind)
            window().questionAnswers.push_back(agree ? Question::Choice::Proceed : Question::Choice::Cancel);
        if (drop) {
            window().dropFile(path);
        } else {
            window().fileAnswers.push_back(path);
            window().fire(editor_.definition.openCommand);
        }
        require(window().questions.size() == questions + (otherKind ? 1 : 0),
                "Open asked about a file of its own kind, or did not ask about another kind's");
        window().questionAnswers.clear();
        if (otherKind && !agree) return;

        const auto file = expected_.find(path);
        if (file == expected_.end() || file->second.size() < layout_.size) {
            require(window().errors.size() == errors + 1, "a failed Open was not reported once");
            require(recordEditor_.path() == path_ && bytesOfEditor() == record_, "a failed Open changed the editor");
            return;
        }
        require(window().errors.size() == errors, "a good Open reported an error");
        path_ = path;
        record_.assign(file->second.begin(), file->second.begin() + static_cast<std::ptrdiff_t>(layout_.size));
        require(recordEditor_.path() == path_ && bytesOfEditor() == record_, "Open did not take the file's record");
        checkLoaded();
    }

    // Every control (or every one of that kind) shows its field as the load rules say.
    void checkLoaded(std::optional<BindingKind> only = std::nullopt) {
        for (const FieldBinding& b : *editor_.definition.bindings) {
            if (only && b.kind != *only) continue;
            const auto byte = [&](const FieldRef& f) { return record_[f.offset()]; };
            switch (b.kind) {
            case BindingKind::TextBinding:
                require(window().text(b.control()) == textOf(record_, b.field()), b.control() + " loaded another text");
                break;
            case BindingKind::NumberBinding:
                require(window().text(b.control()) == std::to_string(byte(b.field())), b.control() + " loaded another number");
                break;
            case BindingKind::FlagBinding: {
                const bool on = b.loadRule == LoadRule::CheckedIfOn ? byte(b.field()) == b.onValue
                                                                    : byte(b.field()) != b.offValue;
                require(window().checked(b.control()) == on, b.control() + " loaded the other state");
                break;
            }
            case BindingKind::ChoiceBinding:
                for (std::size_t i = 0; i < b.values.size(); ++i) {
                    if (b.values[i] != byte(b.field())) continue;
                    for (std::size_t k = 0; k < b.controls.size(); ++k)
                        require(window().selected(b.controls[k]) == (k == i), b.controls[k] + " loaded wrongly");
                    break;
                }
                break;
            case BindingKind::DisplayBinding: {
                std::string shown;
                for (const FieldRef& f : b.fields) shown += std::to_string(byte(f));
                require(window().text(b.control()) == shown, b.control() + " displays another text");
                break;
            }
            }
        }
    }

    // What the controls that take input hold, control by control.
    std::vector<std::string> heldByControls() {
        std::vector<std::string> held;
        for (const FieldBinding& b : *editor_.definition.bindings) {
            for (const std::string& c : b.controls) {
                switch (b.kind) {
                case BindingKind::TextBinding:
                case BindingKind::NumberBinding: held.push_back(window().text(c)); break;
                case BindingKind::FlagBinding: held.push_back(window().checked(c) ? "checked" : ""); break;
                case BindingKind::ChoiceBinding: held.push_back(window().selected(c) ? "selected" : ""); break;
                case BindingKind::DisplayBinding: break;
                }
            }
        }
        return held;
    }

    void type(Input& in) {
        if (!visible_ || boxes_.empty()) return;
        const std::string& box = boxes_[in.next() % boxes_.size()];
        const std::uint8_t how = in.next();
        std::string text;
        switch (how % 4) {
        case 0:  // a number, now and then with leading zeros or one too large
            text = std::string(how / 4 % 3, '0') + std::to_string(in.next() + (how / 16 % 5 == 0 ? 1 : 0));
            break;
        case 1:  // nothing at all
            break;
        default:  // any bytes
            for (std::size_t n = in.next() % 9; n > 0; --n) text += static_cast<char>(in.next());
            break;
        }
        window().setText(box, text);
    }

    void toggle(Input& in) {
        if (!visible_ || checks_.empty()) return;
        const std::string& box = checks_[in.next() % checks_.size()];
        window().setChecked(box, !window().checked(box));
    }

    void choose(Input& in) {
        if (!visible_ || options_.empty()) return;
        window().setSelected(options_[in.next() % options_.size()], true);
    }

    // The record that Apply must write, from the window's controls and the binding rules;
    // nothing when a number box holds no whole number from 0 to 255.
    std::optional<Bytes> expectedApply() {
        Bytes out = record_;
        for (const FieldBinding& b : *editor_.definition.bindings) {
            if (!b.onlyWhenChecked.empty() && !window().checked(b.onlyWhenChecked)) continue;
            const FieldRef* f = b.fields.empty() ? nullptr : &b.fields.front();
            switch (b.kind) {
            case BindingKind::TextBinding: {
                std::string text = window().text(b.control());
                text.resize(f->width(), ' ');  // cut to the field, or filled with spaces
                std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(f->offset()));
                break;
            }
            case BindingKind::NumberBinding: {
                const std::optional<std::uint8_t> value = wholeByte(window().text(b.control()));
                if (!value) return std::nullopt;
                out[f->offset()] = *value;
                break;
            }
            case BindingKind::FlagBinding:
                out[f->offset()] = window().checked(b.control()) ? b.onValue : b.offValue;
                break;
            case BindingKind::ChoiceBinding:
                for (std::size_t i = 0; i < b.controls.size(); ++i) {
                    if (window().selected(b.controls[i])) {
                        out[f->offset()] = b.values[i];
                        break;
                    }
                }
                break;
            case BindingKind::DisplayBinding:
                break;
            }
        }
        if (&editor_.definition == &prgrEditor()) markRule(out);
        return out;
    }

    // PRGR: Mark1 of every entry becomes 255; Mark2 too where the row's name box holds
    // text, a box empty up to its first NUL counting as empty.
    void markRule(Bytes& out) {
        for (const FieldBinding& b : *editor_.definition.bindings) {
            if (b.kind != BindingKind::TextBinding || !b.field().group || b.field().field->name != "Name") continue;
            const FieldSpec& entry = *b.field().group;
            const RecordLayout& sub = *entry.sub;
            out[entry.offset + sub.find("Mark1")->offset] = 255;
            const std::string name = window().text(b.control());
            if (!name.empty() && name.front() != '\0') out[entry.offset + sub.find("Mark2")->offset] = 255;
        }
    }

    void apply() {
        if (!visible_) return;
        const std::size_t errors = window().errors.size();
        const std::optional<Bytes> next = path_.empty() ? std::nullopt : expectedApply();
        const std::vector<std::string> held = heldByControls();
        window().fire(editor_.definition.applyCommand);
        if (!next) {
            require(window().errors.size() == errors + 1, "a refused Apply was not reported once");
            require(bytesOfEditor() == record_, "a refused Apply changed the editor's record");
            return;
        }
        require(window().errors.size() == errors, "a sound Apply reported an error: " +
                                                      (window().errors.empty() ? "" : window().errors.back().message));
        Bytes& file = expected_.at(path_);
        std::copy(next->begin(), next->end(), file.begin());
        record_ = *next;
        require(bytesOfEditor() == record_, "Apply kept another record than it wrote");
        require(files_.files.at(path_) == file, "Apply wrote other bytes than the rules name");
        // The controls keep what the user left in them; the displays show what was written.
        require(heldByControls() == held, "Apply changed what a control holds");
        checkLoaded(BindingKind::DisplayBinding);
    }

    Bytes bytesOfEditor() const {
        const auto b = recordEditor_.image().bytes();
        return Bytes(b.begin(), b.end());
    }

    const Editor& editor_;
    const RecordLayout& layout_;
    tavo::fuzz::MemoryFiles files_;
    testing::FakeWindows windows_;
    RecordEditor recordEditor_;
    std::vector<std::string> paths_;
    std::map<std::string, Bytes> expected_;
    std::vector<std::string> boxes_, checks_, options_;
    bool visible_ = false;
    std::string path_;  // of the last good Open; empty before it
    Bytes record_;      // the record the editor must hold
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 4096) return 0;
    static const Editor editors[] = {
        {monsEditor(), "MONS", "PROJ"}, {projEditor(), "PROJ", "PRGR"}, {prgrEditor(), "PRGR", "MONS"}};
    Input in(data, size);
    const Editor& editor = editors[in.next() % 3];
    Session session(editor, in.next());
    while (!in.done()) session.step(in);
    return 0;
}
