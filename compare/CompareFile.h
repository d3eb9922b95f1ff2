// The comparison file: which instances show the comparison view, with which reference picture and layout;
// and the cache of reference pictures read for it.
#pragma once

#include "compare/FileIdentity.h"
#include "compare/RefPic.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

struct CompareText {
    int mode = 0;               // layout; values other than 0, 1 and 2 read as 0
    int64_t reference = 0;      // 1 or more
    std::vector<double> keys;   // instances to show it on; never 0
};

// "TC2 <mode> <key> <reference> [keys...]" or "TC1 <key> <reference> [keys...]"; nothing when neither form
// matches or the reference number is below 1.
std::optional<CompareText> parseCompareText(std::string_view text);

// The comparison file of one cache folder and the reference pictures it names.
class Comparison {
public:
    explicit Comparison(std::string comparePath) : path_(std::move(comparePath)) {}
    // The picture to compare the instance with this key against, or nothing. Sets the process-wide layout mode
    // when the file has changed.
    std::shared_ptr<const RefPic> referenceFor(double key);

private:
    static constexpr size_t kCachedPictures = 2;
    struct CachedPicture {
        int64_t reference;
        FileIdentity identity;
        std::shared_ptr<const RefPic> picture;
    };

    const std::string path_;
    std::mutex compareLock_;
    FileIdentity seen_;
    std::vector<double> keys_;
    int64_t reference_ = 0;
    std::mutex cacheLock_;  // never held together with compareLock_
    std::vector<CachedPicture> cache_;  // oldest first
};

// The process-wide comparison of the cache folder's compare.txt.
std::shared_ptr<const RefPic> referenceFor(double key);

}  // namespace tolvar
