// Frame buffers kept from one frame to the next, so that the next frame's passes find their memory already
// given by the system instead of faulting it in page by page.
#pragma once

#include <cstddef>

namespace tolvar {

// A block of at least `bytes` bytes, from the pool when it holds one close in size, else newly allocated;
// null when the memory cannot be had. Contents are whatever the last frame left.
void* takeBuffer(size_t bytes);

// Gives a block back to the pool, which keeps at most kPooledBytes in all and frees what would exceed it.
void giveBackBuffer(void* block);

// Frees every block the pool keeps (blocks lent out stay with their frames).
void releasePooledBuffers();

constexpr size_t kPooledBytes = size_t{512} << 20;

}  // namespace tolvar
