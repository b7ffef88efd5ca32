/*
 * package copies an executable, overwrites each of its marked data areas with up to three YFS
 * containers, a CVT file and a parameter text, and writes the result with the original permission
 * bits. embedded reads those areas back, loads them as start-up does, and reports the firmware in
 * each, the parameter text and any failure start-up would show, as text or JSON. Both find the
 * areas through FindBufferData and the kBuffers table, and both stop before writing or printing
 * when an area is missing.
 */
#include <sys/stat.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/texts.h"
#include "commands.h"
#include "container_file.h"
#include "firmware/buffer.h"
#include "firmware/cvtbuf.h"
#include "firmware/firmware.h"
#include "parameters/parameters.h"
#include "system/files.h"

namespace yfs::tool {

namespace {

// Largest executable read: 512 MiB (536870912 bytes).
constexpr size_t kMaxExecutable = 512u << 20;

struct SPackageArgs {
  std::string executable, out, cvt, params;
  std::vector<std::string> yfs;
};

int RunPackage(const SPackageArgs& a) {
  // Checked before anything is read; --yfs may be given up to three times.
  if (a.yfs.size() > 3) return Fail("at most three YFS files fit an executable");
  std::vector<uint8_t> exe;
  std::string error;
  if (!ReadWholeFile(a.executable, kMaxExecutable, exe, error)) return Fail(error);
  // stat supplies the mode bits that the output copies.
  struct stat st {};
  if (::stat(a.executable.c_str(), &st) != 0) return Fail(a.executable + ": cannot be read");

  // What goes into each data area; every area not given is zeroed, so that nothing from an
  // earlier packaging stays behind.
  std::vector<uint8_t> content[5];
  // The i-th --yfs file goes to the i-th YFS buffer; content is indexed by EBuffer value.
  const EBuffer yfsBuffers[3] = {EBuffer::Yfs1, EBuffer::Yfs2, EBuffer::Yfs3};
  for (size_t i = 0; i < a.yfs.size(); ++i) {
    SLoadedContainer c;
    if (!LoadContainerFile(a.yfs[i], c, error)) return Fail(error);
    // The updater reads a YFS buffer only as a YFS container.
    if (c.cvt) return Fail(a.yfs[i] + ": a CVT file or container goes with --cvt");
    // Checked here because the copy below writes the whole container into an area of fixed
    // capacity.
    if (c.container.size() > kYfsBufferCapacity) {
      return Fail(a.yfs[i] + ": " + std::to_string(c.container.size()) + " bytes do not fit a YFS buffer of " +
                  std::to_string(kYfsBufferCapacity));
    }
    content[static_cast<int>(yfsBuffers[std::min<size_t>(i, 2)])] = std::move(c.container);
  }
  if (!a.cvt.empty()) {
    SLoadedContainer c;
    if (!LoadContainerFile(a.cvt, c, error)) return Fail(error);
    if (!c.cvt) return Fail(a.cvt + ": not a CVT file (it does not begin with \"Philips\")");
    if (c.container.size() > kCvtBufferCapacity) {
      return Fail(a.cvt + ": a CVT file of " + std::to_string(c.container.size() - 4) +
                  " bytes does not fit the CVT buffer (1114108 at most)");
    }
    content[static_cast<int>(EBuffer::Cvt)] = std::move(c.container);
  }
  if (!a.params.empty()) {
    std::vector<uint8_t> text;
    if (!ReadParameterTextFile(a.params, text, error)) return Fail(error);
    text.pop_back();  // the area's zero fill closes it
    content[static_cast<int>(EBuffer::Parameter)] = std::move(text);
  }

  // Every area in kBuffers is cleared over its whole capacity and then given its content, if any.
  // The edits happen in memory, so a missing area stops the run with nothing written.
  for (const auto& info : kBuffers) {
    const auto offset = FindBufferData(exe, info.buffer, error);
    if (!offset) return Fail(a.executable + ": " + error);
    uint8_t* area = exe.data() + *offset;
    std::memset(area, 0, info.capacity);
    const auto& bytes = content[static_cast<int>(info.buffer)];
    if (!bytes.empty()) std::memcpy(area, bytes.data(), bytes.size());
  }
  // st_mode & 07777 keeps the permission, setuid, setgid and sticky bits, so the packaged copy
  // stays executable.
  if (!WriteFileAtomic(a.out, exe.data(), exe.size(), st.st_mode & 07777, error)) return Fail(error);
  return 0;
}

// exe lives for the whole function because every span in data points into it.
int RunEmbedded(const std::string& executable, bool json) {
  std::vector<uint8_t> exe;
  std::string error;
  if (!ReadWholeFile(executable, kMaxExecutable, exe, error)) return Fail(error);
  SEmbeddedData data;
  for (const auto& info : kBuffers) {
    const auto offset = FindBufferData(exe, info.buffer, error);
    if (!offset) return Fail(executable + ": " + std::move(error));
    // Each span covers the area's full capacity, its zero fill included.
    std::span<const uint8_t> area(exe.data() + *offset, info.capacity);
    switch (info.buffer) {
      case EBuffer::Cvt:
        data.cvt = area;
        break;
      case EBuffer::Yfs1:
        data.yfs[0] = area;
        break;
      case EBuffer::Yfs2:
        data.yfs[1] = area;
        break;
      case EBuffer::Yfs3:
        data.yfs[2] = area;
        break;
      case EBuffer::Parameter:
        data.parameter = area;
        break;
    }
  }
  // Read as start-up reads it.
  TFirmwareState state;
  // The load result becomes the failure text start-up would report, and is empty when loading
  // succeeded.
  const TFailure failure = EmbeddedLoadText(LoadEmbeddedFirmware(state, data));
  const std::string text = ParameterBufferText(data.parameter);
  SParameter param;
  // The parameters are read from the raw area, so updater mode is read as start-up reads it.
  ReadParameters(param, data.parameter);

  nlohmann::ordered_json j;
  auto describe = [](const FirmwareImage& image, const SYFSParameter& p) {
    return nlohmann::ordered_json{{"image_length", image.size()},
                                  {"header_checksum", p.HeaderCheckSum},
                                  {"image_checksum", GetCheckSum(image.data(), image.size())},
                                  {"model", Latin1ToUtf8(GetModelName(image.data(), image.size()))},
                                  {"version", Latin1ToUtf8(GetVersion(image.data(), image.size()))}};
  };
  j["cvt"] = nullptr;
  // A loaded CVT takes precedence: every YFS slot is then reported as null.
  if (state.CvtLoaded && state.CurrentFirmware.image) {
    j["cvt"] = describe(*state.CurrentFirmware.image, state.CurrentFirmware.param);
    j["cvt"]["cvt_name"] = Latin1ToUtf8(state.CurrentFirmware.param.CvtName);
  }
  j["yfs"] = nlohmann::json::array();
  for (int k = 0; k < 3; ++k) {
    const auto& slot = state.EmbeddedSlot[k];
    if (state.CvtLoaded || !slot.present) {
      j["yfs"].push_back(nullptr);
    } else if (slot.image) {
      j["yfs"].push_back(describe(*slot.image, slot.param));
    } else {  // the one slot read was moved into the current firmware
      j["yfs"].push_back(describe(*state.CurrentFirmware.image, state.CurrentFirmware.param));
    }
  }
  j["parameter_text_length"] = text.size();
  j["updater"] = param.Main.Updater;
  // failure is null in the JSON when start-up would report nothing.
  j["failure"] = failure ? nlohmann::json(*failure) : nlohmann::json(nullptr);
  if (json) {
    std::cout << j.dump(2) << '\n';
    return 0;
  }
  auto line = [](const std::string& name, const nlohmann::ordered_json& f) {
    std::cout << std::left << std::setw(8) << name;
    // A null entry prints as empty.
    if (f.is_null()) {
      std::cout << "empty\n";
      return;
    }
    std::cout << f["image_length"] << " bytes, model \"" << f["model"].get<std::string>() << "\", version \""
              << f["version"].get<std::string>() << "\"\n";
  };
  line("CVT", j["cvt"]);
  for (int k = 0; k < 3; ++k) line("YFS " + std::to_string(k + 1), j["yfs"][k]);
  std::cout << "Params  "
            << (text.empty() ? std::string("built-in default lines") : std::to_string(text.size()) + " bytes")
            << (param.Main.Updater ? " (updater mode)" : " (tool mode)") << '\n';
  if (failure) std::cout << "Start-up would report: " << *failure << '\n';
  return 0;
}

}  // namespace

// Registers package and embedded; their options sit in shared objects that the stored runner keeps
// alive until it runs.
void AddPackageCommands(CLI::App& app, TRunner& runner) {
  {
    auto* cmd = app.add_subcommand("package", "Write containers and a parameter text into an executable's buffers");
    auto a = std::make_shared<SPackageArgs>();
    cmd->add_option("EXECUTABLE", a->executable, "Executable with the marked buffers")->required();
    cmd->add_option("-o,--output", a->out, "Packaged executable to write")->required();
    cmd->add_option("--yfs", a->yfs, "YFS container (up to three)");
    cmd->add_option("--cvt", a->cvt, "CVT file");
    cmd->add_option("--params", a->params, "Parameter text file");
    cmd->callback([&runner, a] { runner = [a] { return RunPackage(*a); }; });
  }
  {
    auto* cmd = app.add_subcommand("embedded", "List what a packaged executable carries");
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("EXECUTABLE", *path, "Executable")->required();
    cmd->add_flag("--json", *json, "Print JSON");
    cmd->callback([&runner, path, json] { runner = [path, json] { return RunEmbedded(*path, *json); }; });
  }
}

}  // namespace yfs::tool
