/*
 * Asks the dynamic loader which loaded library holds a code address, then looks for MLT's module
 * name in that path.
 */
#include "frei0r/Caller.h"

#include <dlfcn.h>

namespace tolvar::frei0r {

std::string libraryOf(const void* caller) {
    Dl_info where{};
    if (caller == nullptr || ::dladdr(caller, &where) == 0 || where.dli_fname == nullptr) return "";
    return where.dli_fname;
}

bool calledFromMlt(const void* caller) { return libraryOf(caller).find("libmltfrei0r") != std::string::npos; }

}  // namespace tolvar::frei0r
