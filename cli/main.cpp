// tolvar: the effect without a video host, through hostsim and the built module.
#include "cli/Commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void printHelp() {
    std::puts(
        "tolvar: runs the Tolvar Color effect module without a video host.\n"
        "\n"
        "Commands:\n"
        "  tolvar controls [--json]   list every control: host index, key, kind, range, default,\n"
        "                             shown name, hidden or not (--json: one JSON array of objects)\n"
        "  tolvar --help              this text\n"
        "\n"
        "Exit status: 0 on success, 2 on a usage error or a failed command.");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp();
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "controls") return tolvarcli::runControls(args);
    std::fprintf(stderr, "tolvar: unknown command \"%s\"; see tolvar --help\n", command.c_str());
    return 2;
}
