#include "record/Journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "record/Notation.h"
#include "record/RecordKinds.h"
#include "record/Utf8.h"

namespace tavo {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'A', 'V', 'O', '-', 'J', 'N', 'L'};
// Version 1 held each entry's record whole; version 2 holds it as its runs of changed bytes.
// Both are read: a journal that an earlier program left is undone as it meant.
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kWholeRecords = 1;
constexpr std::uint32_t kEntryTag = 0x4e454a54;    // "TJEN"
constexpr std::uint32_t kTrailerTag = 0x444e4a54;  // "TJND"
constexpr std::uint32_t kIdentified = 1, kCreated = 2;
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryFixedBytes = 40;
constexpr std::size_t kTrailerBytes = 24;
// Far beyond any path and any record: a length past them is a journal that is not whole.
constexpr std::uint32_t kMostPathBytes = 1u << 20;
constexpr std::uint32_t kMostRecordBytes = 1u << 16;
// The buffer through which the entries go out: a write call for each.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// The format's numbers are little-endian on any machine: a number is stored and loaded a
// word at a time, its bytes turned around on a big-endian one.
template <typename T>
T littleEndian(T v) {
    if constexpr (std::endian::native == std::endian::big) {
        T turned = 0;
        for (std::size_t i = 0; i < sizeof v; ++i, v >>= 8) turned = static_cast<T>(turned << 8 | (v & 0xFF));
        return turned;
    }
    return v;
}
template <typename T>
void store(std::uint8_t* at, T v) {
    v = littleEndian(v);
    std::memcpy(at, &v, sizeof v);
}
template <typename T>
void put(std::vector<std::uint8_t>& out, T v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    store(out.data() + at, v);
}
template <typename T>
T load(const std::uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return littleEndian(v);
}
std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) { return load<std::uint32_t>(in.data() + at); }
std::uint64_t get64(std::span<const std::uint8_t> in, std::size_t at) { return load<std::uint64_t>(in.data() + at); }

std::vector<std::uint8_t> header(std::uint32_t version = kVersion) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    put(out, version);
    put(out, std::uint32_t{0});
    return out;
}

// A run header: u32 offset, u32 length.
constexpr std::size_t kRunHeaderBytes = 8;

// The bytes of `after` where it differs from `before` (a byte past the end of `before` counts
// as 0), as runs: u32 offset, u32 length, the bytes. Runs fewer than a run header apart are
// one run, which is shorter.
void putRuns(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> before,
             std::span<const std::uint8_t> after) {
    const std::size_t common = std::min(before.size(), after.size());
    const auto differs = [&](std::size_t i) { return after[i] != (i < common ? before[i] : 0); };
    // The first byte from `i` on that differs, or the end: mostly a long stretch of equal
    // bytes, compared a word at a time.
    const auto nextDiffering = [&](std::size_t i) {
        for (std::uint64_t a = 0, b = 0; i + sizeof a <= common; i += sizeof a) {
            std::memcpy(&a, after.data() + i, sizeof a);
            std::memcpy(&b, before.data() + i, sizeof b);
            if (a != b) break;
        }
        while (i < after.size() && !differs(i)) ++i;
        return i;
    };
    for (std::size_t i = nextDiffering(0); i < after.size(); i = nextDiffering(i)) {
        std::size_t end = i + 1;  // one past the last differing byte of the run
        for (std::size_t j = end; j < after.size() && j < end + kRunHeaderBytes; ++j)
            if (differs(j)) end = j + 1;
        put(out, static_cast<std::uint32_t>(i));
        put(out, static_cast<std::uint32_t>(end - i));
        out.insert(out.end(), after.begin() + static_cast<std::ptrdiff_t>(i),
                   after.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
}

// The record that putRuns described: `before` (0 past its end) with the runs over it; false
// for runs that do not fit the record's `size` bytes, one after the other.
bool applyRuns(std::span<const std::uint8_t> runs, std::span<const std::uint8_t> before, std::size_t size,
               std::vector<std::uint8_t>& after) {
    after.assign(size, 0);
    std::copy_n(before.begin(), std::min(before.size(), size), after.begin());
    std::size_t at = 0, next = 0;  // `next`: where the record's next run may start
    while (at < runs.size()) {
        if (runs.size() - at < kRunHeaderBytes) return false;
        const std::size_t offset = get32(runs, at), length = get32(runs, at + 4);
        at += kRunHeaderBytes;
        if (offset < next || length == 0 || length > size || offset > size - length || length > runs.size() - at)
            return false;
        std::copy_n(runs.begin() + static_cast<std::ptrdiff_t>(at), length,
                    after.begin() + static_cast<std::ptrdiff_t>(offset));
        at += length;
        next = offset + length;
    }
    return true;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

std::string cannot(const std::string& action, const std::string& path, const std::string& reason) {
    return "Cannot " + action + " " + inQuotes(path) + ": " + reason + ".";
}

// Reads exactly into.size() bytes from `offset`; false at an early end, `failure` set on an
// error.
bool readExactly(OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> into, std::string& failure) {
    std::size_t done = 0;
    while (done < into.size()) {
        const FileOpResult got = file.readAt(offset + done, into.subspan(done));
        if (!got) {
            failure = got.reason;
            return false;
        }
        if (got.count == 0) return false;
        done += got.count;
    }
    return true;
}

// Up to into.size() bytes from the start; how many there were, or nothing on an error.
std::optional<std::size_t> readFromStart(OpenFile& file, std::span<std::uint8_t> into, std::string& failure) {
    std::size_t done = 0;
    while (done < into.size()) {
        const FileOpResult got = file.readAt(done, into.subspan(done));
        if (!got) {
            failure = got.reason;
            return std::nullopt;
        }
        if (got.count == 0) break;
        done += got.count;
    }
    return done;
}

// Whether nothing stands at the path, as the system tells it: asked after an open failed,
// so that a file that is gone is told from one that could not be opened, in no system's words.
bool nothingAt(FileOps& ops, const std::string& path) {
    FileStatus status;
    return ops.statusAt(path, status) && status.type == FileType::Absent;
}

// A journal, read entry by entry.
class JournalReader {
public:
    enum class Next { Entry, Trailer, Broken, Failed };

    explicit JournalReader(OpenFile& file) : file_(file) {}

    // Reads and checks the header; false when the journal is not whole (or `failure`).
    bool start() {
        std::array<std::uint8_t, kHeaderBytes> bytes{};
        if (!readExactly(file_, 0, bytes, failure)) return false;
        if (std::ranges::equal(header(kWholeRecords), bytes)) {
            version_ = kWholeRecords;
        } else if (!std::ranges::equal(header(), bytes)) {
            return false;
        }
        checksum = journalChecksum(bytes);
        offset_ = kHeaderBytes;
        return true;
    }

    Next next(JournalEntry& entry) {
        std::array<std::uint8_t, kEntryFixedBytes> fixed{};
        if (!readExactly(file_, offset_, std::span(fixed).first(4), failure)) return broken();
        const auto tag = get32(fixed, 0);
        if (tag == kTrailerTag) return trailer();
        if (tag != kEntryTag || !readExactly(file_, offset_ + 4, std::span(fixed).subspan(4), failure))
            return broken();
        const auto flags = get32(fixed, 4);
        const auto pathBytes = get32(fixed, 24);
        const auto beforeBytes = get32(fixed, 28);
        const auto afterBytes = get32(fixed, 32);
        // Version 1: 0, the record follows whole.
        const auto runBytes = get32(fixed, 36);
        const bool whole = version_ == kWholeRecords;
        if ((flags & ~(kIdentified | kCreated)) != 0 || pathBytes > kMostPathBytes ||
            beforeBytes > kMostRecordBytes || afterBytes > kMostRecordBytes || (whole && runBytes != 0) ||
            runBytes > (kRunHeaderBytes + 1) * kMostRecordBytes)
            return broken();
        const std::size_t rest = std::size_t{pathBytes} + beforeBytes + (whole ? afterBytes : runBytes) + 8;
        bytes_.assign(fixed.begin(), fixed.end());
        bytes_.resize(kEntryFixedBytes + rest);
        if (!readExactly(file_, offset_ + kEntryFixedBytes, std::span(bytes_).subspan(kEntryFixedBytes), failure))
            return broken();
        const std::size_t body = bytes_.size() - 8;
        const std::uint64_t sum = journalChecksum(std::span(bytes_).first(body));
        if (get64(bytes_, body) != sum) return broken();

        entry.identified = (flags & kIdentified) != 0;
        entry.created = (flags & kCreated) != 0;
        entry.device = get64(fixed, 8);
        entry.index = get64(fixed, 16);
        const auto* at = bytes_.data() + kEntryFixedBytes;
        entry.path.assign(reinterpret_cast<const char*>(at), pathBytes);
        at += pathBytes;
        entry.before.assign(at, at + beforeBytes);
        at += beforeBytes;
        if (whole) {
            entry.after.assign(at, at + afterBytes);
        } else if (!applyRuns({at, runBytes}, entry.before, afterBytes, entry.after)) {
            return Next::Broken;
        }
        checksum = mix(checksum, sum);
        ++entries_;
        offset_ += bytes_.size();
        return Next::Entry;
    }

    std::string failure;    // why the journal could not be read, when it could not
    std::uint64_t checksum = 0;

private:
    Next broken() const { return failure.empty() ? Next::Broken : Next::Failed; }

    // The trailer must count the entries, hold the journal's checksum, and end the file.
    Next trailer() {
        std::array<std::uint8_t, kTrailerBytes + 1> bytes{};
        if (!readExactly(file_, offset_, std::span(bytes).first(kTrailerBytes), failure)) return broken();
        if (get32(bytes, 4) != 0 || get64(bytes, 8) != entries_ || get64(bytes, 16) != checksum)
            return Next::Broken;
        const FileOpResult more = file_.readAt(offset_ + kTrailerBytes, std::span(bytes).last(1));
        if (!more) {
            failure = more.reason;
            return Next::Failed;
        }
        return more.count == 0 ? Next::Trailer : Next::Broken;
    }

    OpenFile& file_;
    std::uint64_t offset_ = 0;
    std::uint64_t entries_ = 0;
    std::uint32_t version_ = kVersion;
    std::vector<std::uint8_t> bytes_;
};

// Puts the pre-image of a file that the batch wrote back, where the file lets it.
// Opens an entry's file as its target says: beneath its folder where it asks, and only where
// the name finally opened is its kind's, so that no link lets a journal lead a recovery where
// a table applied there could not write.
FileOpResult openEntry(FileOps& ops, const RecordTarget& target, FileOps::Access access,
                       std::unique_ptr<OpenFile>& out) {
    const FileOpResult opened = RecordFile::openTarget(ops, target, access, out);
    if (!opened || !target.kind) return opened;
    std::string name;
    FileOpResult named = out->finalName(name);
    if (named && kindNamedBy(name) != target.kind)
        named = FileOpResult::failed("it is not named as a " + std::string(target.kind->title) + " file");
    if (!named) out.reset();
    return named;
}

RecoveredFile recoverWritten(FileOps& ops, const JournalEntry& entry, const RecordTarget& target) {
    RecoveredFile result{entry.path, Recovered::Failed, {}};
    const auto failed = [&](const std::string& reason) {
        result.reason = reason;
        return result;
    };
    const auto other = [&](std::string reason) {
        result.outcome = Recovered::Other;
        result.reason = std::move(reason);
        return result;
    };
    std::unique_ptr<OpenFile> file;
    if (const FileOpResult opened = openEntry(ops, target, FileOps::Access::ReadWrite, file); !opened) {
        if (!nothingAt(ops, target.path)) return failed(opened.reason);
        result.outcome = Recovered::Gone;
        return result;
    }
    FileStatus status;
    if (const FileOpResult described = file->status(status); !described) return failed(described.reason);
    if (status.type != FileType::Regular) return other("it is no longer a regular file");
    if (entry.identified && status.identified && (status.device != entry.device || status.index != entry.index)) {
        result.outcome = Recovered::Replaced;
        return result;
    }
    if (const FileOpResult locked = file->lock(Lock::Exclusive, ops.lockWait); !locked) return failed(locked.reason);
    const std::size_t n = entry.before.size();
    std::vector<std::uint8_t> now(n);
    std::string reason;
    const std::optional<std::size_t> got = readFromStart(*file, now, reason);
    if (!got) return failed(reason);
    if (*got < n) return other("it is shorter than its record now");
    bool old = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (now[i] == entry.before[i]) continue;
        old = false;
        if (i >= entry.after.size() || now[i] != entry.after[i])
            return other("its record is neither the one it held before the batch nor the batch's");
    }
    if (old) {
        result.outcome = Recovered::AlreadyOld;
        return result;
    }
    FileOpResult put = RecordFile::writeAll(*file, 0, entry.before);
    if (put) put = file->flush();
    if (const FileOpResult closed = file->close(); put && !closed) put = closed;
    if (!put) return failed(put.reason);
    result.outcome = Recovered::PutBack;
    return result;
}

// Removes a file that the batch made, where it holds nothing but the batch's record or the
// start of it.
RecoveredFile recoverCreated(FileOps& ops, const JournalEntry& entry, const RecordTarget& target) {
    RecoveredFile result{entry.path, Recovered::Failed, {}};
    std::unique_ptr<OpenFile> file;
    if (const FileOpResult opened = openEntry(ops, target, FileOps::Access::Read, file); !opened) {
        if (nothingAt(ops, target.path))
            result.outcome = Recovered::NeverMade;
        else
            result.reason = opened.reason;
        return result;
    }
    FileStatus status;
    if (const FileOpResult described = file->status(status); !described) {
        result.reason = described.reason;
        return result;
    }
    result.outcome = Recovered::Other;
    if (status.type != FileType::Regular) {
        result.reason = "it is no regular file";
        return result;
    }
    std::vector<std::uint8_t> now(entry.after.size() + 1);
    std::string reason;
    const std::optional<std::size_t> got = readFromStart(*file, now, reason);
    if (!got) {
        result.outcome = Recovered::Failed;
        result.reason = reason;
        return result;
    }
    file->close();
    const std::size_t n = *got;
    if (n > entry.after.size() || !std::equal(now.begin(), now.begin() + static_cast<long>(n), entry.after.begin())) {
        result.reason = "it holds other bytes than the record the batch made it with";
        return result;
    }
    result.outcome = Recovered::Failed;
    if (const FileOpResult removed = ops.remove(target.path); !removed) {
        result.reason = removed.reason;
        return result;
    }
    result.outcome = Recovered::Removed;
    return result;
}

// Undoes the batch of the journal at `place`, if one stands there.
void recoverAt(FileOps& ops, const JournalPlace& place, const JournalReach& reach, Recovery& recovery) {
    std::string reason;
    const JournalState state = readJournal(ops, place.path, [&](const JournalEntry& entry) {
        ++recovery.files;
        RecordTarget target = RecordTarget::at(entry.path);
        std::optional<std::string> refused = reach ? reach(entry.path, target) : std::nullopt;
        RecoveredFile done = refused               ? RecoveredFile{entry.path, Recovered::Refused, std::move(*refused)}
                             : entry.created       ? recoverCreated(ops, entry, target)
                                                   : recoverWritten(ops, entry, target);
        if (done.outcome == Recovered::PutBack) {
            ++recovery.putBack;
        } else if (done.outcome == Recovered::AlreadyOld || done.outcome == Recovered::NeverMade) {
            ++recovery.alreadyOld;
        } else {
            recovery.kept = recovery.kept || done.outcome == Recovered::Failed || done.outcome == Recovered::Refused;
            recovery.named.push_back(std::move(done));
        }
    }, reason);
    if (state == JournalState::Missing) return;
    recovery.journal = place.path;
    if (state == JournalState::Unreadable) {
        recovery.failure = cannot("read the journal", place.path, reason);
        return;
    }
    if (state == JournalState::Whole)
        recovery.found = Recovery::Found::Batch;
    else if (recovery.found == Recovery::Found::Nothing)
        recovery.found = Recovery::Found::Unfinished;
    if (recovery.kept) return;
    FileOpResult removed = ops.remove(place.path);
    if (removed) removed = ops.flushFolder(place.folder);
    if (!removed) recovery.failure = cannot("remove the journal", place.path, removed.reason);
}

std::string filesText(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

std::uint64_t journalChecksum(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
    std::uint64_t h = mix(seed ^ 0x6a09e667f3bcc908ull, bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) h = mix(h, get64(bytes, i));
    // The last bytes as the low ones of a word, the others 0.
    std::uint64_t tail = 0;
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    h = mix(h, littleEndian(tail));
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

JournalPlaces journalPlaces(const std::string& folder) {
    JournalPlaces places;
    places.beside = {folder, folder + "/" + kJournalName, false};
    namespace fs = std::filesystem;
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !*local) return places;
    const std::string state = std::string(local) + "\\tavo-record";
#else
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string state;
    if (xdg && *xdg == '/')
        state = std::string(xdg) + "/tavo-record";
    else if (home && *home == '/')
        state = std::string(home) + "/.local/state/tavo-record";
    else
        return places;
#endif
    const std::optional<fs::path> named = pathFromUtf8(folder);
    if (!named) return places;
    std::error_code error;
    const fs::path full = fs::weakly_canonical(fs::absolute(*named, error), error);
    const std::optional<std::string> text = utf8FromPath(full);
    if (error || !text) return places;
    const std::uint64_t hash =
        journalChecksum(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = "journal-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xf];
    places.fallback = JournalPlace{state, state + "/" + name, true};
    return places;
}

JournalState readJournal(FileOps& ops, const std::string& path, const std::function<void(const JournalEntry&)>& each,
                         std::string& reason) {
    std::unique_ptr<OpenFile> file;
    if (const FileOpResult opened = ops.open(path, FileOps::Access::Read, file); !opened) {
        if (nothingAt(ops, path)) return JournalState::Missing;
        reason = opened.reason;
        return JournalState::Unreadable;
    }
    // First the whole journal is checked, then its entries are given: a journal that is not
    // whole names files that its batch had not begun to write.
    JournalReader check(*file);
    JournalEntry entry;
    JournalReader::Next next = JournalReader::Next::Broken;
    if (check.start())
        while ((next = check.next(entry)) == JournalReader::Next::Entry) {
        }
    JournalReader read(*file);
    if (next == JournalReader::Next::Trailer && read.start())
        while (read.next(entry) == JournalReader::Next::Entry) each(entry);
    reason = !check.failure.empty() ? check.failure : read.failure;
    if (!reason.empty()) return JournalState::Unreadable;
    return next == JournalReader::Next::Trailer ? JournalState::Whole : JournalState::Unfinished;
}

JournalWriter::~JournalWriter() {
    if (file_ && !committed_) {
        file_->close();
        ops_.remove(place_.path);
    }
}

FileResult JournalWriter::fail(const std::string& reason) {
    const std::string message = cannot("write the journal", place_.path, reason) + " Nothing was written.";
    if (file_) {
        file_->close();
        file_.reset();
        ops_.remove(place_.path);
    }
    return FileResult::failure(message);
}

FileResult JournalWriter::create(const JournalPlaces& places) {
    place_ = places.beside;
    FileOpResult made = ops_.open(place_.path, FileOps::Access::CreateNew, file_);
    // A folder that cannot hold the journal (one that is read-only, its files not) has it
    // kept in the user's state folder instead.
    if (!made && places.fallback) {
        std::error_code error;
        if (const std::optional<std::filesystem::path> folder = pathFromUtf8(places.fallback->folder);
            folder && places.fallback->makeFolder)
            std::filesystem::create_directories(*folder, error);
        if (ops_.open(places.fallback->path, FileOps::Access::CreateNew, file_)) {
            place_ = *places.fallback;
            made = FileOpResult::done();
        }
    }
    if (!made) {
        file_.reset();
        return FileResult::failure(cannot("write the journal", place_.path, made.reason) + " Nothing was written.");
    }
    buffer_ = header();
    buffer_.reserve(kBufferBytes + kBufferBytes / 4);
    checksum_ = journalChecksum(buffer_);
    return FileResult::success();
}

FileResult JournalWriter::writeBuffer() {
    const FileOpResult put = RecordFile::writeAll(*file_, offset_, buffer_);
    if (!put) return fail(put.reason);
    offset_ += buffer_.size();
    buffer_.clear();
    return FileResult::success();
}

FileResult JournalWriter::add(const JournalEntry& entry) {
    const std::size_t start = buffer_.size();
    std::uint8_t fixed[kEntryFixedBytes];
    store(fixed, kEntryTag);
    store(fixed + 4, (entry.identified ? kIdentified : 0) | (entry.created ? kCreated : 0));
    store(fixed + 8, entry.device);
    store(fixed + 16, entry.index);
    store(fixed + 24, static_cast<std::uint32_t>(entry.path.size()));
    store(fixed + 28, static_cast<std::uint32_t>(entry.before.size()));
    store(fixed + 32, static_cast<std::uint32_t>(entry.after.size()));
    store(fixed + 36, std::uint32_t{0});  // set once the runs are made
    buffer_.insert(buffer_.end(), fixed, fixed + kEntryFixedBytes);
    buffer_.insert(buffer_.end(), entry.path.begin(), entry.path.end());
    buffer_.insert(buffer_.end(), entry.before.begin(), entry.before.end());
    const std::size_t runsAt = buffer_.size();
    putRuns(buffer_, entry.before, entry.after);
    const auto runBytes = static_cast<std::uint32_t>(buffer_.size() - runsAt);
    store(buffer_.data() + start + 36, runBytes);
    const std::uint64_t sum = journalChecksum(std::span(buffer_).subspan(start));
    put(buffer_, sum);
    checksum_ = mix(checksum_, sum);
    ++entries_;
    return buffer_.size() >= kBufferBytes ? writeBuffer() : FileResult::success();
}

FileResult JournalWriter::commit() {
    put(buffer_, kTrailerTag);
    put(buffer_, std::uint32_t{0});
    put(buffer_, entries_);
    put(buffer_, checksum_);
    if (FileResult written = writeBuffer(); !written) return written;
    FileOpResult done = file_->flush();
    if (done) done = file_->close();
    if (done) done = ops_.flushFolder(place_.folder);
    if (!done) return fail(done.reason);
    file_.reset();
    committed_ = true;
    return FileResult::success();
}

FileResult JournalWriter::remove() {
    FileOpResult removed = ops_.remove(place_.path);
    if (removed) removed = ops_.flushFolder(place_.folder);
    if (!removed) return FileResult::failure(cannot("remove the journal", place_.path, removed.reason));
    return FileResult::success();
}

Recovery recoverJournal(FileOps& ops, const JournalPlaces& places, const JournalReach& reach) {
    Recovery recovery;
    recoverAt(ops, places.beside, reach, recovery);
    if (places.fallback && recovery.ok()) recoverAt(ops, *places.fallback, reach, recovery);
    return recovery;
}

std::vector<std::string> recoveryLines(const Recovery& recovery) {
    std::vector<std::string> lines;
    if (recovery.found == Recovery::Found::Unfinished)
        lines.push_back("Removed the unfinished journal " + inQuotes(recovery.journal) +
                        " of a batch that had written no record yet.");
    if (recovery.found == Recovery::Found::Batch) {
        lines.push_back("A batch of " + filesText(recovery.files) + " did not finish; it is undone (journal " +
                        inQuotes(recovery.journal) + "): the old record is back in " + filesText(recovery.putBack) +
                        "; " + filesText(recovery.alreadyOld) + " had not been written yet.");
    }
    for (const RecoveredFile& f : recovery.named) {
        const std::string name = inQuotes(f.path);
        switch (f.outcome) {
        case Recovered::Removed: lines.push_back(name + " is removed: the unfinished batch had made it."); break;
        case Recovered::Gone: lines.push_back(name + " is left alone: nothing stands there now."); break;
        case Recovered::Replaced:
            lines.push_back(name + " is left alone: another file stands there now than the one the batch wrote.");
            break;
        case Recovered::Other:
            lines.push_back(name + " is left alone: " + f.reason + "; another program has written it since.");
            break;
        case Recovered::Failed: lines.push_back(cannot("put back the record of", f.path, f.reason)); break;
        case Recovered::Refused: lines.push_back(f.reason); break;
        case Recovered::PutBack:
        case Recovered::AlreadyOld:
        case Recovered::NeverMade: break;
        }
    }
    if (recovery.kept)
        lines.push_back("The journal " + inQuotes(recovery.journal) +
                        " is kept, so that the batch can be undone once every file can be written.");
    if (!recovery.failure.empty()) lines.push_back(recovery.failure);
    return lines;
}

}  // namespace tavo
