#!/bin/sh
# Runs the window tests that need a real windowing system on Xvfb (1024 x 768) with the xcb
# platform. Exits 77, which ctest counts as skipped, when Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "Xvfb is not installed: the window tests on a real X server are skipped" \
    "(scripts/bootstrap.sh installs it)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$@"
