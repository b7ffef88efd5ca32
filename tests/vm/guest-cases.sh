#!/bin/sh
# The cases, inside the test machine. Drive N of /opt/yfs/data/drives.ini becomes /dev/srN and
# the tool's drive N. The ROM files live in /tmp/roms; the traces in /tmp/traces.
D=/opt/yfs/data
T=/tmp/traces
CFG=/sys/kernel/config/target
mkdir -p $T /tmp/roms /tmp/tester
cp $D/rom-*.bin /tmp/roms/
chown 1000:24 /tmp/tester
chmod 1777 $T
export HOME=/tmp YFSFLASH_VIRTUAL_CLOCK=1
failures=0

fail() {
  echo "VMTEST FAIL $*"
  failures=$((failures + 1))
}

# Serves drive $1 as the next SCSI device of the kernel and waits for its /dev/srN.
serve() {
  n=$1
  dev=$CFG/core/user_0/drive$n
  mkdir -p $dev
  echo -n "dev_config=yfssimd/drive$n" >$dev/control
  echo -n "dev_size=1048576" >$dev/control
  echo 1 >$dev/enable || { fail "setup: backstore of drive $n"; return 1; }
  uio=
  for u in /sys/class/uio/uio*; do
    case "$(cat $u/name)" in *"/drive$n/"*) uio=/dev/${u##*/} ;; esac
  done
  [ -n "$uio" ] || { fail "setup: no UIO device for drive $n"; return 1; }
  yfssimd --drives $D/drives.ini --drive $n --uio $uio --trace $T/drive$n.sim 2>>$T/drive$n.simerr &
  echo $! >/tmp/simd$n.pid
  wwn=$(printf 'naa.50014050000000%02x' $n)
  tpg=$CFG/loopback/$wwn/tpgt_1
  mkdir -p $tpg/lun/lun_0
  printf 'naa.50014051000000%02x' $n >$tpg/nexus
  ln -s $dev $tpg/lun/lun_0/drive$n
  i=0
  while [ ! -e /dev/sr$n ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  [ -e /dev/sr$n ] || { fail "setup: /dev/sr$n did not appear for drive $n"; return 1; }
  chgrp 24 /dev/sr$n && chmod 660 /dev/sr$n
}

# run NAME RC [--as-user] ARGS...: runs yfstool with a trace; stdout and stderr in $T/NAME.out, .err.
run() {
  name=$1 want=$2
  shift 2
  if [ "$1" = "--as-user" ]; then
    shift
    # tester: uid 1000, in the group cdrom that owns the devices, no capabilities.
    # (the arguments of the cases hold no blanks)
    HOME=/tmp/tester su -p -s /bin/sh -c "exec yfstool --trace $T/$name.trace $*" tester \
      >$T/$name.out 2>$T/$name.err </dev/null
  else
    yfstool --trace $T/$name.trace "$@" >$T/$name.out 2>$T/$name.err </dev/null
  fi
  rc=$?
  if [ $rc -ne $want ]; then
    fail "$name: exit $rc, not $want"
    show $name
    return 1
  fi
  return 0
}

show() {
  for f in $T/$1.out $T/$1.err; do
    [ -s $f ] && sed "s/^/VMTEST | /" $f
  done
  [ -s $T/$1.trace ] && tail -n 20 $T/$1.trace | sed "s/^/VMTEST | trace: /"
}

expect() { # NAME FILE(out|err) TEXT
  grep -qF -- "$3" $T/$1.$2 || { fail "$1: \"$3\" not in its $2"; show $1; }
}

same_rom() { # NAME DRIVE: the ROM equals the in-process run's ROM over the reference's length
  n=$(wc -c <$D/want-$2.bin)
  cmp -n $n /tmp/roms/rom-$2.bin $D/want-$2.bin >/dev/null || fail "$1: the ROM of drive $2 is not the new firmware"
}

untouched() { # NAME DRIVE
  cmp /tmp/roms/rom-$2.bin $D/rom-$2.bin >/dev/null || fail "$1: the ROM of drive $2 was written"
}

count=$(grep -c '^\[Drive' $D/drives.ini)
n=0
while [ $n -lt $count ]; do serve $n || break; n=$((n + 1)); done
echo "VMTEST served $n drives"

. $D/cases.list

kill $(cat /tmp/simd*.pid) 2>/dev/null
wait
for f in $T/*.simerr; do
  [ -s $f ] && sed "s/^/VMTEST | ${f##*/}: /" $f
done
echo "VMTEST failures $failures"
