// tolvar: the effect without a video host, through hostsim and the built module.
#include "cli/Commands.h"
#include "hostsim/Host.h"
#include "webgrade/GradeCommand.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every command in one table: its runner, the line the overview shows and its own help text
// (`tolvar COMMAND --help`).
struct Command {
    // Compared whole and case by case with the first argument. It must not be "help", "-h",
    // "--help" or "--version", which main answers before it looks in the table.
    const char* name;
    // Receives the arguments after the command name, possibly none, and returns the process's exit
    // status. Any function with this signature fits, which is how the browser grader from another
    // namespace sits in the same table.
    int (*run)(const std::vector<std::string>& args);
    // Holds no line break of its own: both places that print it add one.
    const char* synopsis;
    // Ends with a line break, since main prints nothing after it.
    const char* help;
};

// A new row is enough to add a command: the lookup, the command list and the command's own help
// all read this table, and the list follows the order of the rows. Adjacent string pieces are
// joined as they stand, so each help line needs its own \n and a synopsis split in two needs a
// space at the join. Nothing ties these texts to the runners' own parsing; a changed option,
// default or limit has to be edited here as well.
const Command kCommands[] = {
    {"controls", tolvartool::runControls, "tolvar controls [--json] [--visible] [FILTER]",
     "  list every control: host index, key, kind, range, default, shown name, hidden or not\n"
     "      --json                 one JSON array of objects\n"
     "      --visible              only the controls a host shows (hidden rows left out)\n"
     "      FILTER                 only the controls whose key or shown name holds FILTER, in any case\n"},
    {"render", tolvartool::runRender, "tolvar render IN OUT [options]",
     "  renders a picture (or a numbered sequence) through the effect as a host would; with no IN and OUT,\n"
     "  renders the built-in sample picture with a demo grade into out/ (the graded picture and a before/after).\n"
     "  Nothing is written on an error or an interruption: the outputs are moved into place at the end.\n"
     "      --set \"NAME=VALUE\"     sets a control by its key (see tolvar controls); sliders take numbers\n"
     "                             within their range, checkboxes 0, 1, on or off, popups a choice number\n"
     "      --grade FILE           NAME=VALUE lines, '#' comments; --set wins over the file\n"
     "      --input-lut CUBE       a Cube file as the Input LUT (160 MiB at most)\n"
     "      --look CUBE            a Cube file as the Look (Intensity applies)\n"
     "      --host ae|premiere|card\n"
     "                             8-bit pictures render as After Effects ARGB (ae, the default) or\n"
     "                             Premiere Pro BGRA; 16-bit and float pictures always as Premiere Pro\n"
     "                             32-bit float; card renders every picture through the Premiere Pro GPU\n"
     "                             filter on the graphics card, as 32-bit floats\n"
     "      --frames A-B           IN and OUT hold a frame number field (shot.%04d.exr): frames A to B\n"
     "      --gpu                  renders on the graphics card through the effect's diagnostic switch\n"
     "                             (TOLVAR_GPU_TEST) as Premiere Pro 32-bit float (8-bit pictures are\n"
     "                             converted); the summary says whether the card or the CPU rendered\n"
     "      --max-pixels N         refuses pictures whose header claims more than N pixels (default\n"
     "                             268435456, 2^28), before anything is read\n"
     "      --chunk K/N            renders only part K of the range cut into N parts (for a farm); each frame\n"
     "                             is kept as soon as it is whole, and a rerun renders only the frames this\n"
     "                             grade, these LUTs and options have not yet written whole\n"
     "      --companion            works with the companion as a host does: reads and writes live.txt,\n"
     "                             compare.txt, snapshot, reference and pick requests in your cache folder\n"
     "      -q                     no summary line\n"},
    {"farm", tolvartool::runFarm,
     "tolvar farm submit IN OUT --frames A-B --chunks N [render options] [--partition P] [--time T] "
     "[--job-name J] | status|wait|resubmit JOB_FOLDER",
     "  renders a sequence on a Slurm cluster as a job array of N chunks (tolvar render --chunk K/N each).\n"
     "  submit freezes the grade files, copies of the Cube files and the options into the job folder\n"
     "  J.farm beside the outputs (J: OUT's name before its frame number, or --job-name), submits the array\n"
     "  and prints Slurm's job id. IN, OUT and the job folder must be on storage every node reaches.\n"
     "      status JOB_FOLDER      frames done of the total, and each chunk: pending, running, done or failed\n"
     "      wait JOB_FOLDER        waits for every chunk to end; status 0 only when every frame is whole\n"
     "      resubmit JOB_FOLDER    submits again the chunks that ended with frames missing; they render only\n"
     "                             those frames\n"
     "      --partition P, --time T, --job-name J\n"
     "                             handed to sbatch as they are\n"},
    {"pick", tolvartool::runPick, "tolvar pick KEY A,R,G,B [--set NAME=VALUE]... [--json] [--grade-out FILE]",
     "  pick the colour A,R,G,B (each 0..255) into the swatch control KEY (\"Key Set Color\",\n"
     "  \"Hue vs Hue Selector\", ...) as a host would, after setting the numeric controls NAME to VALUE;\n"
     "  prints each control the effect changed as \"KEY: OLD -> NEW\", then the effect's log lines\n"
     "  (--json: {\"changed\": {KEY: [OLD, NEW], ...}, \"log\": [...]}).\n"
     "  The effect runs with HOME set to a temporary folder of its own, so the log lines are exactly this\n"
     "  run's and your cache folder is left alone.\n"
     "      --grade-out FILE       also writes every control that differs from its default as a grade file\n"
     "                             that tolvar render --grade reads\n"},
    {"live", tolvartool::runLive,
     "tolvar live --key K [--set NAME=VALUE]... [--snapshot N] [--look-preview L] [--reference R] "
     "[--probe NAME=VALUE]...",
     "  writes live.txt into the cache folder as the companion program does, stamped now (the effect follows\n"
     "  it for 3 seconds): for the effect instance whose \"Snapshot\" control is K, --set overrides a slider or\n"
     "  checkbox, --snapshot N asks for snapshot set N of the incoming frame (with --look-preview L, a look\n"
     "  picture through LUT number L), --reference R for reference picture R of the rendered frame (R of\n"
     "  1000000000 or more: a full-resolution centre crop), and --probe sets a control for the snapshot only\n"},
    {"compare", tolvartool::runCompare, "tolvar compare --keys K[,K...] --reference R [--mode 0|1|2] | --off",
     "  writes compare.txt: the instances K show reference picture R beside the frame (mode 0), split left\n"
     "  and right (1) or top and bottom (2); --off removes compare.txt: no comparison view\n"},
    {"panel", tolvartool::runPanel,
     "tolvar panel OUT [--width W] [--scale S] [--set NAME=VALUE]... [--click X,Y[,2][,cmd]]... "
     "[--drag X1,Y1:X2,Y2]... [--layout]",
     "  draws every custom control (wheels, key bars, curve editors) as the effect draws it in a host's panel,\n"
     "  W units wide (default 535; 50 to 4000) at S device pixels per unit (1 to 4; W x S at most 8192), each\n"
     "  under its name, into one picture. HOME is a private temporary folder, removed however the command ends.\n"
     "      --layout               prints \"NAME X Y W H\" for each control, its rectangle in the picture's pixels\n"
     "      --click X,Y[,2][,cmd]  a click (2: double click, cmd: with Command), in picture pixels\n"
     "      --drag X1,Y1:X2,Y2     a drag; gestures go in order through the effect's own mouse handling\n"
     "                             before the picture is drawn, and each prints the controls it changed\n"},
    {"pick-color", tolvartool::runPickColor, "tolvar pick-color [--wait SECONDS]",
     "  asks the effect, in whichever host renders a frame with it next, to let you pick a colour on the\n"
     "  screen; prints \"color R G B device R G B\" (sRGB, then the screen's own), \"cancel\" or \"cancel busy\".\n"
     "  Waits 5 seconds for a host or tolvar render --companion to take the request, then SECONDS\n"
     "  (default 120) for the pick.\n"},
    {"faces", tolvartool::runFaces, "tolvar faces IMAGE",
     "  loads the effect as Premiere Pro and asks it for the faces in IMAGE; prints \"faces N\" and N lines\n"
     "  X Y WIDTH HEIGHT, fractions of the picture from its top-left corner (at most 16 faces)\n"},
    {"gear", tolvartool::runGear, "tolvar gear G1 [G2]",
     "  makes the next left-button drag in Premiere Pro move G1 times the mouse (G2 while Shift is held),\n"
     "  when pressed within 2.5 seconds; each gear above 0.01 and at most 4\n"},
    {"grade", webgrade::runGrade,
     "tolvar grade IN [--frames A-B] [--grade FILE] [--port N] [--no-browser] [--max-pixels N] [--companion]",
     "  grades the picture IN in the browser: serves a page on 127.0.0.1 with the picture, graded live as the\n"
     "  controls move, and the effect's own wheels, key bars and curve editors; prints the page's address\n"
     "  (which holds a secret token: only that address reaches the page) and opens it. Ctrl-C stops.\n"
     "  Save writes the changed controls as a grade file tolvar render --grade reads; Export renders the full\n"
     "  picture as tolvar render --grade does, into IN's folder as NAME-graded.EXT.\n"
     "      --frames A-B           IN is a frame number pattern (%04d or ####, as tolvar render reads it):\n"
     "                             the page shows one frame at a time, one grade for them all, and Export\n"
     "                             renders every frame (shot.####.png as shot-graded.####.png)\n"
     "      --grade FILE           starts from this grade file when it exists, and Save writes it\n"
     "                             (default: IN with the extension .grade; for frames, the name before\n"
     "                             the frame number: shot.grade)\n"
     "      --port N               listens on port N (default: a free port)\n"
     "      --no-browser           only prints the address\n"
     "      --max-pixels N         refuses pictures whose header claims more than N pixels (default 2^28)\n"
     "      --companion            works with the companion as a host does (see tolvar render --help)\n"},
};

// Returns a pointer into the static table, valid for the whole run and not to be freed, or null
// for an unknown name. The whole name has to match, so "pick" does not find "pick-color" and no
// abbreviation is accepted.
const Command* commandNamed(const std::string& name) {
    // Comparing a std::string with a char pointer compares the characters, not the addresses.
    // Should two rows share a name, the first one wins.
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// Writes to standard output even when main calls it for a missing command; only the exit status
// tells the two cases apart.
void printHelp() {
    std::puts("tolvar: runs the Tolvar Color effect module without a video host.\n\nCommands:");
    for (const Command& command : kCommands) std::printf("  %s\n", command.synopsis);
    // These two options are written out by hand because they have no row in the table. The exit
    // statuses named here are the ones main and printVersion return themselves; a runner's own
    // status is passed on unchanged, so runners have to keep to the same meaning.
    std::puts("  tolvar COMMAND --help      what a command does and its options\n"
              "  tolvar --version           the effect module's version\n"
              "\n"
              "Exit status: 0 on success, 2 on a usage error or a failed command.");
}

// The version the module reports at global set-up, packed as hosts pack effect versions.
int printVersion() {
    // The host is created inside the try block, so an exception from starting it is reported like
    // a refused set-up. It is also destroyed before the handler prints its message.
    try {
        hostsim::Host host;
        // The order matters: the || skips global set-up when registration has already failed, and
        // the version is read only after both have succeeded. Throwing here sends a refusal down
        // the same path as any other failure, with one message and status 2.
        if (host.registerEffect() != PF_Err_NONE || host.globalSetup() != PF_Err_NONE)
            throw std::runtime_error("the module refused to start");
        // Held as unsigned so that the shifts below bring in zeros at the top.
        const unsigned version = host.outData().my_version;
        // Indexed by a two-bit field, so the mask 0x3 keeps the index within these four names;
        // their order is the numbering of the stages.
        static const char* const kStages[] = {"develop", "alpha", "beta", "release"};
        // From the top down: four bits each for the three version numbers, two for the stage and
        // nine for the build. For example 597508 (0x91E04) splits into 1, 2, 3, stage 3 and build
        // 4, and prints as 1.2.3 (release, build 4).
        std::printf("tolvar, with the Tolvar Color module %u.%u.%u (%s, build %u)\n", (version >> 19) & 0xF,
                    (version >> 15) & 0xF, (version >> 11) & 0xF, kStages[(version >> 9) & 0x3], version & 0x1FF);
        return 0;
    } catch (const std::exception& error) {
        // Goes to standard error, so a script that captures the version from standard output gets
        // nothing rather than an error text.
        std::fprintf(stderr, "tolvar --version: %s\n", error.what());
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The emptiness test has to come first, because the others read args[0].
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp();
        // Asking for help is a success; running tolvar with no command prints the same text but
        // counts as a usage error.
        return args.empty() ? 2 : 0;
    }
    // Handled before the lookup, since it is not a command; arguments after it are ignored.
    if (args[0] == "--version") return printVersion();
    const Command* command = commandNamed(args[0]);
    if (command == nullptr) {
        std::fprintf(stderr, "tolvar: unknown command \"%s\"; see tolvar --help\n", args[0].c_str());
        return 2;
    }
    // Drops the command name, so the help scan below and the runner see the command's own
    // arguments alone.
    args.erase(args.begin());
    // A help option wins wherever it stands, so "tolvar render a.png b.png --help" renders
    // nothing. The scan does not know which options take a value: "--grade -h" also prints the
    // help, and no runner ever receives -h or --help as an argument.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            // The texts are passed as arguments and never as the format, because the help contains
            // percent signs, as in shot.%04d.exr, which printf would take for conversions.
            std::printf("%s\n%s", command->synopsis, command->help);
            return 0;
        }
    // The runner's result becomes the exit status as it is. Nothing here catches exceptions, so a
    // runner has to turn its own failures into a message and a status.
    return command->run(args);
}
