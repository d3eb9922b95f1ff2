#include "compare/CompareFile.h"

#include "compare/CacheFiles.h"
#include "compare/CompareLayout.h"
#include "diagnostics/CacheFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tolvar {
namespace {

constexpr size_t kCompareFileLimit = 1'048'576;
constexpr size_t kComparePiece = 4096;
constexpr size_t kPictureFileLimit = 200 * size_t{1'048'576};
constexpr size_t kPicturePiece = 65536;

}  // namespace

std::optional<CompareText> parseCompareText(std::string_view view) {
    const std::string text(view);
    CompareText parsed;
    double first = 0;
    long long reference = 0;
    int end = 0;
    if (std::sscanf(text.c_str(), "TC2 %d %lf %lld%n", &parsed.mode, &first, &reference, &end) != 3 || end == 0) {
        parsed.mode = 0;
        end = 0;
        if (std::sscanf(text.c_str(), "TC1 %lf %lld%n", &first, &reference, &end) != 2 || end == 0)
            return std::nullopt;
    }
    if (reference < 1) return std::nullopt;
    parsed.reference = reference;
    if (parsed.mode < 0 || parsed.mode > 2) parsed.mode = 0;
    if (first != 0) parsed.keys.push_back(first);
    const char* at = text.c_str() + end;
    for (;;) {
        char* next = nullptr;
        const double key = std::strtod(at, &next);
        if (next == at) break;
        if (key != 0) parsed.keys.push_back(key);
        at = next;
    }
    return parsed;
}

std::shared_ptr<const RefPic> Comparison::referenceFor(double key) {
    const FileIdentity identity = identityOf(path_);
    int64_t reference = 0;
    {
        std::lock_guard guard(compareLock_);
        if (identity != seen_) {
            seen_ = identity;
            keys_.clear();
            if (identity.exists) {
                const std::vector<uint8_t> bytes = readFileStart(path_, kCompareFileLimit, kComparePiece);
                if (auto parsed = parseCompareText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
                    setCompareLayoutMode(parsed->mode);
                    reference_ = parsed->reference;
                    keys_ = std::move(parsed->keys);
                }
            }
        }
        if (key == 0 || std::find(keys_.begin(), keys_.end(), key) == keys_.end()) return nullptr;
        reference = reference_;
    }

    const std::string picturePath = referencePath(reference);
    if (picturePath.empty()) return nullptr;
    const FileIdentity pictureIdentity = identityOf(picturePath);
    if (!pictureIdentity.exists) return nullptr;
    {
        std::lock_guard guard(cacheLock_);
        for (const CachedPicture& entry : cache_)
            if (entry.reference == reference && entry.identity == pictureIdentity) return entry.picture;
    }

    // Read outside the lock: two frames may both read a changed picture, and the cache keeps the later one.
    const std::vector<uint8_t> bytes = readFileStart(picturePath, kPictureFileLimit + kPicturePiece, kPicturePiece);
    std::shared_ptr<const RefPic> picture = parsePpm(bytes.data(), bytes.size());
    if (!picture) return nullptr;
    std::lock_guard guard(cacheLock_);
    std::erase_if(cache_, [reference](const CachedPicture& entry) { return entry.reference == reference; });
    if (cache_.size() >= kCachedPictures) cache_.erase(cache_.begin());
    cache_.push_back({reference, pictureIdentity, picture});
    return picture;
}

std::shared_ptr<const RefPic> referenceFor(double key) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return nullptr;
    static Comparison comparison(folder + "/compare.txt");
    return comparison.referenceFor(key);
}

}  // namespace tolvar
