#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those; quick and silent when everything
# is there. `bootstrap.sh` (or `bootstrap.sh build`): what building and `make test` need.
# `bootstrap.sh check`: that and what `make check`, `make fuzz` and `make package` add.
# `bootstrap.sh vm`: that and what `make vm-test` adds (the kernel package itself is downloaded,
# never installed, by tests/vm/run.sh).
set -euo pipefail

packages=(
  cmake make g++ pkg-config git
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev libxcb1-dev libsystemd-dev fonts-dejavu-core fonts-liberation2
  xvfb xauth
  libcap2-bin
)
case "${1:-build}" in
  build) ;;
  check) packages+=(clang libclang-rt-14-dev clang-format clang-tidy dpkg-dev lintian) ;;
  vm) packages+=(qemu-system-x86 busybox-static cpio) ;;
  *)
    echo "bootstrap: usage: bootstrap.sh [build|check|vm]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  echo "bootstrap: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
