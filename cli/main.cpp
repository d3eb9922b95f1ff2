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
        "  tolvar render IN OUT [options]\n"
        "                             renders a picture (or a numbered sequence) through the effect as a\n"
        "                             host would; with no IN and OUT, renders the built-in sample picture\n"
        "                             with a demo grade into out/ (the graded picture and a before/after)\n"
        "      --set \"NAME=VALUE\"     sets a control by its key (see tolvar controls); sliders take\n"
        "                             numbers, checkboxes 0, 1, on or off, popups a choice number\n"
        "      --grade FILE           NAME=VALUE lines, '#' comments; --set wins over the file\n"
        "      --input-lut CUBE       a Cube file as the Input LUT\n"
        "      --look CUBE            a Cube file as the Look (Intensity applies)\n"
        "      --host ae|premiere     8-bit pictures render as After Effects ARGB (ae, the default) or\n"
        "                             Premiere Pro BGRA; 16-bit and float pictures always as Premiere Pro\n"
        "                             32-bit float\n"
        "      --frames A-B           IN and OUT hold a frame number field (shot.%04d.exr): frames A to B\n"
        "      -q                     no summary line\n"
        "  tolvar pick KEY A,R,G,B [--set NAME=VALUE]... [--json]\n"
        "                             pick the colour A,R,G,B (each 0..255) into the swatch control KEY\n"
        "                             (\"Key Set Color\", \"Hue vs Hue Selector\", ...) as a host would, after\n"
        "                             setting the numeric controls NAME to VALUE; prints each control the\n"
        "                             effect changed as \"KEY: OLD -> NEW\", then the effect's log lines\n"
        "                             (--json: {\"changed\": {KEY: [OLD, NEW], ...}, \"log\": [...]}).\n"
        "                             The effect runs with HOME set to a temporary folder of its own, so the\n"
        "                             log lines are exactly this run's and your cache folder is left alone.\n"
        "  tolvar live --key K [--set NAME=VALUE]... [--snapshot N] [--look-preview L] [--reference R]\n"
        "              [--probe NAME=VALUE]...\n"
        "                             writes live.txt into the cache folder as the companion program does,\n"
        "                             stamped now (the effect follows it for 3 seconds): for the effect\n"
        "                             instance whose \"Snapshot\" control is K, --set overrides a slider or\n"
        "                             checkbox, --snapshot N asks for snapshot set N of the incoming frame\n"
        "                             (with --look-preview L, a look picture through LUT number L),\n"
        "                             --reference R for reference picture R of the rendered frame (R of\n"
        "                             1000000000 or more: a full-resolution centre crop), and --probe sets a\n"
        "                             control for the snapshot only\n"
        "  tolvar compare --keys K[,K...] --reference R [--mode 0|1|2]\n"
        "                             writes compare.txt: the instances K show reference picture R beside\n"
        "                             the frame (mode 0), split left and right (1) or top and bottom (2)\n"
        "  tolvar compare --off       removes compare.txt: no comparison view\n"
        "  tolvar pick-color [--wait SECONDS]\n"
        "                             asks the effect, in whichever host renders a frame with it next, to\n"
        "                             let you pick a colour on the screen; prints \"color R G B device R G B\"\n"
        "                             (sRGB, then the screen's own), \"cancel\" or \"cancel busy\". Waits 5\n"
        "                             seconds for a host to take the request and SECONDS (120) for the pick\n"
        "  tolvar faces IMAGE         loads the effect as Premiere Pro and asks it for the faces in IMAGE;\n"
        "                             prints \"faces N\" and N lines X Y WIDTH HEIGHT, fractions of the\n"
        "                             picture from its top-left corner (at most 16 faces)\n"
        "  tolvar gear G1 [G2]        makes the next left-button drag in Premiere Pro move G1 times the\n"
        "                             mouse (G2 while Shift is held), when pressed within 2.5 seconds;\n"
        "                             each gear above 0.01 and at most 4\n"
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
    if (command == "render") return tolvarcli::runRender(args);
    if (command == "pick") return tolvarcli::runPick(args);
    if (command == "live") return tolvarcli::runLive(args);
    if (command == "compare") return tolvarcli::runCompare(args);
    if (command == "pick-color") return tolvarcli::runPickColor(args);
    if (command == "faces") return tolvarcli::runFaces(args);
    if (command == "gear") return tolvarcli::runGear(args);
    std::fprintf(stderr, "tolvar: unknown command \"%s\"; see tolvar --help\n", command.c_str());
    return 2;
}
