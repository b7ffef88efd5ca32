#!/usr/bin/env bash
# Checks the Debian package in the given folder: the files it holds, its control fields, that its
# programs run from a scratch root, and lintian.
set -euo pipefail
dir=$1
deb=$(ls "$dir"/yfsflash_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected="./usr/bin/yfsflash
./usr/bin/yfstool
./usr/share/applications/yfsflash.desktop
./usr/share/bash-completion/completions/yfstool
./usr/share/doc/yfsflash/copyright
./usr/share/icons/hicolor/scalable/apps/yfsflash.svg
./usr/share/man/man1/yfsflash.1.gz
./usr/share/man/man1/yfstool.1.gz
./usr/share/metainfo/net.yfsflash.yfsflash.metainfo.xml"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "package: unexpected file list:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi

# Installing grants nothing: no maintainer scripts, no file with a capability or a set-id bit.
if dpkg-deb -e "$deb" "$scratch/control" && ls "$scratch/control" | grep -qE '^(pre|post)(inst|rm)$'; then
  echo "package: it carries maintainer scripts" >&2
  exit 1
fi
if dpkg-deb -c "$deb" | awk '{print $1}' | grep -q '[sS]'; then
  echo "package: a file has a set-id bit" >&2
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libc6*) ;;
  *) echo "package: Depends lacks the shared libraries: $depends" >&2; exit 1 ;;
esac

dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/yfstool" --version | grep -q '^yfstool '
"$scratch/root/usr/bin/yfsflash" --version | grep -q '^yfsflash '
zcat "$scratch/root/usr/share/man/man1/yfstool.1.gz" | grep -q '^\.TH YFSTOOL 1'

if command -v lintian >/dev/null; then
  # Tags that cannot apply to a package built outside a Debian source tree, each with its reason:
  #   no-changelog: the release history lives in git; a native changelog would be invented.
  #   unknown-copyright-format-uri: the licence is not chosen yet, and the file says so.
  #   bogus-mail-host: the project has no public contact address yet.
  lintian --tag-display-limit 0 --suppress-tags no-changelog,unknown-copyright-format-uri,bogus-mail-host \
    --fail-on error "$deb"
fi
echo "package: $(basename "$deb") checked"
