// The system's default graphics card and one command queue on it, made once per process on first use and
// kept until the process ends. On this platform the system's card is the software card, built to run the
// kernels the module carries.
#pragma once

#include "platform/card/Card.h"

#include <memory>

namespace tolvar {

struct CardAndQueue {
    card::Device* device = nullptr;
    card::CommandQueue* queue = nullptr;
};

CardAndQueue systemCard();

}  // namespace tolvar
