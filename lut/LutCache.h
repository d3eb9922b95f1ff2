// LUT numbers to loaded tables: the file "<number>.lut" in the LUT folder, read once and kept while it
// stays the same on disk.
#pragma once

#include "lut/Lut.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tolvar {

// The table of LUT number `number`, through the process-wide cache; empty when there is no usable table
// (numbers below 1, no folder, a missing or refused file). Safe to call from several threads at once.
std::shared_ptr<const Lut> loadLut(int64_t number);

// Where LUT number `number` lies: "$TOLVAR_LUT_DIR/<number>.lut" when that variable is set and not empty
// (the slash is always added), else "$HOME/Library/Application Support/TolvarColor/LUTs/<number>.lut";
// nothing when neither is usable. A number given to a chosen file (below) lies at that file's path.
std::optional<std::string> lutPath(int64_t number);

// A Cube file a host names by its path (a file field in its panel) gets a LUT number of its own, above every
// number a LUT control holds, for as long as the process runs: the same path, the same number. Nothing once
// kMaxChosenLutFiles paths have their numbers.
constexpr int64_t kFirstChosenLutNumber = 1'000'000'001;  // the LUT controls end at 1000000000
constexpr int64_t kMaxChosenLutFiles = 1'000'000;
std::optional<int64_t> chosenLutNumber(const std::string& path);

struct LutCacheEntry {
    std::shared_ptr<const Lut> lut;  // the last read; empty for no file or a refused one
    double examinedAt = -1e300;      // steady-clock seconds of the last look at the file
    double usedAt = -1e300;          // steady-clock seconds of the last request
    int64_t mtimeNs = -2;            // stamp of the file at that look; -1 for no regular file,
    int64_t size = -2;               // -2 for never looked (matches no file)
};

// Loaded tables by LUT number. A table younger than kReexamineSeconds is answered without touching the
// disk; an older one costs a stat, and only a changed modification time or size reads the file again.
// Bounded by entry count and table bytes, dropping the least recently asked first.
class LutCache {
public:
    static constexpr size_t kMaxEntries = 48;
    static constexpr int64_t kMaxTableBytes = 402'653'184;  // 384 MiB of table values
    static constexpr double kReexamineSeconds = 2.0;

    explicit LutCache(size_t maxEntries = kMaxEntries, int64_t maxTableBytes = kMaxTableBytes);

    // `now` is steady-clock seconds, read once by the caller.
    std::shared_ptr<const Lut> load(int64_t number, double now);

    size_t entryCount() const;

private:
    void evictAllBut(int64_t justStored);

    const size_t maxEntries_;
    const int64_t maxTableBytes_;
    mutable std::mutex lock_;
    std::map<int64_t, LutCacheEntry> entries_;
};

}  // namespace tolvar
