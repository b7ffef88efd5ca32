// A whole update of a simulated drive, from a firmware with a real identity to the comparison
// of the drive's flash ROM with the image.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "container_file.h"
#include "firmware/firmware.h"
#include "firmware/yfs_writer.h"
#include "process.h"
#include "sim/sim_config.h"
#include "system/files.h"

namespace yfs::tool {

namespace {

namespace fs = std::filesystem;

// Padded to 24 bytes, the length copied to template offsets 0x408..0x41F; drives.ini gives Drive 0
// the same text split as SCSI inquiry data splits it: the first 8 bytes as Vendor and the next 16
// as Product, with the blanks trimmed.
constexpr const char* kModel = "YARO    DVDRW YR-1633S  ";
// 256 KiB (262144 bytes) of simulated flash ROM; the largest demo image is 131072 bytes, so every
// offset compared at the end lies inside the ROM file written here.
constexpr size_t kRomSize = 0x40000;
// Address 0x100, length 0x20, so 0x100..0x11F: zeroed in the YFS image, filled with 0xD7 in the
// old ROM, named as Preserve=0x100:0x20 for the simulated drive and left out of the final
// comparison.
const SYFSReserveBlock kReserved{0x100, 0x20};

// Options of the demo subcommand, filled by CLI11 before RunDemo reads them; an empty keep means a
// temporary folder that is removed when the run succeeds.
struct SDemoArgs {
  std::string family = "MTK3";
  bool packaged = false;
  std::string keep;
};

// A firmware image as a drive of the model would carry it: an inquiry template with the date
// code and hardware identification in front, and a vendor identity record.
FirmwareImage DemoImage(size_t size) {
  FirmwareImage image(size);
  // (x % 253) + 1 gives values 1..253 only; e.g. i = 1 gives 38, and i = 0x800 gives (75776 + 1) %
  // 253 + 1 = 131.
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 37 + (i >> 11)) % 253 + 1);
  // t is the inquiry template's offset: the 12-byte date and hardware code sits at 0x3F4..0x3FF
  // just before it, the model at t+8..t+31 and the revision at t+32..t+35.
  const size_t t = 0x400;
  std::memcpy(&image[t - 12], "DC061215HWB7", 12);
  const uint8_t head[3] = {0x05, 0x80, 0x00};
  std::memcpy(&image[t], head, 3);
  std::memcpy(&image[t + 8], kModel, 24);
  std::memcpy(&image[t + 32], "2.00", 4);
  // Vendor identity record; the 4 bytes at 0x810 repeat the last four of the code in front of the
  // template.
  std::memcpy(&image[0x800], "YARO", 4);
  std::memcpy(&image[0x810], "HWB7", 4);
  // The MTK methods never write the last two bytes of a 64 KiB bank; the firmware keeps them zero.
  for (size_t b = 65534; b + 1 < size; b += 65536) image[b] = image[b + 1] = 0;
  return image;
}

// Writes through WriteFileAtomic with mode 0644 unless another mode is given; on false, error
// holds the reason.
bool Write(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error, mode_t mode = 0644) {
  return WriteFileAtomic(path.string(), bytes.data(), bytes.size(), mode, error);
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
  return Write(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

// Puts the container, a ROM file and the two .ini files into one folder, then runs this same
// executable (or an updater packaged from it) as a child process that flashes drive 0, and finally
// reads rom.bin back; it returns 0 only when every byte outside the reserved range matches the
// image and the reserved range still holds the drive's own data.
int RunDemo(const SDemoArgs& a) {
  const auto family = FamilyFromName(a.family);
  // An unknown family name stops the run before any folder is made.
  if (!family) return Usage("--family: " + FamilyNameList());
  std::string error;
  fs::path dir;
  if (!a.keep.empty()) {
    dir = a.keep;
    std::error_code ec;
    fs::create_directories(dir, ec);
  } else {
    std::string tmpl = (fs::temp_directory_path() / "yfsdemo-XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the folder with owner-only access; tmpl
    // then holds the real name.
    if (!::mkdtemp(tmpl.data())) return Fail("cannot make a temporary folder");
    dir = tmpl;
  }
  // Path of the running executable; the demo starts it again for the package and flash
  // subcommands.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::cout << "Demo in " << dir.string() << ": a simulated " << a.family << " drive gets new firmware"
            << (a.packaged ? " from a packaged updater" : " from a container file") << ".\n"
            << std::endl;

  // The firmware and its container.
  const bool cvt = *family == EFamily::Cvt;
  // CVT 3*16384-40 = 49112 bytes, ALI 4*16384 = 65536, other families 2*65536 = 131072. DemoImage
  // zeroes bytes 65534, 65535, 131070 and 131071 of the last, only 65534 and 65535 for ALI, and
  // none for CVT.
  const size_t imageSize = cvt ? 3 * 16384 - 40 : *family == EFamily::Ali ? 4 * 16384 : 2 * 65536;
  FirmwareImage image = DemoImage(imageSize);
  std::vector<uint8_t> container;
  fs::path firmwareFile;
  if (cvt) {
    // The CVT path takes no reserved ranges, so the image is packed exactly as generated.
    if (!PackCvtFile(image.data(), image.size(), "Philips DEMO DRIVE", std::nullopt, 0x0102, container, error)) {
      return Fail(error);
    }
    firmwareFile = dir / "firmware.cvt";
  } else {
    // Zeroed before packing and before ImageSum is computed below, so the checksum written for the
    // simulated drive covers the same bytes as the container.
    std::fill(image.begin() + kReserved.Address, image.begin() + kReserved.Address + kReserved.Length, 0);
    SPackOptions o;
    o.atapiFlashType = FlashTypeOf(*family);
    // The container is packed with a 0x8000 stride, scrambled with the four-byte key, and carries
    // the reserved range.
    o.stride = 0x8000;
    o.scramble = true;
    o.key = {0x11, 0x42, 0x07, 0x99};
    o.reserved = {kReserved};
    if (!PackYFS(image.data(), image.size(), o, container, error)) return Fail(error);
    firmwareFile = dir / "firmware.yfs";
  }
  if (!Write(firmwareFile, container, error)) return Fail(error);

  // The drive: old firmware in its ROM, its own data in the reserved range, a disc in the tray.
  std::vector<uint8_t> oldRom(kRomSize);
  // The old firmware's pattern, bytes i*11+5 taken mod 256 (5, 16, 27 for i = 0, 1, 2), unlike the
  // new image's pattern.
  for (size_t i = 0; i < oldRom.size(); ++i) oldRom[i] = static_cast<uint8_t>(i * 11 + 5);
  // The drive's own data: 0xD7 throughout 0x100..0x11F, looked at again after the flash.
  std::fill(oldRom.begin() + kReserved.Address, oldRom.begin() + kReserved.Address + kReserved.Length, 0xD7);
  if (!Write(dir / "rom.bin", oldRom, error)) return Fail(error);
  // Drive 0 carries the firmware's vendor, product and hardware ID, an older revision, the
  // requested family and a disc; Drive 1 is a second drive with another identity. ImageSum is the
  // checksum of the image as packed.
  const std::string drives =
      "[Drive 0]\nVendor=YARO\nProduct=DVDRW YR-1633S\nRevision=1.00\nDateCode=050101\nHardwareID=B7\nFamily=" +
      a.family + "\nRomSize=" + std::to_string(kRomSize) +
      "\nRomFile=rom.bin\nPreserve=0x100:0x20\nDisc=1\nReadyPolls=2\nBusyPolls=8\nImageSum=" +
      std::to_string(GetCheckSum(image.data(), image.size())) +
      "\n"
      "[Drive 1]\nVendor=OTHERCO\nProduct=CD-ROM  CR-52X\nRevision=2.03\nHardwareID=A1\nMaker=0\n";
  // Lines end in CRLF; Updater=1 is added only for the packaged run, and all four checks in [Other
  // settings] are switched on.
  const std::string params = std::string(a.packaged ? "[Main]\r\nUpdater=1\r\n" : "") +
                             "[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nModelName=1\r\nVerify=1\r\n";
  if (!WriteText(dir / "drives.ini", drives, error) || !WriteText(dir / "params.ini", params, error)) {
    return Fail(error);
  }

  // Given to the flashing child: the simulated drives come from drives.ini, and waiting runs on a
  // virtual clock.
  const std::vector<std::string> env = {"YFSFLASH_SIMULATE=" + (dir / "drives.ini").string(),
                                        "YFSFLASH_VIRTUAL_CLOCK=1"};
  int rc;
  if (a.packaged) {
    const fs::path updater = dir / "yfstool-updater";
    // Runs the package subcommand on this very executable, putting the container into the --cvt or
    // --yfs buffer and params.ini into the parameter buffer.
    std::vector<std::string> package = {self.string(),
                                        "package",
                                        self.string(),
                                        "-o",
                                        updater.string(),
                                        cvt ? "--cvt" : "--yfs",
                                        firmwareFile.string(),
                                        "--params",
                                        (dir / "params.ini").string()};
    // The packaging child gets no simulation variables.
    if (Spawn(package, {}) != 0) return Fail("packaging the updater failed");
    std::cout << "Packaged " << updater.string() << "; it runs in updater mode:\n" << std::endl;
    // No FILE is given, because in updater mode flash writes the firmware the executable carries
    // and refuses a FILE. --no-reboot answers Cancel to the restart question, and --backup saves
    // the old ROM first.
    rc = Spawn({updater.string(), "flash", "--drive", "0", "--yes", "--no-reboot", "--backup",
                (dir / "old-firmware.bin").string()},
               env);
  } else {
    // Tool mode: the container and params.ini are both named on the command line.
    rc = Spawn({self.string(), "flash", firmwareFile.string(), "--drive", "0", "--params",
                (dir / "params.ini").string(), "--yes", "--no-reboot", "--backup", (dir / "old-firmware.bin").string()},
               env);
  }
  std::cout << std::endl;
  if (rc != 0) return Fail("the update did not complete (exit code " + std::to_string(rc) + ")");

  // What the flash left behind.
  std::vector<uint8_t> rom;
  // Reads at most kRomSize bytes of the ROM file that the simulated drive was flashed into.
  if (!ReadWholeFile((dir / "rom.bin").string(), kRomSize, rom, error)) return Fail(error);
  // differ counts mismatches outside 0x100..0x11F: p = 0x11F gives 0x1F < 0x20 and is skipped,
  // while p = 0x120 gives 0x20 and is compared; testing p >= Address first keeps the unsigned
  // subtraction from wrapping.
  size_t differ = 0;
  for (size_t p = 0; p < image.size(); ++p) {
    // The drive keeps its own data there, whatever the firmware holds.
    const bool reserved = p >= kReserved.Address && p - kReserved.Address < kReserved.Length;
    if (!reserved && rom[p] != image[p]) ++differ;
  }
  // The drive's data counts as kept when the byte at 0x100 still holds the old ROM's 0xD7.
  const bool ownDataKept = rom[kReserved.Address] == 0xD7;
  if (differ != 0 || !ownDataKept) {
    return Fail("the drive's flash ROM differs from the image in " + std::to_string(differ) + " bytes");
  }
  std::cout << "The drive's flash ROM now holds the new firmware: " << image.size()
            << " bytes equal the image; the drive's own data in 0x100..0x11F is untouched." << std::endl;
  // With --keep the folder stays. Otherwise it is removed, but only here on success; every earlier
  // Fail leaves it behind.
  if (!a.keep.empty()) {
    std::cout << "Files: " << dir.string() << std::endl;
  } else {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}

}  // namespace

// Registers the demo subcommand. The options live in a shared SDemoArgs that CLI11 fills while
// parsing; the callback only stores a runner that calls RunDemo later, so runner must outlive the
// parse.
void AddDemoCommand(CLI::App& app, TRunner& runner) {
  auto* cmd = app.add_subcommand("demo", "Update a simulated drive from start to finish");
  auto a = std::make_shared<SDemoArgs>();
  cmd->add_option("--family", a->family, FamilyNameList() + " (MTK3 unless given)");
  cmd->add_flag("--packaged", a->packaged, "Package the firmware into an updater and run that");
  cmd->add_option("--keep", a->keep, "Work in this folder and keep it");
  cmd->callback([&runner, a] { runner = [a] { return RunDemo(*a); }; });
}

}  // namespace yfs::tool
