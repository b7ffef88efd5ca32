/*
 * Implements the flash, dump and verify subcommands on a drive session. flash drives the updater's
 * main form as its window would: FormCreate, loading the container in tool mode, choosing one
 * fitting drive, the verify choice and a confirmation, then a drive lock, an optional backup
 * through ReadRom, and BitBtn2Click for the update, followed by the simulation summary and
 * FormClose. dump and verify bypass the form: they check the drive number, take the same lock, and
 * then read the ROM through ReadRom or compare it through VerifyFlash. The add function only
 * stores runners; the work happens when the chosen runner is called.
 */
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/mainflash.h"
#include "app/texts.h"
#include "cli_view.h"
#include "commands.h"
#include "container_file.h"
#include "firmware/buffer.h"
#include "firmware/firmware.h"
#include "flash/flash_context.h"
#include "session.h"
#include "system/files.h"
#include "system/linux_platform.h"
#include "system/text_numbers.h"

namespace yfs::tool {

namespace {

// Options of flash; drive -1 means none was given, and RunFlash refuses each pair of opposite
// flags given together.
struct SFlashArgs {
  std::string file, params, backup;
  int drive = -1;
  bool yes = false, force = false, verify = false, noVerify = false, reboot = false, noReboot = false;
};

// Comma-separated drive numbers, e.g. "0, 2", or "none" for an empty list.
std::string DriveListText(const TDriveList& drives) {
  std::string text;
  for (EDriveIndex d : drives) text += (text.empty() ? "" : ", ") + std::to_string(d);
  return text.empty() ? "none" : text;
}

// Reads the first size bytes of a drive's flash ROM; false with a reason.
bool ReadRom(TAtapiImp& atapi, EDriveIndex drive, size_t size, std::vector<uint8_t>& rom, std::string& error) {
  // Only the image's size is set; the null view prints nothing during the read.
  TNullFlashView quiet;
  FirmwareImage sized(size, 0);
  SYFSParameter param;
  SFlashContext context{atapi, drive, sized, param, quiet, FlashTexts(), true, {}};
  if (!ReadFlashRom(context, rom)) {
    error = "reading the flash ROM of drive " + std::to_string(drive) + " failed";
    return false;
  }
  // resize makes the result exactly size bytes, cutting any extra and padding with zeros if fewer
  // came back.
  rom.resize(size);
  return true;
}

void PrintSimulationSummary(const SDriveSession& s) {
  // Prints nothing outside simulation.
  if (!s.Simulated()) return;
  for (size_t i = 0; i < s.runtime->sim->DriveCount(); ++i) {
    const TSimDrive& drive = s.runtime->sim->Drive(i);
    size_t busy = 0;
    // Counts failed commands whose opcode byte is 0x00 (TEST UNIT READY); each comparison adds 0
    // or 1.
    for (const auto& e : drive.Log()) busy += e.packet[0] == 0x00 && !e.succeeded;
    // A drive without a flash commit gets no statistics line, but its protocol violations below
    // are still printed.
    if (drive.Commits() > 0) {
      std::cout << "Simulated drive " << i << ": " << drive.Commits() << " flash commit(s), " << busy
                << " not-ready answers to TEST UNIT READY while it worked" << std::endl;
    }
    // A command the drive refused as malformed is a fault of this program: never keep it quiet.
    for (const std::string& v : drive.Violations()) {
      std::cerr << "Simulated drive " << i << " refused a command that breaks the protocol: " << v << std::endl;
    }
  }
  if (s.virtualClock) std::cout << "Simulated waiting time: " << s.VirtualSeconds() << " s" << std::endl;
}

int RunFlash(const SFlashArgs& a) {
  // Conflicting flags are refused before the drive session is opened.
  if (a.verify && a.noVerify) return Usage("--verify and --no-verify exclude each other");
  if (a.reboot && a.noReboot) return Usage("--reboot and --no-reboot exclude each other");

  SDriveSession s = OpenDriveSession();
  std::vector<uint8_t> paramText;
  SEmbeddedData embedded = EmbeddedBuffers();
  // The embedded parameter buffer is the default. paramText is declared outside the if so that the
  // span still points to live bytes after it.
  std::span<const uint8_t> parameterBuffer = embedded.parameter;
  if (!a.params.empty()) {
    std::string error;
    // The file stands for the parameter buffer, read as packaging would store it.
    if (!ReadParameterTextFile(a.params, paramText, error)) return Fail(error);
    parameterBuffer = paramText;
  }
  SCliAnswers answers;
  answers.yes = a.yes;
  // reboot is set only when one of the two flags was given; otherwise the answer keeps its
  // default.
  if (a.reboot || a.noReboot) answers.reboot = a.reboot;
  // interactive is true only when standard input is a terminal.
  answers.interactive = ::isatty(STDIN_FILENO) == 1;
  TCliView view(answers);
  TLinuxPlatform platform(s.Simulated(), std::cout, PlatformTexts());
  // Device names are registered with the platform before the form is built, as dump and verify
  // also do.
  NameDrives(platform, *s.runtime, *s.atapi);
  TMainForm form(*s.atapi, view, platform, SStartupData{parameterBuffer, embedded}, "yfstool");

  // FormCreate runs start-up. After the check for another running instance, any error start-up
  // reported through the view ends the run with 1.
  form.FormCreate();
  if (form.SecondInstance()) return Fail("another yfstool is already running");
  if (view.Errors() > 0) return 1;
  // Tool mode needs a container FILE; an updater carries its own firmware and refuses one.
  if (!form.UpdaterMode) {
    if (a.file.empty()) return Usage("flash: name the container FILE to write");
    if (!form.LoadFile(a.file)) return 1;
  } else if (!a.file.empty()) {
    return Fail("this executable carries its own firmware; FILE is not used"), 2;
  }
  if (!form.StartEnabled()) return 1;

  const auto& matched = form.MatchedDrives;
  // The number must be 0..255 and one of the drives the form matched. The selector is then set to
  // its position in MatchedDrives, and SelDeviceChange runs as if the drive had been picked in the
  // window.
  if (a.drive >= 0) {
    const auto it = std::find(matched.begin(), matched.end(), static_cast<EDriveIndex>(a.drive));
    if (a.drive > 255 || it == matched.end()) {
      return Fail("drive " + std::to_string(a.drive) +
                  " does not fit the firmware; drives that fit: " + DriveListText(matched));
    }
    view.SetSelectorIndex(static_cast<int>(it - matched.begin()));
    form.SelDeviceChange();
    if (!form.StartEnabled()) return 1;  // no embedded container conforms to that drive
  } else if (matched.size() > 1) {
    // Guessing the first would write whichever drive the system happened to number first.
    for (int i = 0; i < view.SelectorCount(); ++i) {
      // Each fitting drive is listed with the --drive number to give and its selector text.
      std::cerr << "  --drive " << int(matched[static_cast<size_t>(i)]) << "  " << view.SelectorItem(i) << '\n';
    }
    return Fail("more than one drive fits the firmware (listed above); choose one with --drive N. Nothing was written");
  }
  // Without either flag the form's own verify setting stands; otherwise the check box is set and
  // its click handler is run.
  if (a.verify || a.noVerify) {
    view.SetVerifyChecked(a.verify);
    form.check_verifyClick();
  }
  // Read after the selection above: the drive given with --drive, or the form's own choice when
  // only one drive fits.
  const EDriveIndex drive = *form.SelectedDrive();
  std::cout << "Firmware: " << view.EditText(EEdit::Edit1) << " checksum " << view.EditText(EEdit::Edit2) << "\n"
            << "Drive " << int(drive) << ": " << view.SelectorItem(view.SelectorIndex()) << std::endl;

  // The window shows both identities before anyone clicks Start; the terminal asks.
  const FirmwareImage& image = *form.Firmware.CurrentFirmware.image;
  const std::string driveModel = GetDriveModelName(*s.atapi, drive);
  const std::string firmwareModel = GetModelName(image.data(), image.size());
  // The model strings are compared byte for byte, padding included; a mismatch needs --force.
  const bool sameModel = driveModel == firmwareModel;
  if (!sameModel && !a.force) {
    return Fail("drive " + std::to_string(drive) + " is a \"" + driveModel + "\", the firmware is for a \"" +
                firmwareModel + "\". Nothing was written; give --force to write it all the same");
  }
  const std::string question =
      sameModel ? "Write this firmware into drive " + std::to_string(drive) + "?"
                : "The drive's model differs from the firmware's (--force). Write this firmware into drive " +
                      std::to_string(drive) + " all the same?";
  // A declined question ends the run before anything is locked or written.
  if (!view.Question(question)) return Fail("nothing was written");

  // Held from the backup to the end of the run, so that nobody writes the drive in between.
  if (const auto holder = platform.LockDrive(drive)) return Fail(*holder);
  if (!a.backup.empty()) {
    std::vector<uint8_t> rom;
    std::string error;
    // The backup has the length of the current firmware image, not of the whole ROM. A failed read
    // or write stops before BitBtn2Click, so the drive is left as it was.
    if (!ReadRom(*s.atapi, drive, form.Firmware.CurrentFirmware.image->size(), rom, error) ||
        !WriteFileAtomic(a.backup, rom.data(), rom.size(), 0644, error)) {
      return Fail(error + "; the drive was not touched");
    }
    std::cout << "Backup of the old firmware: " << a.backup << " (" << rom.size() << " bytes)" << std::endl;
  }

  // Runs the update on the selected drive with the verify setting and the answers gathered above.
  form.BitBtn2Click();
  PrintSimulationSummary(s);
  form.FormClose();
  // The outcome is read after FormClose; anything but Completed is a failure, reported with the
  // last failed command when the form kept one.
  const bool completed = form.LastRun() == ERunOutcome::Completed;
  // Silent mode shows nothing of the run: this line still says how it ended.
  if (!completed) {
    if (const auto failed = form.LastRunFailedCommand())
      std::cerr << "yfstool: the last command that failed: " << *failed << '\n';
    return Fail("the update of drive " + std::to_string(drive) + " did not complete");
  }
  if (form.SilentMode) std::cout << "The update of drive " << int(drive) << " completed" << std::endl;
  return 0;
}

// dump: the byte count comes from --like (a container's image length) or from --size, capped at
// kMaxBanks banks of 65536 bytes, which the messages give as 16777216 bytes. No firmware matching
// takes place, so any valid drive can be read.
int RunDump(int driveNumber, const std::string& size, const std::string& like, const std::string& out) {
  size_t bytes = 0;
  if (!like.empty()) {
    SLoadedContainer c;
    std::string error;
    if (!LoadContainerFile(like, c, error)) return Fail(error);
    bytes = c.image.size();
    if (bytes > kMaxBanks * 65536) return Fail("the flash ROM can be read up to 16777216 bytes (256 banks)");
  } else {
    // A bank number travels in one byte: past 256 banks a read would bring bank 0 again.
    const auto v = ParseNumber(size, kMaxBanks * 65536);
    // ParseNumber is given the same cap, and zero is refused, so the range accepted is
    // 1..16777216.
    if (!v || *v == 0) return Usage("--size: 1 to 16777216 bytes");
    bytes = static_cast<size_t>(*v);
  }
  SDriveSession s = OpenDriveSession();
  // The range test runs first, so only 0..255 reach the cast to EDriveIndex.
  if (driveNumber < 0 || driveNumber > 255 || !s.atapi->IsValidDrive(static_cast<EDriveIndex>(driveNumber))) {
    return Fail("no drive " + std::to_string(driveNumber) + " (drives: " + DriveListText(GetDriveList(*s.atapi)) + ")");
  }
  TLinuxPlatform platform(s.Simulated(), std::cout, PlatformTexts());
  NameDrives(platform, *s.runtime, *s.atapi);
  // The lock is held while the ROM is read and the file is written.
  if (const auto holder = platform.LockDrive(static_cast<EDriveIndex>(driveNumber))) return Fail(*holder);
  std::vector<uint8_t> rom;
  std::string error;
  if (!ReadRom(*s.atapi, static_cast<EDriveIndex>(driveNumber), bytes, rom, error)) return Fail(error);
  if (!WriteFileAtomic(out, rom.data(), rom.size(), 0644, error)) return Fail(error);
  std::cout << "Read " << rom.size() << " bytes of the flash ROM of drive " << driveNumber << " into " << out
            << std::endl;
  return 0;
}

int RunVerify(const std::string& file, int driveNumber) {
  SLoadedContainer c;
  std::string error;
  if (!LoadContainerFile(file, c, error)) return Fail(error);
  // Same limit as dump, since the whole image is read back for the comparison.
  if (c.image.size() > kMaxBanks * 65536) return Fail("the flash ROM can be read up to 16777216 bytes (256 banks)");
  SDriveSession s = OpenDriveSession();
  if (driveNumber < 0 || driveNumber > 255 || !s.atapi->IsValidDrive(static_cast<EDriveIndex>(driveNumber))) {
    return Fail("no drive " + std::to_string(driveNumber));
  }
  const EDriveIndex drive = static_cast<EDriveIndex>(driveNumber);
  TLinuxPlatform platform(s.Simulated(), std::cout, PlatformTexts());
  NameDrives(platform, *s.runtime, *s.atapi);
  if (const auto holder = platform.LockDrive(drive)) return Fail(*holder);
  // The image as it was prepared for writing: its reserved ranges zeroed.
  if (!c.cvt) ZeroReservedBlocks(c.image, c.param.ReservedBlocks);
  // Checksum of the zeroed image, which VerifyFlash takes with the context below.
  const uint16_t sum = GetCheckSum(c.image.data(), c.image.size());
  TCliView view(SCliAnswers{});
  SFlashContext context{*s.atapi, drive, c.image, c.param, view, FlashTexts(), false, {}};
  const SVerifyResult result = VerifyFlash(context, sum);
  // Exit 0 only when VerifyFlash reports the ROM verified; otherwise the result is described in
  // the failure message.
  if (result.verified) return 0;
  return Fail(DescribeVerifyResult(result));
}

}  // namespace

void AddFlashCommands(CLI::App& app, TRunner& runner) {
  {
    auto* cmd =
        app.add_subcommand("flash", "Update a drive: start-up, matching and the update run, as the window does");
    // The options live in a shared SFlashArgs held by both CLI11 and the stored runner, so they
    // outlast this function.
    auto a = std::make_shared<SFlashArgs>();
    cmd->add_option("FILE", a->file, "Container file (tool mode)");
    // When given, it must be one of the fitting drives. When not given, a single fitting drive is
    // used, and several stop the run with a list.
    cmd->add_option("--drive", a->drive, "Drive index among those that fit (default: the first)");
    cmd->add_flag("--yes", a->yes, "Answer OK to every question but the restart question");
    cmd->add_flag("--force", a->force, "Allow writing firmware whose model differs from the drive's");
    cmd->add_flag("--verify", a->verify, "Verify after flashing");
    cmd->add_flag("--no-verify", a->noVerify, "Do not verify after flashing");
    cmd->add_flag("--reboot", a->reboot, "Answer OK to the restart question");
    cmd->add_flag("--no-reboot", a->noReboot, "Answer Cancel to the restart question");
    cmd->add_option("--params", a->params, "Parameter text file instead of the embedded one");
    cmd->add_option("--backup", a->backup, "Save the drive's old firmware here first");
    cmd->callback([&runner, a] { runner = [a] { return RunFlash(*a); }; });
  }
  {
    auto* cmd = app.add_subcommand("dump", "Read a drive's flash ROM into a file");
    auto drive = std::make_shared<int>(-1);
    auto size = std::make_shared<std::string>();
    auto like = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("--drive", *drive, "Drive index")->required();
    auto* sizeOpt = cmd->add_option("--size", *size, "Bytes to read");
    auto* likeOpt = cmd->add_option("--like", *like, "Read as many bytes as this container's image has");
    // Giving both is a parse error; giving neither is caught by the runner, which needs exactly
    // one of the two counts.
    sizeOpt->excludes(likeOpt);
    cmd->add_option("-o,--output", *out, "File to write")->required();
    cmd->callback([&runner, drive, size, like, out, sizeOpt, likeOpt] {
      // Copies the shared pointers and the option pointers, which CLI11 owns, so the counts are
      // read only when the runner runs.
      runner = [=] {
        if (sizeOpt->count() + likeOpt->count() != 1) return Usage("dump: give --size or --like");
        return RunDump(*drive, *size, *like, *out);
      };
    });
  }
  {
    auto* cmd = app.add_subcommand("verify", "Compare a drive's flash ROM with a container's image");
    auto file = std::make_shared<std::string>();
    auto drive = std::make_shared<int>(-1);
    cmd->add_option("FILE", *file, "Container file")->required();
    cmd->add_option("--drive", *drive, "Drive index")->required();
    cmd->callback([&runner, file, drive] { runner = [file, drive] { return RunVerify(*file, *drive); }; });
  }
}

}  // namespace yfs::tool
