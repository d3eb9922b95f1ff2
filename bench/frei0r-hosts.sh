#!/usr/bin/env bash
# The frei0r filter in its hosts as users run them: 200 frames of 1080p H.264 with a typical grade that carries
# a vignette, through ffmpeg, melt and GStreamer, each against ffmpeg's own eq,colorbalance,curves,vignette
# chain for the same kind of grade, run in turn by farm-bench (medians of paired runs). Beside each host: the
# host alone and the host with the filter passing frames unchanged, which show what the host's own decoding
# and colour conversion cost before the grade.
#
#   bench/frei0r-hosts.sh [BUILD] [RUNS] [CPUS]
#
# BUILD holds tolvar_color.so (default build); RUNS pairs per line (default 5); CPUS pins both sides of every
# pair to those processors (taskset form, 0-7), for a machine others load. The clip is made once, in
# $TMPDIR/tolvar-frei0r-hosts, where reports.txt gathers farm-bench's whole reports.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
cpus=${3:-}
[ -f "$build/tolvar_color.so" ] || { echo "no tolvar_color.so in $build" >&2; exit 2; }
command -v farm-bench >/dev/null || { echo "farm-bench (paired timing, medians) is not on PATH" >&2; exit 2; }
work=${TMPDIR:-/tmp}/tolvar-frei0r-hosts
mkdir -p "$work"
cd "$work"
export FREI0R_PATH=$build

# Gradients with moving grain, so that colours do not repeat from frame to frame as in a still.
if [ ! -s clip.mp4 ]; then
  ffmpeg -v error -nostdin -y -f lavfi \
    -i "gradients=s=1920x1080:r=25:d=8:speed=0.02:n=4,noise=alls=6:allf=t+u" \
    -c:v libx264 -preset veryfast -crf 18 -g 25 -pix_fmt yuv420p clip.mp4  # a keyframe a second, as cameras
fi
cat >typical.grade <<'EOF'
# a typical grade
Exposure=0.3
Contrast=20
Temperature=10
Basic Saturation=110
Highlights=-20
Shadows=15
Midtones Wheel Y=0.1
Vibrance=15
Vignette Amount=-1
Vignette Feather=60
EOF
grade=$work/typical.grade

chain="ffmpeg -v error -nostdin -i clip.mp4 -vf eq=contrast=1.2:brightness=0.03:saturation=1.1,colorbalance=rs=0.05:bs=-0.05,curves=preset=medium_contrast,vignette -f null -"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
[ -n "$cpus" ] && chain="taskset -c $cpus $chain"

# One line of the table: farm-bench's wall medians of COMMAND and the chain, and their ratio.
pair() {
  local name=$1
  shift
  local report
  report=$(farm-bench -n "$runs" --timeout 1800 --vs "$chain" -- "${pin[@]}" "$@" 2>&1) || {
    echo "$report" >&2
    exit 2
  }
  printf '== %s\n%s\n' "$name" "$report" >>reports.txt
  local a b ratio
  # farm-bench prints each figure as min, median and max: the medians.
  a=$(awk '/^A wall s/ {print $5}' <<<"$report")
  b=$(awk '/^B wall s/ {print $5}' <<<"$report")
  ratio=$(awk '/^A\/B wall/ {print $5}' <<<"$report")
  printf '%-44s %8s s   chain %6s s   chain/this %5.2fx\n' "$name" "$a" "$b" "$(awk "BEGIN {print 1 / $ratio}")"
}

decode="filesrc location=clip.mp4 ! decodebin"
threaded="queue ! videoconvert n-threads=0 ! queue"

: >reports.txt
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores${cpus:+, both sides pinned to $cpus}; $runs pairs"
pair "ffmpeg decoding alone" ffmpeg -v error -nostdin -i clip.mp4 -f null -
pair "ffmpeg, filter passing frames" ffmpeg -v error -nostdin -i clip.mp4 -vf frei0r=tolvar_color -f null -
pair "ffmpeg, filter grading" ffmpeg -v error -nostdin -i clip.mp4 -vf "frei0r=tolvar_color:$grade" -f null -

pair "melt alone (real_time=-1)" melt -quiet clip.mp4 -consumer null real_time=-1 terminate_on_pause=1
# What melt does for any frei0r filter, without one: its frames converted to RGBA.
pair "melt alone, converting to RGBA" \
  melt -quiet clip.mp4 -consumer null real_time=-1 terminate_on_pause=1 mlt_image_format=rgba
# real_time=-1 renders a frame at a time; the editors render with -N, N frames at once on N threads.
for threads in 1 4 "$(nproc)"; do
  pair "melt, filter passing frames (real_time=-$threads)" \
    melt -quiet clip.mp4 -filter frei0r.tolvar_color -consumer null real_time=-$threads terminate_on_pause=1
  pair "melt, filter grading (real_time=-$threads)" \
    melt -quiet clip.mp4 -filter frei0r.tolvar_color "resource=$grade" -consumer null real_time=-$threads \
    terminate_on_pause=1
done

pair "GStreamer decoding alone" sh -c "exec gst-launch-1.0 -q $decode ! fakesink sync=false"
pair "GStreamer, filter passing frames" \
  sh -c "exec gst-launch-1.0 -q $decode ! videoconvert ! frei0r-filter-tolvar-color ! videoconvert ! fakesink sync=false"
pair "GStreamer, filter grading" \
  sh -c "exec gst-launch-1.0 -q $decode ! videoconvert ! frei0r-filter-tolvar-color grade=$grade ! videoconvert ! fakesink sync=false"
pair "GStreamer, queues and threaded conversion" \
  sh -c "exec gst-launch-1.0 -q $decode ! $threaded ! frei0r-filter-tolvar-color grade=$grade ! $threaded ! fakesink sync=false"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
