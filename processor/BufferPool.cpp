#include "processor/BufferPool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tolvar {

namespace {

struct Block {
    void* memory;
    size_t bytes;
};

// Blocks lent out, by address, and blocks waiting for the next frame; both under one lock, taken only when
// a frame starts or ends, never per row.
struct Pool {
    std::mutex lock;
    std::unordered_map<void*, size_t> lent;
    std::vector<Block> kept;
    size_t keptBytes = 0;
};

// Never destroyed: the blocks stay reachable until the process ends.
Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

}  // namespace

void* takeBuffer(size_t bytes) {
    Pool& p = pool();
    {
        const std::lock_guard<std::mutex> hold(p.lock);
        // The smallest kept block that fits without wasting more than the request itself.
        auto best = p.kept.end();
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
            if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == p.kept.end() || it->bytes < best->bytes))
                best = it;
        if (best != p.kept.end()) {
            const Block block = *best;
            p.kept.erase(best);
            p.keptBytes -= block.bytes;
            p.lent.emplace(block.memory, block.bytes);
            return block.memory;
        }
    }
    void* memory = std::malloc(std::max<size_t>(bytes, 1));
    if (memory == nullptr) return nullptr;
    const std::lock_guard<std::mutex> hold(p.lock);
    p.lent.emplace(memory, bytes);
    return memory;
}

void giveBackBuffer(void* memory) {
    if (memory == nullptr) return;
    Pool& p = pool();
    std::vector<void*> released;
    {
        const std::lock_guard<std::mutex> hold(p.lock);
        const auto at = p.lent.find(memory);
        const size_t bytes = at->second;
        p.lent.erase(at);
        p.kept.push_back({memory, bytes});
        p.keptBytes += bytes;
        // Over the bound: the oldest blocks go first.
        while (p.keptBytes > kPooledBytes) {
            released.push_back(p.kept.front().memory);
            p.keptBytes -= p.kept.front().bytes;
            p.kept.erase(p.kept.begin());
        }
    }
    for (void* block : released) std::free(block);
}

void releasePooledBuffers() {
    Pool& p = pool();
    std::vector<Block> released;
    {
        const std::lock_guard<std::mutex> hold(p.lock);
        released.swap(p.kept);
        p.keptBytes = 0;
    }
    for (const Block& block : released) std::free(block.memory);
}

}  // namespace tolvar
