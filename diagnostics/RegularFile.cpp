/*
 * Opens a path without waiting, checks what was opened, and only then wraps it as a stream.
 */
#include "diagnostics/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvar {

std::FILE* openRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe for reading would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    // The check is made on the descriptor, so it holds for the very file that is read even if the
    // path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (file == nullptr) ::close(descriptor);
    return file;
}

}  // namespace tolvar
