#include "frei0r/PaddedRows.h"

#include "frei0r/Caller.h"

#include <dlfcn.h>

#include <string>

namespace tolvar::frei0r {

namespace {

constexpr unsigned kPaddingMajorVersion = 8;  // libavfilter of ffmpeg 5.0 and 5.1
constexpr ptrdiff_t kPaddedRowAlignment = 64;  // bytes
constexpr int kPackedWidthStep = 16;          // 64 bytes of RGBA: such widths have no padding

// libavfilter's version (major << 16 | minor << 8 | micro) when `caller` lies in it, else 0.
unsigned avfilterVersionOf(const void* caller) {
    const std::string path = libraryOf(caller);
    if (path.find("libavfilter") == std::string::npos) return 0;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return 0;
    unsigned version = 0;
    if (const auto avfilterVersion = reinterpret_cast<unsigned (*)()>(::dlsym(library, "avfilter_version")))
        version = avfilterVersion();
    ::dlclose(library);
    return version;
}

}  // namespace

ptrdiff_t rowBytesFor(const void* caller, int width) {
    const ptrdiff_t packed = static_cast<ptrdiff_t>(width) * 4;
    if (width % kPackedWidthStep == 0 || avfilterVersionOf(caller) >> 16 != kPaddingMajorVersion) return packed;
    return (packed + kPaddedRowAlignment - 1) / kPaddedRowAlignment * kPaddedRowAlignment;
}

}  // namespace tolvar::frei0r
