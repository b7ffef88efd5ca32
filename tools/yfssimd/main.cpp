// yfssimd: serves one drive of a drive file as a SCSI logical unit of the Linux kernel, through
// target_core_user, so that the kernel presents it as /dev/srN and every command takes the path a
// real drive's commands take. The simulated drive answers everything, as it does in-process.

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "drive/command_trace.h"
#include "sim/drive_file.h"
#include "sim/sim_drive.h"
#include "sim/sim_protocol.h"
#include "system/clock.h"
#include "tcmu_device.h"

namespace {

// Set by the signal handler and read by the serving loop through a volatile reference, so the loop
// ends on SIGTERM or SIGINT.
volatile bool gStop = false;

void OnStopSignal(int) { gStop = true; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: the wait for the next command ends at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Translates the ring's direction into the SRB direction that the drive and the trace record use;
// any other value means no data.
uint8_t SrbDirection(yfs::simd::EDataDirection d) {
  switch (d) {
    case yfs::simd::EDataDirection::In:
      return yfs::SRB_DIR_IN;
    case yfs::simd::EDataDirection::Out:
      return yfs::SRB_DIR_OUT;
    default:
      return yfs::SRB_DIR_NONE;
  }
}

// Loads one drive of the drive file and its ROM, opens the UIO device, serves commands until
// stopped and then saves the ROM; each failure prints its reason and gives exit code 1.
int Run(int argc, char** argv) {
  CLI::App app{"Serves a simulated drive of a drive file to the Linux kernel through a target_core_user UIO device."};
  std::string driveFile, uio, tracePath;
  unsigned index = 0;
  app.add_option("--drives", driveFile, "the drive file")->required();
  app.add_option("--drive", index, "which drive of the file, from 0")->capture_default_str();
  app.add_option("--uio", uio, "the UIO device of the target_core_user backstore, such as /dev/uio0")->required();
  app.add_option("--trace", tracePath, "write every command the drive receives to this file");
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto drives = yfs::LoadDriveFile(driveFile, error);
  if (!drives) {
    std::cerr << "yfssimd: " << error << "\n";
    return 1;
  }
  // Drives are counted from 0, so a file of two drives accepts --drive 0 and 1 only.
  if (index >= drives->size()) {
    std::cerr << "yfssimd: " << driveFile << " has no drive " << index << "\n";
    return 1;
  }
  yfs::SSimDriveConfig config = (*drives)[index];
  config.cdbTailLost = true;  // the kernel's target passes 10 bytes of the 0x3B, 0x5A and vendor commands
  yfs::TSimDrive drive(config);
  if (!drive.LoadRom(error)) {
    std::cerr << "yfssimd: " << error << "\n";
    return 1;
  }
  // The trace writer gets the raw FILE pointer; it is declared after the file, so it is destroyed
  // first, while the file is still open.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, &std::fclose);
  std::unique_ptr<yfs::TFileTrace> trace;
  if (!tracePath.empty()) {
    traceFile.reset(std::fopen(tracePath.c_str(), "w"));
    if (!traceFile) {
      std::cerr << "yfssimd: " << tracePath << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    trace = std::make_unique<yfs::TFileTrace>(traceFile.get());
  }

  yfs::simd::TTcmuDevice device;
  if (!device.Open(uio, error)) {
    std::cerr << "yfssimd: " << error << "\n";
    return 1;
  }
  CatchStopSignals();
  yfs::TSystemClock clock;
  // Trace times are kept relative to this moment, not to the clock's own origin.
  const uint64_t startMs = clock.NowMs();

  // The ring carries no direction, so it is derived from the CDB and the total transfer length the
  // same way the drive itself derives it.
  const auto directionOf = [](const yfs::simd::STargetCommand& c) {
    const uint8_t d = yfs::DirectionOfCommand(c.cdb, static_cast<uint32_t>(c.transferLength));
    return d == yfs::SRB_DIR_OUT  ? yfs::simd::EDataDirection::Out
           : d == yfs::SRB_DIR_IN ? yfs::simd::EDataDirection::In
                                  : yfs::simd::EDataDirection::None;
  };
  const auto handler = [&](yfs::simd::STargetCommand& c, yfs::simd::EDataDirection direction) {
    yfs::SCommandRecord record;
    record.drive = static_cast<uint8_t>(index);
    record.startMs = clock.NowMs() - startMs;
    std::memcpy(record.cdb.data(), c.cdb, record.cdb.size());
    record.direction = SrbDirection(direction);
    record.length = static_cast<uint32_t>(c.transferLength);
    // Violations already listed are skipped when reporting, so each command prints only the
    // breaches it caused.
    const size_t violations = drive.Violations().size();
    yfs::simd::STargetAnswer answer;
    const yfs::ESimResult result =
        drive.Execute(c.cdb, c.data.empty() ? nullptr : c.data.data(), record.length, record.direction, answer.sense);
    if (result == yfs::ESimResult::Hang) {
      // A ring answers in order: a drive that never answers would stop every later command, so
      // the hang is answered as an aborted command.
      yfs::SetSense(answer.sense, 0x0B, 0x00, 0x00);
    }
    // Any result but Good, the answered hang included, becomes CHECK CONDITION with the sense that
    // the drive or the hang branch filled in.
    answer.status = result == yfs::ESimResult::Good ? 0x00 : 0x02;
    record.status = result == yfs::ESimResult::Good ? yfs::SS_COMP : yfs::SS_ERR;
    std::memcpy(record.sense.data(), answer.sense, record.sense.size());
    // The duration is the time since the command's own start, both values measured from startMs.
    record.durationMs = clock.NowMs() - startMs - record.startMs;
    if (trace) trace->Record(record);
    for (size_t i = violations; i < drive.Violations().size(); ++i) {
      std::cerr << "yfssimd: protocol breach: " << drive.Violations()[i] << "\n";
      // Breaches also go into the trace file, as lines starting with #, between the records.
      if (traceFile) std::fprintf(traceFile.get(), "# protocol breach: %s\n", drive.Violations()[i].c_str());
    }
    // A ROM error is printed after each command for as long as the drive reports one.
    if (!drive.RomError().empty()) std::cerr << "yfssimd: " << drive.RomError() << "\n";
    return answer;
  };

  const bool served = device.Serve(directionOf, handler, gStop, error);
  if (!served) std::cerr << "yfssimd: " << error << "\n";
  // The ROM is saved even when serving failed, so the writes the drive took are kept; a failed
  // save gives exit code 1 whatever Serve returned.
  std::string saveError;
  if (!drive.SaveRom(saveError)) {
    std::cerr << "yfssimd: " << saveError << "\n";
    return 1;
  }
  return served ? 0 : 1;
}

}  // namespace

// Any exception from option handling, loading or serving is printed and ends the program with 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "yfssimd: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "yfssimd: an unknown error\n";
  }
  return 1;
}
