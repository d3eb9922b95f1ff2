// Writes the editors' descriptions of the filter into a folder, as the build installs them:
// kdenlive/frei0r_tolvar_color.xml and shotcut/tolvar_color/{meta.qml,ui.qml}.
#include "frei0r/describe/HostDescriptions.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Makes the missing folders first, since opening a stream creates only the file, and replaces the
// text of a file already there.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // The flush pushes buffered text out before the check, so a full disk shows here; a failed
    // open also leaves the stream failed and ends here.
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Files written before a failure stay in the folder; the exit code 2 tells the build the set
    // is incomplete.
    try {
        const fs::path folder = argv[1];
        writeFile(folder / "kdenlive" / "frei0r_tolvar_color.xml", tolvar::frei0r::kdenliveEffect());
        writeFile(folder / "shotcut" / "tolvar_color" / "meta.qml", tolvar::frei0r::shotcutMetadata());
        writeFile(folder / "shotcut" / "tolvar_color" / "ui.qml", tolvar::frei0r::shotcutPanel());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 2;
    }
}
