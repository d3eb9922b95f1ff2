// libFuzzer target: the companion's pick request.
#include "services/CompanionRequests.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cmath>

// Holds accepted requests to a bounded, digits-only token and a finite time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto pick = tolvar::parsePickRequest(fuzz::textOf(data, size))) {
        fuzz::require(!pick->token.empty() && pick->token.size() <= tolvar::kRequestTokenLimit);
        // all_of holds on an empty range, so the emptiness check above is what rules out an empty
        // token.
        fuzz::require(std::all_of(pick->token.begin(), pick->token.end(), [](char c) { return c >= '0' && c <= '9'; }));
        fuzz::require(std::isfinite(pick->time));
    }
    return 0;
}
