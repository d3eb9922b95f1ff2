/*
 * Turns LUT numbers into shared tables, going to disk only when a cached answer is too old or its
 * file has changed. A request resolves the number to a path, stamps the file with its modification
 * time and size, and compares that stamp with the one stored beside the table. Paths picked by a
 * host go through a separate process-wide registry with its own lock, which path lookup consults
 * for high numbers. The cache lock is released during the stat, read and parse, so a slow disk
 * does not hold up requests for other tables.
 */
#include "lut/LutCache.h"

#include "lut/CubeReader.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

namespace tolvar {
namespace {

// The default of -1 and -1 is itself a valid stamp, meaning no regular file, so a missing file can
// be remembered like a present one.
struct FileStamp {
    int64_t mtimeNs = -1;
    int64_t size = -1;
};

// -1 and -1 for no path, a failed stat or anything that is not a regular file.
FileStamp examine(const std::optional<std::string>& path) {
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    // Widened before the multiplication so that the product is computed in 64 bits: 5 s and 7 ns
    // give 5'000'000'007.
    return {static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<int64_t>(info.st_size)};
}

// An entry without a table weighs nothing here but still counts towards the entry limit. A lone
// 33-point cube has 3 x 35937 floats, so 431'244 bytes.
int64_t tableBytes(const LutCacheEntry& entry) {
    return entry.lut ? static_cast<int64_t>(entry.lut->data.size() * sizeof(float)) : 0;
}

double steadySeconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) / 1e9;
}

const char* usableEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

// Both containers grow together under the lock and nothing is removed, which keeps a number tied
// to its path.
struct ChosenLutFiles {
    std::mutex lock;
    std::map<std::string, int64_t> numberByPath;
    std::vector<std::string> pathByOffset;  // number - kFirstChosenLutNumber
};

ChosenLutFiles& chosenLutFiles() {
    static ChosenLutFiles files;
    return files;
}

}  // namespace

std::optional<int64_t> chosenLutNumber(const std::string& path) {
    ChosenLutFiles& files = chosenLutFiles();
    std::lock_guard guard(files.lock);
    if (const auto found = files.numberByPath.find(path); found != files.numberByPath.end()) return found->second;
    if (static_cast<int64_t>(files.pathByOffset.size()) >= kMaxChosenLutFiles) return std::nullopt;
    // The size before the push is the new path's offset: the first path gets 1'000'000'001, the
    // second 1'000'000'002.
    const int64_t number = kFirstChosenLutNumber + static_cast<int64_t>(files.pathByOffset.size());
    files.pathByOffset.push_back(path);
    files.numberByPath.emplace(path, number);
    return number;
}

std::optional<std::string> lutPath(int64_t number) {
    if (number >= kFirstChosenLutNumber) {
        ChosenLutFiles& files = chosenLutFiles();
        std::lock_guard guard(files.lock);
        const int64_t offset = number - kFirstChosenLutNumber;
        // A number not handed out yet falls through to the folder lookup below.
        if (offset < static_cast<int64_t>(files.pathByOffset.size())) return files.pathByOffset[offset];
    }
    const std::string name = std::to_string(number) + ".lut";
    if (const char* folder = usableEnv("TOLVAR_LUT_DIR")) return std::string(folder) + "/" + name;
    if (const char* home = usableEnv("HOME"))
        return std::string(home) + "/Library/Application Support/TolvarColor/LUTs/" + name;
    return std::nullopt;
}

LutCache::LutCache(size_t maxEntries, int64_t maxTableBytes)
    : maxEntries_(maxEntries), maxTableBytes_(maxTableBytes) {}

std::shared_ptr<const Lut> LutCache::load(int64_t number, double now) {
    if (number < 1) return nullptr;
    {
        std::lock_guard guard(lock_);
        if (const auto found = entries_.find(number); found != entries_.end()) {
            found->second.usedAt = now;
            if (now - found->second.examinedAt < kReexamineSeconds) return found->second.lut;
        }
    }

    const std::optional<std::string> path = lutPath(number);
    const FileStamp stamp = examine(path);
    {
        std::lock_guard guard(lock_);
        // A new entry starts with stamps of -2, which differ even from the -1 of a missing file,
        // so a first request always goes on to store a result.
        LutCacheEntry& entry = entries_[number];
        if (entry.mtimeNs == stamp.mtimeNs && entry.size == stamp.size) {
            entry.examinedAt = now;
            entry.usedAt = now;
            return entry.lut;
        }
    }

    // The read and the parse run unlocked; two threads missing together may both read the file.
    std::shared_ptr<const Lut> lut = stamp.size < 0 ? nullptr : readCubeFile(*path, stamp.size);

    std::lock_guard guard(lock_);
    // Looked up afresh because another thread may have evicted the entry while the lock was free.
    LutCacheEntry& entry = entries_[number];
    entry.lut = lut;
    // The stamp is kept even when the table is empty, so a refused file is not parsed again until
    // it changes.
    entry.mtimeNs = stamp.mtimeNs;
    entry.size = stamp.size;
    entry.examinedAt = now;
    entry.usedAt = now;
    evictAllBut(number);
    return lut;
}

size_t LutCache::entryCount() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

// Call with the lock held. With a limit of 2 and entries last used at 10, 5 and 12, the last just
// stored, the one used at 5 goes.
void LutCache::evictAllBut(int64_t justStored) {
    for (;;) {
        int64_t bytes = 0;
        for (const auto& [number, entry] : entries_) bytes += tableBytes(entry);
        if (entries_.size() <= maxEntries_ && bytes <= maxTableBytes_) return;

        // Least recently asked first; on a tie the smaller number (the map's order, strict comparison).
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first != justStored && (victim == entries_.end() || it->second.usedAt < victim->second.usedAt))
                victim = it;
        // Only the entry just stored is left, and it stays even if it exceeds the byte limit
        // alone.
        if (victim == entries_.end()) return;
        entries_.erase(victim);
    }
}

std::shared_ptr<const Lut> loadLut(int64_t number) {
    if (number < 1) return nullptr;
    static LutCache cache;  // built on first use, kept until the process ends
    try {
        return cache.load(number, steadySeconds());
    } catch (const std::exception&) {  // an allocation failure: the frame goes without this table
        return nullptr;
    }
}

}  // namespace tolvar
