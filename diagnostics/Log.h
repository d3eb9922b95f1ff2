// The panel log, the card log and the render log: plain lines appended to files in the cache folder.
#pragma once

namespace tolvar {

constexpr const char* kMatchName = "R3 Tolvar Color";
constexpr int kUiLogLineLimit = 301;
constexpr int kGpuLogLineLimit = 60;

// ui-log.txt; at most 301 lines per process; nothing while the folder does not exist.
void logUi(const char* format, ...) __attribute__((format(printf, 1, 2)));

// gpu-log.txt; at most 60 lines per process, each led by the time and the match name; creates the folder.
void logGpu(const char* format, ...) __attribute__((format(printf, 1, 2)));

// renders.txt, one line per frame while a count-renders file exists (looked at once a second at most).
void logRender(const char* source, int count, double time);

// render-paths.txt, under the same marker as renders.txt: "<ms> <source> <time> <path>" per rendered frame,
// with the path the frame took ("copy", "curves only", "full pipeline"); tolvar render reads it back.
void logRenderPath(const char* source, double time, const char* path);

}  // namespace tolvar
