/*
 * Lists the drives the drive session finds, with index, device name, model, version, date code and
 * hardware ID, as a fixed-width table or as a JSON array. The drives subcommand only stores a
 * runner while CLI11 parses; RunDrives opens the session and queries each drive when that runner
 * is called.
 */
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/adapter_binding.h"
#include "commands.h"
#include "drive/winfunc.h"
#include "session.h"

namespace yfs::tool {

namespace {

struct SDriveRow {
  int index;
  std::string device, model, version, dateCode, hardwareId;
};

int RunDrives(bool json) {
  SDriveSession session = OpenDriveSession();
  const auto& runtime = session.runtime;
  TAtapiImp& atapi = *session.atapi;

  std::vector<SDriveRow> rows;
  // Each field is asked of the drive in turn, and the rows keep GetDriveList's order.
  for (EDriveIndex drive : GetDriveList(atapi)) {
    rows.push_back({drive, runtime->DeviceName(atapi.Device(drive)), GetDriveModelName(atapi, drive),
                    GetDriveVersion(atapi, drive), GetDriveDateCode(atapi, drive), GetDriveHardwareID(atapi, drive)});
  }
  if (rows.empty()) {
    // With no drives the exit code is 1; the line is skipped when the session has already reported
    // that none were found.
    if (!runtime->noDriveReported) std::cout << kNoDriveLine << '\n';
    return 1;
  }
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : rows) {
      // The drive strings are Latin-1, and nlohmann's dump throws on strings that are not valid
      // UTF-8, so each one is converted.
      list.push_back({{"index", r.index},
                      {"device", Latin1ToUtf8(r.device)},
                      {"model", Latin1ToUtf8(r.model)},
                      {"version", Latin1ToUtf8(r.version)},
                      {"date_code", Latin1ToUtf8(r.dateCode)},
                      {"hardware_id", Latin1ToUtf8(r.hardwareId)}});
    }
    std::cout << list.dump(2) << '\n';
    return 0;
  }
  // The model keeps its blanks; the quotes show where it ends.
  std::cout << std::left << std::setw(6) << "Index" << std::setw(12) << "Device" << std::setw(28) << "Model"
            << std::setw(9) << "Version" << std::setw(8) << "Date"
            << "HW\n";
  for (const auto& r : rows) {
    // Widths match the header: a 24-byte model plus its two quotes takes 26 of the 28 columns.
    std::cout << std::left << std::setw(6) << r.index << std::setw(12) << r.device << std::setw(28)
              << ("\"" + r.model + "\"") << std::setw(9) << r.version << std::setw(8) << r.dateCode << r.hardwareId
              << '\n';
  }
  return 0;
}

}  // namespace

void AddDrivesCommand(CLI::App& app, TRunner& runner) {
  auto* cmd = app.add_subcommand("drives", "List the optical drives (set YFSFLASH_SIMULATE=<drive file> to simulate)");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print a JSON array");
  cmd->callback([&runner, json] { runner = [json] { return RunDrives(*json); }; });
}

}  // namespace yfs::tool
