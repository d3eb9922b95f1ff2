#include "gpu/SystemCard.h"

#include "gpu/CardKernels.h"

namespace tolvar {

CardAndQueue systemCard() {
    // Never torn down: frames in flight may still reach the queue while the process ends.
    static const CardAndQueue card = [] {
        auto* device = new card::Device({kernelProgram()});
        auto* queue = new std::shared_ptr<card::CommandQueue>(device->newCommandQueue());
        return CardAndQueue{device, queue->get()};
    }();
    return card;
}

}  // namespace tolvar
