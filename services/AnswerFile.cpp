/*
 * Moves short texts through files: an answer is written in full beside its destination and then
 * renamed onto it, so a reader of the path finds the earlier content or the whole new text, while
 * a request is read once and removed.
 */
#include "services/AnswerFile.h"

#include "diagnostics/RegularFile.h"

#include <cstdio>
#include <vector>

namespace tolvar {

void writeAnswerFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes what is still buffered, so a write error may show only here.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());  // a short answer never replaces the path
        return;
    }
    std::rename(temporary.c_str(), path.c_str());
}

std::string takeRequest(const std::string& claimedPath, size_t limit) {
    // With a limit of 127 the buffer holds 128 bytes, so a full read still leaves index 127 for
    // the NUL.
    std::vector<char> buffer(limit + 1, '\0');  // zero-filled: the text ends at the first NUL
    if (FILE* file = openRegularFile(claimedPath)) {
        buffer[std::fread(buffer.data(), 1, limit, file)] = '\0';
        std::fclose(file);
    }
    std::remove(claimedPath.c_str());
    return std::string(buffer.data());
}

}  // namespace tolvar
