// Declarations that the C++ and the card's source text read alike. The build assembles the card's source from
// gpu/kernels.metal and the headers it includes, so a number or a record declared between these markers exists
// once: in C++ inside namespace tolvar, on the card at program scope in constant memory.
#pragma once

#if defined(__METAL_VERSION__)
#define TOLVAR_SHARED_BEGIN
#define TOLVAR_SHARED_END
#define TOLVAR_SHARED constant
#else
#define TOLVAR_SHARED_BEGIN \
    namespace tolvar {      \
    inline namespace shared {
#define TOLVAR_SHARED_END \
    }                     \
    }
#define TOLVAR_SHARED inline constexpr
#endif
