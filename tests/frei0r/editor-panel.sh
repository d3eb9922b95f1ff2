#!/bin/sh
# Starts an editor under Xvfb on a project holding the filter, opens the filter's panel with the mouse and
# takes a screenshot: editor-panel.sh shotcut|kdenlive DESCRIPTIONS FILTER_FOLDER WORK_FOLDER PROJECT
# The editor's output goes to WORK_FOLDER/editor.log, the picture to WORK_FOLDER/panel.png.
set -u
editor=$1 descriptions=$2 filters=$3 work=$4 project=$5
cd "$work" || exit 2
Xvfb -displayfd 3 -screen 0 1600x1000x24 +extension GLX -noreset 3>display.txt >xvfb.log 2>&1 &
xvfb=$!
# The editor is stopped itself, so that dbus-run-session ends its bus as it does when its program ends.
stop() {
    for child in $(pgrep -P "$editorpid" 2>/dev/null); do kill "$child" 2>/dev/null; done
    sleep 1
    kill "$editorpid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
editorpid=
trap stop EXIT
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=":$(cat display.txt)" HOME="$work/home" FREI0R_PATH="$filters"
mkdir -p "$HOME"
click() { xdotool mousemove "$1" "$2" click 1; sleep "$3"; }
case $editor in
shotcut)
    # Shotcut reads its filter folders beside its own program only: a copy of it beside a copy of its folders.
    mkdir -p app/bin app/share/shotcut/qml/filters
    cp "$(command -v shotcut)" app/bin/
    for f in /usr/share/shotcut/*; do [ "$f" = /usr/share/shotcut/qml ] || ln -s "$f" app/share/shotcut/; done
    for f in /usr/share/shotcut/qml/*; do [ "$f" = /usr/share/shotcut/qml/filters ] || ln -s "$f" app/share/shotcut/qml/; done
    for f in /usr/share/shotcut/qml/filters/*; do ln -s "$f" app/share/shotcut/qml/filters/; done
    cp -r "$descriptions/shotcut/tolvar_color" app/share/shotcut/qml/filters/
    app/bin/shotcut --noupgrade "$project" >editor.log 2>&1 &
    editorpid=$!
    xdotool search --sync --name 'Shotcut' >/dev/null
    sleep 8
    click 103 397 2   # the Filters tab
    click 100 165 4   # the filter in the clip's list
    ;;
kdenlive)
    mkdir -p xdg/kdenlive/effects
    cp "$descriptions/kdenlive/frei0r_tolvar_color.xml" xdg/kdenlive/effects/
    XDG_DATA_HOME="$work/xdg" dbus-run-session kdenlive "$project" >editor.log 2>&1 &
    editorpid=$!
    xdotool search --sync --name 'Kdenlive' >/dev/null
    sleep 15
    click 182 570 2   # the clip on the timeline
    click 805 731 4   # the Effect/Composition Stack tab
    ;;
esac
ffmpeg -v error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 panel.png
# Where the panel shows, as raw RGB for the test to look at.
case $editor in
shotcut) region=330:230:265:140 ;;
kdenlive) region=375:250:655:470 ;;
esac
ffmpeg -v error -y -i panel.png -vf "crop=$region" -f rawvideo -pix_fmt rgb24 panel.rgb
