# yfstool flash end to end against simulated drives, every family, from a file and from a
# packaged updater; the demo compares the simulated ROM file with the image.
include(${CMAKE_CURRENT_LIST_DIR}/cli_common.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(W ${WORK})

foreach(family MTK MTK3 MTK5 ALI CVT)
  run_tool(0 out err demo --family ${family} --keep ${W}/${family})
  expect_contains("${out}" "The drive's flash ROM now holds the new firmware")
  expect_contains("${out}" "Backup of the old firmware")
endforeach()
foreach(family MTK CVT)
  run_tool(0 out err demo --family ${family} --packaged --keep ${W}/packaged-${family})
  expect_contains("${out}" "runs in updater mode")
  expect_contains("${out}" "The drive's flash ROM now holds the new firmware")
endforeach()

# The backup holds the old firmware the demo put into the ROM.
file(SIZE ${W}/MTK/old-firmware.bin size)
if(NOT size EQUAL 131072)
  message(FATAL_ERROR "backup of ${size} bytes")
endif()

# A drive that does not fit is named with the ones that do; nothing is flashed.
set(ENV{YFSFLASH_SIMULATE} ${W}/MTK/drives.ini)
set(ENV{YFSFLASH_VIRTUAL_CLOCK} 1)
run_tool(1 out err flash ${W}/MTK/firmware.yfs --params ${W}/MTK/params.ini --drive 1 --yes --no-reboot)
expect_contains("${err}" "drive 1 does not fit the firmware; drives that fit: 0")
run_tool(2 out err flash --params ${W}/MTK/params.ini)
expect_contains("${err}" "name the container FILE")

# Verify and dump against the ROM the demo left behind.
run_tool(0 out err verify ${W}/MTK/firmware.yfs --drive 0)
run_tool(0 out err dump --drive 0 --like ${W}/MTK/firmware.yfs -o ${W}/dump.bin)
file(SIZE ${W}/dump.bin size)
if(NOT size EQUAL 131072)
  message(FATAL_ERROR "dump of ${size} bytes")
endif()
run_tool(1 out err verify ${W}/CVT/firmware.cvt --drive 0)
expect_contains("${out}" "Flash Verify Error!")
expect_contains("${out}" "first difference at 0x100; 32 of 49112 bytes differ")
run_tool(1 out err dump --drive 7 --size 4096 -o ${W}/none.bin)
expect_contains("${err}" "no drive 7")
if(EXISTS ${W}/none.bin)
  message(FATAL_ERROR "dump wrote a file for a missing drive")
endif()

# Nobody takes the disc out: after three passes the unattended run gives up.
file(WRITE ${W}/stuck.ini "[Drive 0]\nDisc=1\nTakeDiscAfterEjects=0\nRomSize=0x40000\n")
set(ENV{YFSFLASH_SIMULATE} ${W}/stuck.ini)
run_tool(1 out err flash ${W}/MTK/firmware.yfs --yes --no-reboot)
expect_contains("${out}" "Cancel (the disc is still in the drive)")
string(REGEX MATCHALL "Opening the tray!" passes "${out}")
list(LENGTH passes count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "expected four passes of the disc loop, got ${count}")
endif()
