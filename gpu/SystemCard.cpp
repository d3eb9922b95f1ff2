#include "gpu/SystemCard.h"

#include "gpu/CardKernels.h"

namespace tolvar {

CardAndQueue systemCard() {
    // Never torn down: frames in flight may still reach the queue while the process ends.
    static card::Device* const device = new card::Device({kernelProgram()});
    static const std::shared_ptr<card::CommandQueue>* const queue =
        new std::shared_ptr<card::CommandQueue>(device->newCommandQueue());
    return CardAndQueue{device, queue->get()};
}

}  // namespace tolvar
