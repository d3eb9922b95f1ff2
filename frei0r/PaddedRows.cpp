/*
 * Finds the library that the calling address lies in, asks it for its version if its path contains
 * libavfilter, and prints a padding recipe once when that version and the frame width call for it.
 * The width is tested first, so a frame that needs no advice costs no library lookup.
 */
#include "frei0r/PaddedRows.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace tolvar::frei0r {

namespace {

constexpr unsigned kPaddingMajorVersion = 8;  // libavfilter of ffmpeg 5.0 and 5.1
constexpr int kPackedWidthStep = 16;          // 64 bytes of RGBA: such widths have no padding

// libavfilter's version (major << 16 | minor << 8 | micro) when `caller` lies in it, else 0.
unsigned avfilterVersionOf(const void* caller) {
    Dl_info where{};
    if (caller == nullptr || ::dladdr(caller, &where) == 0 || where.dli_fname == nullptr) return 0;
    if (std::strstr(where.dli_fname, "libavfilter") == nullptr) return 0;
    // RTLD_NOLOAD gives a handle only to a library already in the process. The handle still counts
    // as a reference, which dlclose drops.
    void* library = ::dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return 0;
    unsigned version = 0;
    if (const auto avfilterVersion = reinterpret_cast<unsigned (*)()>(::dlsym(library, "avfilter_version")))
        version = avfilterVersion();
    ::dlclose(library);
    return version;
}

}  // namespace

void warnOfPaddedRows(const void* caller, int width, int height) {
    if (width % kPackedWidthStep == 0) return;
    const unsigned version = avfilterVersionOf(caller);
    // The top bits hold the major number: 0x00080102 shifted by 16 leaves 8. The 0 returned for
    // any other caller never matches.
    if (version >> 16 != kPaddingMajorVersion) return;
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr,
                     "tolvar_color: this ffmpeg (libavfilter %u.%u.%u) hands frei0r filters rows padded to 64 bytes, "
                     "so frames %d pixels wide come out sheared; pad them to a multiple of 16 pixels around the "
                     "filter: -vf \"pad=ceil(iw/16)*16:ih,frei0r=filter_name=tolvar_color:filter_params=...,"
                     "crop=%d:%d:0:0\"\n",
                     version >> 16, (version >> 8) & 0xFF, version & 0xFF, width, width, height);
    });
}

}  // namespace tolvar::frei0r
