/*
 * Decides whether an instance shows the comparison and supplies the picture for it. Each request
 * checks the identity of the comparison file and parses it again only after a change, which also
 * updates the process-wide layout mode. A key found in the list then leads to the numbered picture
 * file, taken from a small cache while its identity still matches. One lock guards the parsed
 * state and another the cache, and neither is held while a picture is read.
 */
#include "compare/CompareFile.h"

#include "compare/CacheFiles.h"
#include "compare/CompareLayout.h"
#include "diagnostics/CacheFolder.h"
#include "diagnostics/CompanionFields.h"

#include <algorithm>

namespace tolvar {
namespace {

constexpr size_t kCompareFileLimit = 1'048'576;
constexpr size_t kComparePiece = 4096;
constexpr size_t kPictureFileLimit = 200 * size_t{1'048'576};
constexpr size_t kPicturePiece = 65536;

}  // namespace

// By example, "TC2 1 0 7 3.5" gives mode 1, reference 7 and the single key 3.5: a first key of 0
// is accepted but not stored.
std::optional<CompareText> parseCompareText(std::string_view text) {
    CompareText parsed;
    const std::string_view form = nextField(text);
    if (form == "TC2") {
        const auto mode = wholeField(nextField(text));
        if (!mode) return std::nullopt;
        if (*mode >= 0 && *mode <= 2) parsed.mode = static_cast<int>(*mode);  // others lay out side by side
    } else if (form != "TC1") {
        return std::nullopt;
    }
    const auto first = numberField(nextField(text));
    const auto reference = wholeField(nextField(text));
    if (!first || !reference || *reference < 1) return std::nullopt;
    parsed.reference = *reference;
    if (*first != 0) parsed.keys.push_back(*first);
    // The list ends at the first field that is not a number; what was gathered before it is kept.
    while (const auto key = numberField(nextField(text)))
        if (*key != 0) parsed.keys.push_back(*key);
    return parsed;
}

std::shared_ptr<const RefPic> Comparison::referenceFor(double key) {
    const FileIdentity identity = identityOf(path_);
    int64_t reference = 0;
    {
        std::lock_guard guard(compareLock_);
        // The identity is stored and the keys are cleared before reading, so a file that is
        // missing or does not parse matches no key and is not read again until its identity
        // changes. The old reference number stays behind, but is unreachable while the list is
        // empty.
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
    // Taken before the picture is read: if the file is replaced in between, the entry carries the
    // old identity and the next call reads again.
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
    // Dropping the entry with the same number first lets a changed picture replace its old self
    // instead of pushing out the other one. Hits do not reorder the cache, so the front is the
    // entry stored longest ago; callers still holding its picture keep it alive.
    std::erase_if(cache_, [reference](const CachedPicture& entry) { return entry.reference == reference; });
    if (cache_.size() >= kCachedPictures) cache_.erase(cache_.begin());
    cache_.push_back({reference, pictureIdentity, picture});
    return picture;
}

std::shared_ptr<const RefPic> referenceFor(double key) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return nullptr;
    // Built once, on the first call that finds a folder; later calls keep that path.
    static Comparison comparison(folder + "/compare.txt");
    return comparison.referenceFor(key);
}

}  // namespace tolvar
