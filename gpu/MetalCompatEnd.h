// Ends the stretch of a translation unit that reads Metal source through MetalCompat.h: the words the
// source gave meaning to are plain words again.
#undef kernel
#undef device
#undef thread
#undef constant
#undef threadgroup
#undef buffer
#undef thread_position_in_grid
#undef thread_position_in_threadgroup
#undef threadgroup_position_in_grid
#undef threadgroup_barrier
