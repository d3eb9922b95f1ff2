// The page's own files, carried inside the program: the page needs nothing from outside.
#pragma once

#include <optional>
#include <string_view>

namespace webgrade {

struct Asset {
    std::string_view body;
    const char* contentType;
};

// "" is the page itself; then its scripts by name ("requests.js", ..., "page.js") and "page.css".
std::optional<Asset> pageAsset(std::string_view name);

}  // namespace webgrade
