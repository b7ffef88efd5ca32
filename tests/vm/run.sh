#!/usr/bin/env bash
# Boots Debian's stock kernel under QEMU with a small busybox initramfs, serves simulated drives to
# it as /dev/srN through the kernel's SCSI target (target_core_user and tcm_loop), and runs the
# real tool against them as root and as an unprivileged user. Usage: run.sh BUILD_DIR.
# Downloads (never installs) the kernel package into a cache outside the source tree:
# $YFS_VM_CACHE, or /var/cache/yfsflash-vm for root, or ~/.cache/yfsflash-vm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
work=$build/vm-test
if [ -n "${YFS_VM_CACHE:-}" ]; then
  cache=$YFS_VM_CACHE
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/yfsflash-vm
else
  cache=$HOME/.cache/yfsflash-vm
fi
mkdir -p "$cache"
rm -rf "$work"
mkdir -p "$work/root" "$work/demo"

# The kernel: the version linux-image-amd64 names today, or the newest one cached.
pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}' || true)
if [ -n "$pkg" ] && ! ls "$cache/${pkg}"_*.deb >/dev/null 2>&1; then
  (cd "$cache" && apt-get download -q "$pkg" >/dev/null 2>&1) || echo "vm-test: cannot download $pkg" >&2
fi
deb=$(ls -t "$cache"/linux-image-*-amd64_*.deb 2>/dev/null | head -n 1 || true)
[ -n "$deb" ] || { echo "vm-test: no kernel package in $cache" >&2; exit 1; }
kpkg=$(basename "$deb")
kpkg=${kpkg%%_*}
kver=${kpkg#linux-image-}
kdir=$cache/$kpkg
if [ ! -f "$kdir/boot/vmlinuz-$kver" ]; then
  rm -rf "$kdir.tmp"
  dpkg-deb -x "$deb" "$kdir.tmp"
  rm -rf "$kdir"
  mv "$kdir.tmp" "$kdir"
fi

# The drives: each family's in-process demo gives the firmware, its parameters, the ROM before the
# update and the ROM after it, which the kernel-path run must reproduce.
tool=$build/tools/yfstool/yfstool
for f in MTK MTK3 MTK5 ALI CVT; do
  "$tool" demo --family "$f" --keep "$work/demo/$f" >/dev/null
done
data=$work/root/opt/yfs/data
mkdir -p "$data"
families=(MTK MTK3 MTK5 ALI CVT MTK3 MTK5 MTK3 ALI MTK5 MTK3 MTK)
extras=("" "" "" "" "" "CorruptOffset=0x2000" "FailOpcode=0x3B" "BusyPolls=1000000" "" "" "" "BusyPolls=1500")
: >"$data/drives.ini"
for n in "${!families[@]}"; do
  f=${families[$n]}
  demo=$work/demo/$f
  old=$demo/old-firmware.bin
  size=$(stat -c %s "$old")
  fw=$(cd "$demo" && ls firmware.*)
  cp "$demo/$fw" "$data/fw-$n-$fw"
  echo "fw-$n-$fw" >"$data/firmware-$n.name"
  cp "$demo/params.ini" "$data/params-$n.ini"
  cp "$old" "$data/rom-$n.bin"
  head -c "$size" "$demo/rom.bin" >"$data/want-$n.bin"
  {
    echo "[Drive $n]"
    # The first drive's section of the demo's file, with its own ROM file and the case's settings.
    replaced="RomFile"
    [ -z "${extras[$n]}" ] || replaced="$replaced|${extras[$n]%%=*}"
    awk '/^\[Drive 1\]/ {exit} !/^\[/' "$demo/drives.ini" | grep -Ev "^($replaced)=" |
      if [ "$f" = ALI ] || [ "$f" = CVT ]; then
        # Bytes 10 and 11 of these blocks do not pass the kernel's target: the drive ends the
        # download where its ROM ends, so the ROM is as large as the image.
        sed "s/^RomSize=.*/RomSize=$(((size + 16383) / 16384 * 16384))/"
      else
        cat
      fi
    echo "RomFile=/tmp/roms/rom-$n.bin"
    [ -z "${extras[$n]}" ] || echo "${extras[$n]}"
  } >>"$data/drives.ini"
done
# Drive 12: an MTK drive with a 2 MiB flash and a 2 MiB image, the size of a DVD writer's
# firmware: the first 128 KiB of the demo's image (its identity), then a pattern.
n=12
demo=$work/demo/MTK
"$tool" unpack "$demo/firmware.yfs" -o "$work/head.bin" >/dev/null
{ cat "$work/head.bin"; head -c $((2097152 - $(stat -c %s "$work/head.bin"))) /dev/zero | tr '\0' '\125'; } \
  >"$work/image-2m.bin"
# An MTK bank write carries at most 65534 bytes: the last two of each bank are the drive's.
for k in $(seq 2 31); do
  head -c 2 /dev/zero | dd of="$work/image-2m.bin" bs=1 seek=$((k * 65536 + 65534)) conv=notrunc status=none
done
"$tool" pack "$work/image-2m.bin" -o "$data/fw-12-firmware.yfs" --atapi-flash-type 1 --stride 0x8000 --reserved 0x100:0x20 >/dev/null
echo "fw-12-firmware.yfs" >"$data/firmware-12.name"
cp "$demo/params.ini" "$data/params-12.ini"
cp "$demo/old-firmware.bin" "$data/rom-12.bin"
# The drive keeps its own bytes in the reserved range.
cp "$work/image-2m.bin" "$data/want-12.bin"
dd if="$demo/old-firmware.bin" of="$data/want-12.bin" bs=1 skip=256 seek=256 count=32 conv=notrunc status=none
{
  echo "[Drive $n]"
  awk '/^\[Drive 1\]/ {exit} !/^\[/' "$demo/drives.ini" | grep -Ev '^(RomFile|RomSize|ImageSum)='
  echo "RomSize=0x200000"
  echo "RomFile=/tmp/roms/rom-$n.bin"
} >>"$data/drives.ini"
cp "$here/cases.list" "$data/cases.list"

# The initramfs: busybox, the modules, the two programs and the libraries they load.
root=$work/root
mkdir -p "$root/bin" "$root/lib/modules" "$root/opt/yfs/bin"
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
modules="scsi_common scsi_mod cdrom sr_mod sg configfs crct10dif_common crct10dif_generic crc-t10dif \
target_core_mod uio target_core_user tcm_loop"
for m in $modules; do
  path=$(find "$kdir/lib/modules/$kver" -name "$m.ko" | head -n 1)
  [ -n "$path" ] || { echo "vm-test: module $m not in $kpkg" >&2; exit 1; }
  cp "$path" "$root/lib/modules/"
done
echo "$modules" >"$root/lib/modules/order"
cp "$build/tools/yfstool/yfstool-vm" "$root/opt/yfs/bin/yfstool"
cp "$build/tools/yfssimd/yfssimd" "$root/opt/yfs/bin/yfssimd"
bins=("$root/opt/yfs/bin/yfstool" "$root/opt/yfs/bin/yfssimd")
if [ -x "$build/bench/yfsbench_device" ]; then
  cp "$build/bench/yfsbench_device" "$root/opt/yfs/bin/"
  bins+=("$root/opt/yfs/bin/yfsbench_device")
fi
for b in "${bins[@]}"; do
  ldd "$b" | awk '/=> \// {print $3} /^\t\/lib/ {print $1}' | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done
cp "$here/guest-init.sh" "$root/init"
cp "$here/guest-cases.sh" "$root/opt/yfs/cases.sh"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

start=$(date +%s)
timeout 1200 qemu-system-x86_64 -machine pc -cpu max -m 1024 -smp 1 -display none -monitor none \
  -serial "file:$work/console.log" -no-reboot \
  -kernel "$kdir/boot/vmlinuz-$kver" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 panic=-1 quiet loglevel=3 rdinit=/init" || true
echo "vm-test: the machine ran $(($(date +%s) - start)) s; its console is in $work/console.log"

tr -d '\r' <"$work/console.log" | grep '^VMTEST' | sed 's/^VMTEST /vm-test: /' || true
grep -q '^VMTEST done' <(tr -d '\r' <"$work/console.log") || { echo "vm-test: the machine did not finish" >&2; exit 1; }
grep -q '^VMTEST failures 0' <(tr -d '\r' <"$work/console.log") || exit 1
if grep -q '^VMTEST FAIL' <(tr -d '\r' <"$work/console.log"); then exit 1; fi
echo "vm-test: passed"
