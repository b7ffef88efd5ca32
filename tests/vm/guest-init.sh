#!/bin/sh
# PID 1 of the test machine: loads the kernel's SCSI target, serves each drive of the drive file
# as /dev/srN through yfssimd, runs the cases and powers off. Every line the host reads starts
# with "VMTEST".
export PATH=/bin:/opt/yfs/bin
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp /run/lock /etc
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
chmod 1777 /tmp /run/lock
echo 'root:x:0:0:root:/root:/bin/sh' >/etc/passwd
echo 'tester:x:1000:24:tester:/tmp/tester:/bin/sh' >>/etc/passwd
printf 'root:x:0:\ncdrom:x:24:tester\n' >/etc/group

for m in $(cat /lib/modules/order); do
  insmod /lib/modules/$m.ko || echo "VMTEST FAIL setup: module $m does not load"
done
mount -t configfs configfs /sys/kernel/config
echo "VMTEST kernel $(uname -r)"

sh /opt/yfs/cases.sh
echo "VMTEST done"
sync
poweroff -f
