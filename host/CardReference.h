// The reference picture of the comparison view as the card's dispatcher takes it. Every path that composes
// the view on the card (the diagnostic switch, the graphics card's filter) hands its picture over this way.
#pragma once

#include "compare/RefPic.h"
#include "gpu/CardCaches.h"

namespace tolvar {

// A view of the picture's pixels, keyed by its serial so the card's copy follows a changed file; valid while
// the picture lives. An empty reference (the card refuses it) for a picture without pixels.
CardReference cardReferenceOf(const RefPic& picture);

}  // namespace tolvar
