#include "editor/RecordTable.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "editor/WindowJournal.h"
#include "editor/frmPrgr.h"
#include "exchange/ByteReader.h"
#include "exchange/DocumentPaths.h"
#include "exchange/Expression.h"
#include "exchange/FieldValues.h"
#include "exchange/TableFormat.h"
#include "exchange/TableReader.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/Utf8.h"
#include "record/modPrgrDef.h"

namespace tavo {
namespace {

// The one box through which a cell meets its binding row: what load shows in it is the
// cell's text, and what apply stores from it the cell's new value. A table cell has no
// switches, groups or window services.
class CellBox final : public WindowModel {
public:
    std::string value;

    std::string text(const std::string&) const override { return value; }
    void setText(const std::string&, const std::string& text) override { value = text; }
    void setTextLimit(const std::string&, std::size_t) override {}
    bool checked(const std::string&) const override { return false; }
    void setChecked(const std::string&, bool) override {}
    bool selected(const std::string&) const override { return false; }
    void setSelected(const std::string&, bool) override {}
    bool visible() const override { return false; }
    void show() override {}
    void hide() override {}
    void raise() override {}
    void onCommand(const std::string&, std::function<void()>) override {}
    void setCommandEnabled(const std::string&, bool) override {}
    void onCloseRequest(std::function<void()>) override {}
    void onFileDropped(std::function<void(const std::string&)>) override {}
    void showRecordView(const RecordView&) override {}
    void updateRecordView(const RecordView&) override {}
    std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
    void reportError(const std::string&, const std::string&) override {}
    Question::Choice ask(const Question&) override { return Question::Choice::Cancel; }
};

constexpr const char* kCell = "cell";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

bool holdsText(std::string_view haystack, const std::string& loweredNeedle) {
    if (loweredNeedle.empty()) return true;
    if (loweredNeedle.size() > haystack.size()) return false;
    // Each place where the first character stands, then the rest (a filter's needle is short).
    const char first = loweredNeedle.front();
    const std::size_t last = haystack.size() - loweredNeedle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (lower(haystack[i]) != first) continue;
        std::size_t k = 1;
        while (k < loweredNeedle.size() && lower(haystack[i + k]) == loweredNeedle[k]) ++k;
        if (k == loweredNeedle.size()) return true;
    }
    return false;
}

// Whether a filter's text reads as a condition: a comparison, or "and" or "or" as a word.
bool readsAsCondition(std::string_view text) {
    if (text.find_first_of("<>") != std::string_view::npos || text.find("==") != std::string_view::npos ||
        text.find("!=") != std::string_view::npos)
        return true;
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    for (const std::string_view word : {"and", "or"})
        for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
            if ((at == 0 || !isName(text[at - 1])) && (at + word.size() == text.size() || !isName(text[at + word.size()])))
                return true;
    return false;
}

// The rows of a block of tab-separated text, each a list of cells.
std::vector<std::vector<std::string>> readBlock(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    std::vector<std::string> row;
    std::string cell;
    std::size_t i = 0;
    const auto endCell = [&] { row.push_back(std::move(cell)); cell.clear(); };
    while (true) {
        // A cell that begins with a quote runs to the quote that ends it; "" inside is one.
        if (i < text.size() && text[i] == '"') {
            std::size_t j = i + 1;
            std::string quoted;
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        quoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text[j++];
            }
            const bool ends = j == text.size() || text[j] == '\t' || text[j] == '\n' || text[j] == '\r';
            if (closed && ends) {
                cell = std::move(quoted);
                i = j;
            }
        }
        while (i < text.size() && text[i] != '\t' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            cell += text[i++];
        endCell();
        if (i >= text.size()) break;
        if (text[i] == '\t') {
            ++i;
            continue;
        }
        i += text[i] == '\r' ? 2 : 1;
        rows.push_back(std::move(row));
        row.clear();
    }
    rows.push_back(std::move(row));
    return rows;
}

// A cell as a block of tab-separated text holds it: in double quotes, each inner one
// doubled, when it holds a tab, a line end or a double quote.
void appendBlockCell(std::string& out, const std::string& cell) {
    if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The name a File cell gives a file of the table: as table writes it, with a "./" in front of
// a name that a spreadsheet would take for a formula, and / or \ between the parts
// (slashSeparated, as the table's own names are).
std::string nameOfCell(const std::string& cell) {
    std::string name = exchange::slashSeparated(cell);
    while (name.starts_with("./")) name.erase(0, 2);
    return name;
}

}  // namespace

struct RecordTable::Edit {
    RecordImage image;
    std::vector<bool> changed;  // one a value field, in the order of the kind's fields
    // The text cells that the user last left empty (up to a first NUL), as a box that is
    // left empty: the PRGR mark rule takes such a name for no name, though the field holds
    // spaces.
    std::vector<bool> emptied;
};

RecordTarget tableFile(const RecordKind& kind, const std::string& folder, const std::string& name,
                       std::shared_ptr<const OpenFolder> within) {
    RecordTarget target = RecordTarget::at(pathInFolder(folder, name));
    target.beneath = true;
    target.folder = folder;
    target.relative = name;
    target.within = std::move(within);
    target.kind = &kind;
    return target;
}

FileResult readTableFile(const RecordKind& kind, const std::string& folder, const std::string& name,
                         RecordImage& image, FileOps& files, std::shared_ptr<const OpenFolder> within) {
    FileStatus seen;
    return RecordFile::readRecordAt(tableFile(kind, folder, name, std::move(within)), image, files, false, seen);
}

std::shared_ptr<const OpenFolder> holdFolder(FileOps& files, const std::string& folder) {
    std::unique_ptr<OpenFolder> held;
    if (!files.openFolder(folder, held)) return nullptr;
    return held;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The key of a name under fileNameBefore's order, as far as the name is in ASCII: each letter
// in small case, each run of digits as a '0', the length of its number and its digits, so
// that where the keys of two names differ, their bytes compare as fileNameBefore compares
// the names (no other character stands between '0' and '9'). `whole` is false when the key
// stops short of the name's end, at a character beyond ASCII or a number too long.
struct NameKey {
    std::string bytes;
    bool whole = true;
};

NameKey nameKey(std::string_view name) {
    NameKey key;
    key.bytes.reserve(name.size() + 2);
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            key.whole = false;
            break;
        }
        if (!isDigit(c)) {
            key.bytes += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
            ++i;
            continue;
        }
        // The number without its leading zeros, as fileNameBefore reads it.
        while (name[i] == '0' && i + 1 < name.size() && isDigit(name[i + 1])) ++i;
        std::size_t end = i;
        while (end < name.size() && isDigit(name[end])) ++end;
        if (end - i > 255) {
            key.whole = false;
            break;
        }
        key.bytes += '0';
        key.bytes += static_cast<char>(end - i);
        key.bytes.append(name, i, end - i);
        i = end;
    }
    return key;
}

// The listings of every kind of recordKinds() (or of `only`), in that order, from one pass
// over the folder and, with `subfolders`, below it. `failure` says why the folder itself
// could not be opened; then every listing has it.
std::vector<FolderListing> listKinds(const std::string& folder, bool subfolders, const RecordKind* only,
                                     std::string& failure) {
    namespace fs = std::filesystem;
    const std::span<const RecordKind> all = recordKinds();
    std::vector<FolderListing> out(all.size());
    const auto failed = [&](std::string why) {
        failure = std::move(why);
        for (FolderListing& l : out) l.failure = failure;
        return out;
    };
    const std::optional<fs::path> root = pathFromUtf8(folder);
    if (!root) return failed("Cannot read the folder " + inQuotes(folder) + ": it names no folder.");
    // The folders still to list, each with its name relative to the folder ("" for the
    // folder itself). A subfolder that cannot be listed, or only in part, is named among what
    // could not be read, with the reason, so that no file below it goes missing without a word.
    std::vector<std::pair<fs::path, std::string>> pending{{*root, std::string()}};
    while (!pending.empty()) {
        const auto [path, prefix] = std::move(pending.back());
        pending.pop_back();
        const std::string shown = prefix.empty() ? folder : pathInFolder(folder, prefix);
        std::error_code error;
        fs::directory_iterator it(path, error);
        if (error) {
            const std::string why = "Cannot read the folder " + inQuotes(shown) + ": " + error.message() + ".";
            if (prefix.empty()) return failed(why);
            for (FolderListing& l : out) l.unread.emplace_back(prefix, why);
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const std::optional<std::string> leaf = utf8FromPath(it->path().filename());
            if (!leaf) continue;
            // The name first: most entries of a large folder are told apart by it without
            // asking the system what they are.
            const RecordKind* named = kindNamedBy(*leaf);
            const bool listed = named && (!only || named->id == only->id);
            if (!listed && !subfolders) continue;
            std::string name = prefix.empty() ? *leaf : prefix + "/" + *leaf;
            std::error_code e;
            if (!it->is_directory(e)) {
                if (listed) out[static_cast<std::size_t>(named - all.data())].names.push_back(std::move(name));
            } else if (subfolders && !it->is_symlink(e)) {
                pending.emplace_back(it->path(), std::move(name));
            }
        }
        // A listing that fails part way ends there (the iterator becomes the end). The folder
        // itself with nothing found is a folder that could not be read.
        if (error)
            for (FolderListing& l : out) {
                if (prefix.empty() && l.names.empty() && pending.empty())
                    l.failure = "Cannot read the folder " + inQuotes(folder) + ": " + error.message() + ".";
                else
                    l.unread.emplace_back(prefix.empty() ? folder : prefix, "Cannot read the folder " + inQuotes(shown) +
                                                                                 " to its end: " + error.message() + ".");
            }
    }
    for (FolderListing& l : out) {
        sortFileNames(l.names);
        std::sort(l.unread.begin(), l.unread.end(),
                  [](const auto& a, const auto& b) { return fileNameBefore(a.first, b.first); });
    }
    return out;
}

}  // namespace

void sortFileNames(std::vector<std::string>& names) {
    std::vector<NameKey> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) keys.push_back(nameKey(name));
    const auto before = [&](std::size_t a, std::size_t b) {
        const NameKey &x = keys[a], &y = keys[b];
        const std::size_t common = std::min(x.bytes.size(), y.bytes.size());
        if (const int c = x.bytes.compare(0, common, y.bytes, 0, common); c != 0) return c < 0;
        // One key is the start of the other: a whole key that ends first is a name that ends
        // first; two whole keys alike are names alike but for letter case and zeros.
        if (x.whole && y.whole && x.bytes.size() == y.bytes.size()) return names[a] < names[b];
        if (x.whole && x.bytes.size() < y.bytes.size()) return true;
        if (y.whole && y.bytes.size() < x.bytes.size()) return false;
        return fileNameBefore(names[a], names[b]);
    };
    // The sort moves each key's first eight bytes, as a number, beside its name's place, and
    // most comparisons end there without reaching into the keys.
    struct Entry {
        std::uint64_t head = 0;
        std::size_t length = 0;
        std::size_t name = 0;
    };
    std::vector<Entry> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& key = keys[i].bytes;
        for (std::size_t k = 0; k < 8; ++k)
            order[i].head = order[i].head << 8 | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
        order[i].length = key.size();
        order[i].name = i;
    }
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head) {
            const auto differing = static_cast<std::size_t>(std::countl_zero(a.head ^ b.head) / 8);
            if (differing < std::min(a.length, b.length)) return a.head < b.head;
        }
        return before(a.name, b.name);
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Entry& e : order) sorted.push_back(std::move(names[e.name]));
    names = std::move(sorted);
}

std::optional<std::vector<FolderListing>> listFolderByKind(const std::string& folder, std::string& failure) {
    std::vector<FolderListing> listings = listKinds(folder, false, nullptr, failure);
    if (!failure.empty()) return std::nullopt;
    return listings;
}

FolderListing listFolder(const RecordKind& kind, const std::string& folder, bool subfolders) {
    std::string failure;
    std::vector<FolderListing> listings = listKinds(folder, subfolders, &kind, failure);
    const std::span<const RecordKind> all = recordKinds();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].id == kind.id) return std::move(listings[k]);
    return {};
}

RecordTable::RecordTable(const RecordKind& kind, FileOps& files) : kind_(kind), files_(files) {
    for (const ValueField& f : kind_.fields) {
        // The same rows as the editors' boxes: a byte is a number box, a text a text box. An
        // opaque field has no box; its row is never used.
        if (f.kind() == ValueKind::Opaque)
            bindings_.emplace_back();
        else if (f.ref.kind() == FieldKind::FixedText)
            bindings_.push_back(text(kCell, *kind_.layout, f.name));
        else
            bindings_.push_back(number(kCell, *kind_.layout, f.name));
    }
    setOpaqueShown(false);
}

RecordTable::~RecordTable() = default;

void RecordTable::setOpaqueShown(bool shown) {
    // The rows stay sorted by the same field, whose column moves with the opaque ones.
    const ValueField* sorted = sortColumn_ && *sortColumn_ > 0 ? columns_[*sortColumn_ - 1] : nullptr;
    opaqueShown_ = shown;
    columns_.clear();
    for (const ValueField& f : kind_.fields)
        if (f.kind() != ValueKind::Opaque || shown) columns_.push_back(&f);
    if (sorted) sortColumn_ = columnOf(sorted->name);  // nothing once that field is hidden
    refreshOrder();
}

std::string RecordTable::columnName(std::size_t column) const {
    return column == 0 ? std::string(exchange::kFileColumn) : field(column).name;
}

RecordTable::CellKind RecordTable::columnKind(std::size_t column) const {
    if (column == 0) return CellKind::File;
    const ValueField& f = field(column);
    if (f.kind() == ValueKind::Opaque) return CellKind::Opaque;
    return f.ref.kind() == FieldKind::Byte ? CellKind::Number : CellKind::Text;
}

std::optional<std::size_t> RecordTable::columnOf(std::string_view name) const {
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c]->name == name) return c + 1;
    return std::nullopt;
}

std::size_t RecordTable::fieldIndex(const ValueField& f) const {
    return static_cast<std::size_t>(&f - kind_.fields.data());
}

void RecordTable::reset(std::string folder) {
    folder_ = std::move(folder);
    records_.clear();
    order_.clear();
    unread_.clear();
    undo_.clear();
    redo_.clear();
}

std::optional<std::size_t> RecordTable::addRecord(std::string name, std::span<const std::uint8_t> bytes) {
    Record r{std::move(name), RecordImage(*kind_.layout), nullptr};
    r.disk.replaceBytes(bytes);
    records_.push_back(std::move(r));
    const std::size_t index = records_.size() - 1;
    if (!keeps(records_.back())) return std::nullopt;
    // The reader gives the files in the order of their names: in that order a new row goes at
    // the end, in the order of a column where that column puts it.
    const auto at = sortColumn_ ? std::upper_bound(order_.begin(), order_.end(), index,
                                                   [&](std::size_t a, std::size_t b) { return rowBefore(a, b); })
                                : order_.end();
    const auto row = static_cast<std::size_t>(at - order_.begin());
    order_.insert(at, index);
    return row;
}

std::optional<std::size_t> RecordTable::rowOf(std::size_t record) const {
    const auto at = std::find(order_.begin(), order_.end(), record);
    if (at == order_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - order_.begin());
}

const RecordImage& RecordTable::shown(const Record& r) const { return r.edit ? r.edit->image : r.disk; }

std::string RecordTable::cellText(const RecordImage& image, const ValueField& f) const {
    if (f.kind() == ValueKind::Opaque) return exchange::toHex(image.fieldBytes(f.ref));
    CellBox box;
    tavo::load(bindings_[fieldIndex(f)], image, box);
    return std::move(box.value);
}

std::string RecordTable::cell(std::size_t row, std::size_t column) const {
    const Record& r = records_[order_[row]];
    if (column == 0) return r.name;
    return cellText(shown(r), field(column));
}

std::uint8_t RecordTable::cellByte(std::size_t row, std::size_t column) const {
    return shown(records_[order_[row]]).fieldBytes(field(column).ref).front();
}

bool RecordTable::marked(std::size_t row, std::size_t column) const {
    const Record& r = records_[order_[row]];
    if (!r.edit) return false;
    if (column == 0) return true;
    return r.edit->changed[fieldIndex(field(column))];
}

bool RecordTable::rowMarked(std::size_t row) const { return records_[order_[row]].edit != nullptr; }

void RecordTable::store(Record& r, const RecordImage& next) {
    std::vector<bool> changed(kind_.fields.size());
    bool any = false;
    for (std::size_t i = 0; i < kind_.fields.size(); ++i) {
        const FieldRef& ref = kind_.fields[i].ref;
        changed[i] = !std::ranges::equal(next.fieldBytes(ref), r.disk.fieldBytes(ref));
        any = any || changed[i];
    }
    if (!any) {
        r.edit.reset();
        return;
    }
    if (!r.edit) r.edit = std::make_unique<Edit>(Edit{next, {}, std::vector<bool>(kind_.fields.size())});
    r.edit->image = next;
    r.edit->changed = std::move(changed);
}

std::optional<std::string> RecordTable::checkCell(const Record& r, const ValueField& f, const std::string& text,
                                                  RecordImage& next) const {
    // Made only for a message: most cells are sound.
    const auto subject = [&] { return inQuotes(r.name) + ", " + f.name + ":"; };
    if (f.kind() == ValueKind::Opaque) return subject() + " the field is shown in hexadecimal only and cannot be edited here.";
    // A text longer than the field would lose its end unseen, where a box takes no more.
    if (f.ref.kind() == FieldKind::FixedText && text.size() > f.ref.width())
        return subject() + " " + inQuotes(toUtf8(text)) + " has " + std::to_string(text.size()) +
               " characters; the field holds " + std::to_string(f.ref.width()) + ".";
    CellBox box;
    box.value = text;
    if (const std::optional<ApplyFailure> refused = tavo::apply(bindings_[fieldIndex(f)], box, next))
        return notAByteMessage(subject(), toUtf8(refused->text));
    return std::nullopt;
}

std::optional<std::string> RecordTable::setCell(std::size_t row, std::size_t column, const std::string& text) {
    if (column == 0) return std::nullopt;
    Record& r = records_[order_[row]];
    const ValueField& f = field(column);
    RecordImage next = shown(r);
    if (std::optional<std::string> why = checkCell(r, f, text, next)) return why;
    store(r, next);
    if (r.edit) r.edit->emptied[fieldIndex(f)] = text.empty() || text.front() == '\0';
    return std::nullopt;
}

std::size_t RecordTable::unappliedFiles() const {
    return static_cast<std::size_t>(std::ranges::count_if(records_, [](const Record& r) { return r.edit != nullptr; }));
}

bool RecordTable::rowBefore(std::size_t a, std::size_t b) const {
    const Record& ra = records_[a];
    const Record& rb = records_[b];
    bool before = false, after = false;
    if (!sortColumn_ || *sortColumn_ == 0) {
        before = fileNameBefore(ra.name, rb.name);
        after = fileNameBefore(rb.name, ra.name);
    } else {
        const ValueField& f = field(*sortColumn_);
        const std::span<const std::uint8_t> x = shown(ra).fieldBytes(f.ref), y = shown(rb).fieldBytes(f.ref);
        before = std::ranges::lexicographical_compare(x, y);
        after = std::ranges::lexicographical_compare(y, x);
    }
    if (descending_) std::swap(before, after);
    // Equal values keep the order of the file names.
    if (!before && !after) return a < b;
    return before;
}

void RecordTable::refreshOrder() {
    order_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (keeps(records_[i])) order_.push_back(i);
    if (!sortColumn_ || *sortColumn_ == 0) {
        if (sortColumn_ || descending_)
            std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return rowBefore(a, b); });
        return;
    }
    // The column's bytes of every row, gathered once, so that the sort compares them side by
    // side instead of reaching into each record's image; the rows start in the order of the
    // records (of the file names), which the stable sort keeps among equal values.
    const ValueField& f = field(*sortColumn_);
    const std::size_t width = f.ref.width();
    std::vector<std::uint8_t> keys(records_.size() * width);
    for (const std::size_t i : order_)
        std::ranges::copy(shown(records_[i]).fieldBytes(f.ref), keys.begin() + static_cast<std::ptrdiff_t>(i * width));
    const auto key = [&](std::size_t i) { return std::span<const std::uint8_t>(keys.data() + i * width, width); };
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return descending_ ? std::ranges::lexicographical_compare(key(b), key(a))
                           : std::ranges::lexicographical_compare(key(a), key(b));
    });
}

void RecordTable::sortBy(std::optional<std::size_t> column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    refreshOrder();
}

bool RecordTable::keeps(const Record& r) const {
    if (filterExpression_) return filterExpression_->evaluate(shown(r)) != 0;
    if (filter_.empty() || !filterProblem_.empty()) return true;
    if (holdsText(r.name, nameNeedle_)) return true;
    if (!cellNeedle_) return false;
    const std::string& needle = *cellNeedle_;
    const RecordImage& image = shown(r);
    // A cell's text as its binding loads it, read straight from the bytes: a number cell's
    // decimal, a text cell's characters (at the pace of a keystroke over 100,000 rows).
    for (const ValueField* f : columns_) {
        const std::span<const std::uint8_t> bytes = image.fieldBytes(f->ref);
        switch (f->ref.valueKind()) {
        case ValueKind::Byte:
            if (numberHolds_[bytes.front()]) return true;
            break;
        case ValueKind::Text:
            if (holdsText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), needle)) return true;
            break;
        case ValueKind::Opaque:
            if (holdsText(cellText(image, *f), needle)) return true;
            break;
        }
    }
    return false;
}

void RecordTable::setFilter(std::string text) {
    filter_ = std::move(text);
    // File names are UTF-8, cells the bytes of the character map; a text that no cell can
    // hold is looked for in the names only.
    nameNeedle_ = lowered(filter_);
    cellNeedle_ = fromUtf8(filter_);
    if (cellNeedle_) *cellNeedle_ = lowered(*cellNeedle_);
    for (std::size_t b = 0; b < numberHolds_.size(); ++b) {
        const exchange::Spellings::Short& decimal = exchange::kSpellings.decimal[b];
        numberHolds_[b] = cellNeedle_ && holdsText(std::string_view(decimal.text, decimal.size), *cellNeedle_);
    }
    filterExpression_.reset();
    filterProblem_.clear();
    const bool marked = filter_.starts_with('=');
    const std::string_view source = marked ? std::string_view(filter_).substr(1) : std::string_view(filter_);
    if (marked || readsAsCondition(source)) {
        std::string why;
        if (std::optional<exchange::Expression> e = exchange::Expression::parse(kind_, source, why)) {
            if (marked || !e->fields().empty()) filterExpression_ = std::make_unique<exchange::Expression>(std::move(*e));
        } else if (marked) {
            filterProblem_ = why;
        }
    }
    refreshOrder();
}

void RecordTable::settle(Record& r, WriteReport& report, Outcome& outcome) {
    switch (report.outcome) {
    case WriteReport::Outcome::Cancelled:
        ++outcome.cancelled;
        break;
    case WriteReport::Outcome::Reload:
        if (const FileResult read = readTableFile(kind_, folder_, r.name, r.disk, files_); !read) {
            outcome.failures.push_back(read.message);
            report.outcome = WriteReport::Outcome::Failed;
            break;
        }
        r.edit.reset();
        r.partWritten = false;
        ++outcome.reloaded;
        break;
    case WriteReport::Outcome::Failed:
        outcome.failures.push_back(report.message);
        break;
    case WriteReport::Outcome::PartWritten:
        r.partWritten = true;
        outcome.failures.push_back(report.message);
        break;
    case WriteReport::Outcome::Written:
        if (!report.message.empty()) outcome.warnings.push_back(report.message);
        r.disk = report.written;
        r.edit.reset();
        r.partWritten = false;
        ++outcome.written;
        break;
    }
}

std::vector<WriteReport> RecordTable::write(std::span<const PendingWrite> pending, const std::string& what,
                                            const Asker& ask, Outcome& outcome) {
    std::vector<WriteReport> reports;
    if (pending.empty()) return reports;
    // The requests and what each writes at once stay where they are: the batch points into them.
    std::vector<WriteRequest> requests;
    std::vector<RecordImage> atOnce;
    requests.reserve(pending.size());
    atOnce.reserve(pending.size());
    std::vector<JournaledWrite> batch;
    const std::shared_ptr<const OpenFolder> within = holdFolder(files_, folder_);
    for (const PendingWrite& p : pending) {
        const Record& r = records_[p.record];
        const RecordTarget target = tableFile(kind_, folder_, r.name, within);
        const WriteRequest& request = requests.emplace_back(WriteRequest{
            target.path, r.name, what, p.image, p.changesFrom, copyOf(r.disk.bytes()), r.partWritten, target});
        batch.push_back({r.name, target, &atOnce.emplace_back(writtenAtOnce(request)), request.expected});
    }
    const auto told = [&outcome](const std::vector<std::string>& lines) {
        outcome.recovered.insert(outcome.recovered.end(), lines.begin(), lines.end());
    };
    JournaledWrites first = writeJournaled(files_, folder_, {}, batch);
    told(first.recovered);
    if (!first.failure.empty()) {
        outcome.stopped = std::move(first.failure);
        return reports;
    }
    if (!first.removal.empty()) outcome.warnings.push_back(std::move(first.removal));
    // A file that another program changed is asked about now, each answer a batch of its own.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Record& r = records_[pending[i].record];
        WriteReport report = writeWithQuestions(requests[i], ask, journaledWrite(files_, folder_, r.name, {}, told),
                                                std::move(first.results[i]));
        settle(r, report, outcome);
        reports.push_back(std::move(report));
    }
    return reports;
}

RecordTable::Outcome RecordTable::apply(const Asker& ask) {
    Outcome outcome;
    std::vector<PendingWrite> pending;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (!r.edit) continue;
        RecordImage next = r.edit->image;
        // A PRGR row gets the marks that the PRGR editor's Apply gives the same record, each
        // name cell standing for its name box.
        if (kind_.id == Kind::Prgr) {
            std::vector<std::string> names;
            for (int k = 1; k <= kSpawnEntries; ++k) {
                const ValueField& name = *findField(kind_, spawnMember(k, "Name").name());
                names.push_back(r.edit->emptied[fieldIndex(name)] ? std::string() : cellText(next, name));
            }
            markSpawnEntries(next, names);
        }
        pending.push_back({i, std::move(next), copyOf(r.disk.bytes())});
    }
    std::vector<WriteReport> written = write(pending, "the record in the table", ask, outcome);
    std::vector<Step> steps;
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written[k].outcome != WriteReport::Outcome::Written || !written[k].undo) continue;
        const std::size_t i = pending[k].record;
        steps.push_back({i, std::move(*written[k].undo), copyOf(records_[i].disk.bytes())});
    }
    if (!steps.empty()) {
        undo_.push_back(std::move(steps));
        redo_.clear();
    }
    return outcome;
}

RecordTable::Outcome RecordTable::move(std::vector<std::vector<Step>>& from, std::vector<std::vector<Step>>& to,
                                       bool back, const Asker& ask) {
    Outcome outcome;
    if (from.empty()) return outcome;
    std::vector<Step> batch = std::move(from.back());
    from.pop_back();
    std::size_t dropping = 0;
    for (const Step& s : batch) dropping += records_[s.record].edit != nullptr;
    const std::string command = back ? "Undo Apply" : "Redo Apply";
    if (dropping > 0) {
        const Question question{std::to_string(dropping) + (dropping == 1 ? " file holds" : " files hold") +
                                    " values that Apply has not written. " + command +
                                    " drops them. Go ahead?",
                                command};
        if (ask(question) != Question::Choice::Proceed) {
            from.push_back(std::move(batch));
            outcome.asked = true;
            return outcome;
        }
    }
    const std::string what =
        back ? "the record from before the last Apply" : "the record that the last Undo Apply took back";
    std::vector<PendingWrite> pending;
    for (const Step& s : batch) {
        RecordImage image(*kind_.layout);
        image.replaceBytes(back ? s.before : s.after);
        pending.push_back({s.record, std::move(image), back ? s.after : s.before});
    }
    std::vector<WriteReport> written = write(pending, what, ask, outcome);
    if (written.empty()) {  // the batch could not begin: nothing was written
        from.push_back(std::move(batch));
        return outcome;
    }
    std::vector<Step> done, left;
    for (std::size_t k = 0; k < batch.size(); ++k) {
        Step& s = batch[k];
        switch (written[k].outcome) {
        case WriteReport::Outcome::Written:
            // The step goes on from what the file held and now holds, which differ from its
            // own bytes after Write My Changes.
            if (written[k].undo) {
                (back ? s.after : s.before) = std::move(*written[k].undo);
                (back ? s.before : s.after) = copyOf(records_[s.record].disk.bytes());
            }
            done.push_back(std::move(s));
            break;
        case WriteReport::Outcome::Cancelled:
        case WriteReport::Outcome::Failed:
        case WriteReport::Outcome::PartWritten:
            left.push_back(std::move(s));
            break;
        case WriteReport::Outcome::Reload:
            break;
        }
    }
    if (!left.empty()) from.push_back(std::move(left));
    if (!done.empty()) to.push_back(std::move(done));
    return outcome;
}

std::vector<std::string> RecordTable::offerRecovery(const Asker& ask) {
    return tavo::offerRecovery(files_, folder_, {}, ask);
}

RecordTable::Outcome RecordTable::undoApply(const Asker& ask) { return move(undo_, redo_, true, ask); }
RecordTable::Outcome RecordTable::redoApply(const Asker& ask) { return move(redo_, undo_, false, ask); }

std::string RecordTable::exportTable() const {
    std::string out;
    exchange::appendTableHeader(out, kind_, opaqueShown_);
    // The records stand in the order of their names, as the folder's listing gave them.
    for (const Record& r : records_) exchange::appendTableRow(out, r.name, kind_, shown(r), opaqueShown_);
    return out;
}

RecordTable::ImportResult RecordTable::importTable(exchange::ByteReader& source, const std::string& tableName) {
    constexpr std::size_t kListed = 100;
    ImportResult result;
    const auto fault = [&](const std::string& sentence) {
        if (result.faults.size() < kListed)
            result.faults.push_back(sentence);
        else
            ++result.moreFaults;
    };
    exchange::TableReader table(source, kind_, tableName, "import", false, fault);

    // Every row is checked before any is taken.
    std::vector<std::pair<std::size_t, RecordImage>> changes;
    std::vector<std::size_t> rowOfRecord(records_.size(), 0);
    std::vector<std::size_t> byName(records_.size());
    for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) { return records_[a].name < records_[b].name; });
    while (const exchange::TableRow* row = table.next()) {
        const std::string name = nameOfCell(row->path);
        const auto at = std::lower_bound(byName.begin(), byName.end(), name,
                                         [&](std::size_t i, const std::string& n) { return records_[i].name < n; });
        if (at == byName.end() || records_[*at].name != name) {
            table.checkAgainst(nullptr);
            fault(table.message(
                {std::string(exchange::kFileColumn), row->path, "no file of this name is a row of the table."}));
            continue;
        }
        if (const std::size_t first = rowOfRecord[*at]) {
            table.checkAgainst(nullptr);
            fault(table.namedBefore(first));
            continue;
        }
        rowOfRecord[*at] = row->number;
        // A cell that is a spreadsheet's rewrite of the row's own value is refused.
        RecordImage next = shown(records_[*at]);
        if (!table.checkAgainst(&next)) continue;
        exchange::applyRow(*row, next);
        changes.emplace_back(*at, std::move(next));
    }
    if (!table.stopped().empty()) {
        fault(table.stopped());
        return result;
    }
    if (!result) return result;
    for (auto& [index, next] : changes) {
        Record& r = records_[index];
        const RecordImage before = shown(r);
        if (next == before) continue;
        for (const ValueField& f : kind_.fields)
            result.cellsChanged += !std::ranges::equal(next.fieldBytes(f.ref), before.fieldBytes(f.ref));
        ++result.filesChanged;
        store(r, next);
    }
    return result;
}

namespace {

constexpr std::size_t kBlockFaults = 100;

void addFault(RecordTable::Block& block, std::string sentence) {
    if (block.faults.size() < kBlockFaults)
        block.faults.push_back(std::move(sentence));
    else
        ++block.moreFaults;
}

}  // namespace

RecordTable::Block RecordTable::setCells(std::span<const CellText> cells) {
    Block block;
    // Each record's new image, built from what it shows, and which text fields were left empty.
    struct Pending {
        RecordImage next;
        std::vector<std::pair<std::size_t, bool>> set;  // field index, the text left empty
    };
    std::vector<std::pair<std::size_t, Pending>> pending;  // by record, in the order first met
    std::vector<std::size_t> slot(records_.size(), SIZE_MAX);
    for (const CellText& c : cells) {
        const std::size_t index = order_[c.row];
        Record& r = records_[index];
        if (c.column == 0) {
            addFault(block, inQuotes(r.name) + ", " + std::string(exchange::kFileColumn) + ": a file's name is not changed here.");
            continue;
        }
        const ValueField& f = field(c.column);
        const std::optional<std::string> bytes = fromUtf8(c.text);
        if (!bytes) {
            addFault(block, inQuotes(r.name) + ", " + f.name + ": " + inQuotes(c.text) +
                                " holds a character that the field cannot store.");
            continue;
        }
        if (slot[index] == SIZE_MAX) {
            slot[index] = pending.size();
            pending.emplace_back(index, Pending{shown(r), {}});
        }
        Pending& p = pending[slot[index]].second;
        if (const std::optional<std::string> why = checkCell(r, f, *bytes, p.next)) {
            addFault(block, *why);
            continue;
        }
        p.set.emplace_back(fieldIndex(f), bytes->empty() || bytes->front() == '\0');
    }
    if (!block) return block;
    for (auto& [index, p] : pending) {
        Record& r = records_[index];
        const RecordImage& before = shown(r);
        // The cells set, each counted once, that now hold another value.
        std::ranges::stable_sort(p.set, {}, &std::pair<std::size_t, bool>::first);
        std::size_t changed = 0;
        for (std::size_t k = 0; k < p.set.size(); ++k) {
            if (k > 0 && p.set[k].first == p.set[k - 1].first) continue;
            const FieldRef& ref = kind_.fields[p.set[k].first].ref;
            changed += !std::ranges::equal(p.next.fieldBytes(ref), before.fieldBytes(ref));
        }
        block.cellsChanged += changed;
        block.filesChanged += changed > 0;
        if (changed > 0) store(r, p.next);
        if (r.edit)
            for (const auto& [field, emptied] : p.set) r.edit->emptied[field] = emptied;
    }
    return block;
}

RecordTable::Block RecordTable::computeCells(std::span<const std::pair<std::size_t, std::size_t>> cells,
                                             const exchange::Expression& expression, Fitting fitting) const {
    Block block;
    for (const auto& [row, column] : cells) {
        const Record& r = records_[order_[row]];
        const auto subject = [&] { return inQuotes(r.name) + ", " + columnName(column) + ":"; };
        if (columnKind(column) != CellKind::Number) {
            addFault(block, subject() + " not a number cell; an expression sets number cells only.");
            continue;
        }
        const RecordImage& image = shown(r);
        const double value = fitting.round ? std::round(expression.evaluate(image)) : expression.evaluate(image);
        std::uint8_t byte = 0;
        if (const exchange::ByteFit fit = exchange::fitByte(value, fitting.clamp, byte); fit != exchange::ByteFit::Stored) {
            addFault(block, exchange::refusedValueMessage(subject(), value, fit));
            continue;
        }
        block.cellsChanged += image.readByte(field(column).ref) != byte;
        block.cells.push_back({row, column, formatByte(byte)});
    }
    return block;
}


std::string RecordTable::cellUtf8(std::size_t row, std::size_t column) const {
    const std::string text = cell(row, column);
    return columnKind(column) == CellKind::Text ? toUtf8(text) : text;
}

RecordTable::Block RecordTable::pasteCells(std::size_t row, std::size_t column, std::string_view text) {
    const std::vector<std::vector<std::string>> rows = readBlock(text);
    std::size_t widest = 0;
    for (const auto& r : rows) widest = std::max(widest, r.size());
    if (row + rows.size() > rowCount() || column + widest > columnCount()) {
        Block block;
        addFault(block, "The block of " + std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") + " and " +
                            std::to_string(widest) + (widest == 1 ? " column" : " columns") +
                            " reaches beyond the table from row " + std::to_string(row + 1) + ", " +
                            columnName(column) + ".");
        return block;
    }
    std::vector<CellText> cells;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) cells.push_back({row + i, column + j, rows[i][j]});
    return setCells(cells);
}

std::string RecordTable::copyCells(std::span<const std::size_t> rows, std::span<const std::size_t> columns) const {
    std::string out;
    for (const std::size_t r : rows) {
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (j > 0) out += '\t';
            appendBlockCell(out, columns[j] == 0 ? fileName(r) : cellUtf8(r, columns[j]));
        }
        out += '\n';
    }
    return out;
}

// A file's name is never filled: the File column takes no part.
RecordTable::Block RecordTable::fillDown(std::span<const std::size_t> rows, std::span<const std::size_t> columns) {
    std::vector<CellText> cells;
    for (const std::size_t c : columns) {
        if (c == 0) continue;
        const std::string first = cellUtf8(rows.front(), c);
        for (std::size_t i = 1; i < rows.size(); ++i) cells.push_back({rows[i], c, first});
    }
    return setCells(cells);
}

RecordTable::Block RecordTable::fillRight(std::span<const std::size_t> rows, std::span<const std::size_t> columns) {
    std::vector<std::size_t> fields;
    for (const std::size_t c : columns)
        if (c != 0) fields.push_back(c);
    std::vector<CellText> cells;
    for (const std::size_t r : rows) {
        if (fields.empty()) break;
        const std::string first = cellUtf8(r, fields.front());
        for (std::size_t j = 1; j < fields.size(); ++j) cells.push_back({r, fields[j], first});
    }
    return setCells(cells);
}

}  // namespace tavo
