/*
 * Hands out table serials from one atomic counter, without duplicates across threads.
 */
#include "lut/Lut.h"

#include <atomic>

namespace tolvar {

int64_t nextLutSerial() {
    static std::atomic<int64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tolvar
