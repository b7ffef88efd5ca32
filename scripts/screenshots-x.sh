#!/bin/sh
# Screenshots of the window as a desktop shows it: on Xvfb with the openbox window manager (title
# bar and frame), into the folder given (build/screenshots-x by default). Needs xvfb and openbox.
set -e
out=${2:-build/screenshots-x}
shots=${1:-build/tests/qt/yfsflash_screenshots}
for p in xvfb-run openbox; do
  command -v $p >/dev/null || { echo "screenshots-x: $p is not installed (apt-get install xvfb openbox)" >&2; exit 1; }
done
xvfb-run -a -s "-screen 0 1024x768x24" sh -c "openbox & sleep 1; QT_QPA_PLATFORM=xcb '$shots' '$out'"
