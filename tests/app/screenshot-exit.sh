#!/bin/sh
# veyra --screenshot exits 0 with the PNG written, and 1 when it cannot be
# written (a folder that does not exist). No recorder: the window starts with
# an empty list, logs in by itself and takes the picture after one second.
#   screenshot-exit.sh VEYRA VEYRACTL DEMO_FILES
set -u
veyra=$1 ctl=$2 demo=$3
[ -x "$veyra" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$demo" folders "$ctl" 9 "$dir/data" "$dir/settings" >/dev/null || exit 1
rm -f "$dir/data/serverList.ini"
run() {
  env XDG_CONFIG_HOME="$dir/settings" QT_QPA_PLATFORM=offscreen \
    "$veyra" --data-dir "$dir/data" --screenshot "$1" --screenshot-timeout 1 >/dev/null 2>&1
}
run "$dir/shot.png"; status=$?
if [ $status -ne 0 ] || [ ! -s "$dir/shot.png" ]; then
  echo "a screenshot that was saved: exit $status, file $(ls -l "$dir/shot.png" 2>&1)"; exit 1
fi
run "$dir/no-such-folder/shot.png"; status=$?
if [ $status -ne 1 ]; then
  echo "a screenshot that could not be saved: exit $status, not 1"; exit 1
fi
echo "saved: exit 0; not saved: exit 1"
