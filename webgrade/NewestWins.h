// The newest preview request of each page wins: a request takes a ticket when it arrives, and a render is
// not started once a later ticket of the same page exists, so renders nobody will see are not made. A
// render already made is sent: it is the newest picture the page can have until the next one is done.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace webgrade {

class NewestWins {
public:
    uint64_t ticket(const std::string& page) {
        const std::lock_guard lock(mutex_);
        return newest_[page] = ++issued_;
    }
    bool superseded(const std::string& page, uint64_t ticket) const {
        const std::lock_guard lock(mutex_);
        const auto found = newest_.find(page);
        return found != newest_.end() && found->second != ticket;
    }

private:
    mutable std::mutex mutex_;
    uint64_t issued_ = 0;
    std::map<std::string, uint64_t> newest_;
};

}  // namespace webgrade
