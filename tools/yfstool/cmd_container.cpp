/*
 * Registers the info, unpack and pack subcommands of the tool on the CLI11 app. Each subcommand's
 * option values live in shared storage captured by its callback, which runs during parsing and
 * only stores a runner; the runner does the work later and reads the parsed values. info loads a
 * YFS or CVT container, recomputes the image checksum and prints the header fields and the strings
 * found in the image, as JSON or as aligned rows. unpack writes the bare image, and pack checks
 * and converts its options and builds a CVT file or a YFS container from a raw image.
 */
#include <sys/stat.h>

#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands.h"
#include "container_file.h"
#include "firmware/family.h"
#include "firmware/firmware.h"
#include "firmware/yfs_writer.h"
#include "system/files.h"
#include "system/text_numbers.h"

namespace yfs::tool {

namespace {

std::string Hex(uint32_t value, int width) { return "0x" + HexText(value, width); }

int RunInfo(const std::string& path, bool json) {
  SLoadedContainer c;
  std::string error;
  if (!LoadContainerFile(path, c, error)) return Fail(error);
  const auto& p = c.param;
  const uint8_t* image = c.image.data();
  const size_t length = c.image.size();
  // The checksum is recomputed over the image so that it can be compared with the one stored in
  // the header.
  const uint16_t sum = GetCheckSum(image, length);

  // ordered_json keeps the keys in the order they are set here instead of sorting them.
  nlohmann::ordered_json j;
  j["kind"] = c.cvt ? "cvt" : "yfs";
  if (!c.cvt) {
    // Container bytes 24 and 25 hold the header version character and the scramble value of a YFS
    // header.
    j["header_version"] = std::string(1, static_cast<char>(c.container[24]));
    j["scramble"] = c.container[25];
    j["ide_flash_type"] = p.IdeFlashType;
    j["atapi_flash_type"] = p.AtapiFlashType;
    j["kernel_type"] = p.AtapiFlashKernelType;
    j["kernel_block_address"] = p.KernelBlockAddress;
    j["kernel_block_length"] = p.KernelBlockLength;
    j["max_bank_size"] = p.MaxBankSize;
    j["bank_sizes"] = p.BankSizes;
    j["reserved_blocks"] = nlohmann::json::array();
    for (const auto& r : p.ReservedBlocks)
      j["reserved_blocks"].push_back({{"address", r.Address}, {"length", r.Length}});
  }
  j["header_checksum"] = p.HeaderCheckSum;
  if (c.cvt) {
    j["trailer_word"] = p.CvtTrailerWord;
    j["cvt_name"] = Latin1ToUtf8(p.CvtName);
  }
  j["image_length"] = length;
  j["image_checksum"] = sum;
  j["checksum_ok"] = sum == p.HeaderCheckSum;
  // JSON strings must be UTF-8, so Latin-1 text from the image is converted; the text rows below
  // print it as read.
  j["model"] = Latin1ToUtf8(GetModelName(image, length));
  j["version"] = Latin1ToUtf8(GetVersion(image, length));
  j["date_code"] = Latin1ToUtf8(GetDateCode(image, length));
  j["hardware_id"] = Latin1ToUtf8(GetHardwareID(image, length));
  if (json) {
    std::cout << j.dump(2) << '\n';
    return 0;
  }

  auto row = [](const char* name, const std::string& value) {
    // std::left stays set on cout, while setw pads only the next item, the name, to 22 columns.
    std::cout << std::left << std::setw(22) << name << value << '\n';
  };
  row("Kind", c.cvt ? "CVT" : "YFS");
  if (!c.cvt) {
    row("Header version", "'" + std::string(1, static_cast<char>(c.container[24])) + "'");
    row("Scramble", std::to_string(c.container[25]));
    row("IDE flash type", std::to_string(p.IdeFlashType));
    row("ATAPI flash type", std::to_string(p.AtapiFlashType));
    row("Kernel type", std::to_string(p.AtapiFlashKernelType));
    row("Kernel block", Hex(p.KernelBlockAddress, 8) + " length " + Hex(p.KernelBlockLength, 8));
    row("Bank stride", Hex(p.MaxBankSize, 8));
    std::string sizes;
    // Sizes are joined by single spaces, and the reserved blocks below become ADDRESS+LENGTH pairs
    // joined by commas.
    for (auto s : p.BankSizes) sizes += (sizes.empty() ? "" : " ") + Hex(s, 4);
    row("Bank sizes", std::to_string(p.BankSizes.size()) + " banks: " + sizes);
    std::string reserved;
    for (const auto& r : p.ReservedBlocks)
      reserved += (reserved.empty() ? "" : ", ") + Hex(r.Address, 8) + "+" + Hex(r.Length, 4);
    row("Reserved blocks", reserved.empty() ? "none" : reserved);
  } else {
    row("CVT name", "\"" + p.CvtName + "\"");
    row("Trailer word", Hex(p.CvtTrailerWord, 4));
  }
  row("Header checksum", Hex(p.HeaderCheckSum, 4));
  row("Image length", std::to_string(length));
  row("Image checksum", Hex(sum, 4) + (sum == p.HeaderCheckSum ? " (matches)" : " (DIFFERS)"));
  row("Model", "\"" + GetModelName(image, length) + "\"");
  row("Version", "\"" + GetVersion(image, length) + "\"");
  row("Date code", "\"" + GetDateCode(image, length) + "\"");
  row("Hardware ID", "\"" + GetHardwareID(image, length) + "\"");
  return 0;
}

int RunUnpack(const std::string& path, const std::string& out) {
  SLoadedContainer c;
  std::string error;
  if (!LoadContainerFile(path, c, error)) return Fail(error);
  // The image is written with mode 0644 through WriteFileAtomic.
  if (!WriteFileAtomic(out, c.image.data(), c.image.size(), 0644, error)) return Fail(error);
  return 0;
}

// Raw option values of pack; numbers that need their own parsing or range check are kept as text.
// An empty checkSum means the image's own sum, and the header version defaults to 3.
struct SPackArgs {
  std::string image, out, version = "3", key, kernelBlock, cvtName;
  bool scramble = false;
  unsigned ide = 1, atapi = 1, kernel = 0;
  uint32_t stride = 65536;
  std::vector<std::string> reserved;
  std::string checkSum;
  std::string trailer = "0";
};

int RunPack(const SPackArgs& a) {
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadWholeFile(a.image, kMaxImageLength, image, error)) return Fail(error);
  std::optional<uint16_t> checkSum;
  if (!a.checkSum.empty()) {
    // The checksum accepts anything ParseNumber reads up to 0xFFFF; a larger value fails.
    const auto v = ParseNumber(a.checkSum, 0xFFFF);
    if (!v) return Fail("--checksum: not a 16-bit number: " + a.checkSum);
    checkSum = static_cast<uint16_t>(*v);
  }
  std::vector<uint8_t> out;
  // A CVT name selects the CVT format, and then every YFS-only option is ignored.
  if (!a.cvtName.empty()) {
    const auto trailer = ParseNumber(a.trailer, 0xFFFF);
    if (!trailer) return Fail("--trailer-word: not a 16-bit number: " + a.trailer);
    if (!PackCvtFile(image.data(), image.size(), a.cvtName, checkSum, static_cast<uint16_t>(*trailer), out, error)) {
      return Fail(error);
    }
  } else {
    SPackOptions o;
    // The header version is a single character: 1, 2 or 3, or a blank given as a space or the word
    // blank.
    if (a.version == "3" || a.version == "1" || a.version == "2")
      o.version = a.version[0];
    else if (a.version == " " || a.version == "blank")
      o.version = ' ';
    else
      return Fail("--header-version must be blank, 1, 2 or 3");
    o.scramble = a.scramble;
    if (!a.key.empty()) {
      // The key must be exactly 8 digits, read as hexadecimal; any other length fails before
      // parsing.
      const auto key = a.key.size() == 8 ? ParseNumber("0x" + a.key, UINT32_MAX) : std::nullopt;
      if (!key) return Fail("--key takes the four header bytes as 8 hexadecimal digits, byte 28 first");
      // The digits go most significant first into key[0]: 11223344 gives the bytes 0x11, 0x22,
      // 0x33 and 0x44.
      for (int i = 0; i < 4; ++i) o.key[i] = static_cast<uint8_t>(*key >> (24 - 8 * i));
    }
    // The options are unsigned, so only the upper bound needs checking before narrowing to a byte.
    if (a.ide > 255 || a.atapi > 255 || a.kernel > 255) return Fail("flash and kernel types are single bytes");
    o.ideFlashType = static_cast<uint8_t>(a.ide);
    o.atapiFlashType = static_cast<uint8_t>(a.atapi);
    o.kernelType = static_cast<uint8_t>(a.kernel);
    o.stride = a.stride;
    if (!a.kernelBlock.empty()) {
      const auto block = ParseAddressLength(a.kernelBlock);
      if (!block) return Fail("--kernel-block takes ADDRESS:LENGTH");
      o.kernelBlockAddress = block->address;
      o.kernelBlockLength = block->length;
    }
    for (const auto& r : a.reserved) {
      const auto block = ParseAddressLength(r);
      if (!block) return Fail("--reserved takes ADDRESS:LENGTH: " + r);
      o.reserved.push_back({block->address, block->length});
    }
    // Any value other than its default counts as a version 3 field, so --header-version 2 with
    // --stride 32768 is refused.
    const bool v3Only = o.stride != 65536 || !o.reserved.empty() || o.kernelBlockAddress || o.kernelBlockLength ||
                        o.kernelType || o.ideFlashType != 1 || o.atapiFlashType != 1;
    if (o.version != '3' && v3Only) {
      return Fail("an old header carries no flash types, kernel block, stride or reserved blocks");
    }
    o.checkSum = checkSum;
    if (!PackYFS(image.data(), image.size(), o, out, error)) return Fail(error);
  }
  if (!WriteFileAtomic(a.out, out.data(), out.size(), 0644, error)) return Fail(error);
  return 0;
}

}  // namespace

void AddContainerCommands(CLI::App& app, TRunner& runner) {
  {
    auto* cmd = app.add_subcommand("info", "Show every fact of a YFS or CVT container");
    // The storage is shared so that it outlives this function: CLI11 writes parsed values into it,
    // and the runner reads them after parsing.
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *path, "Container file")->required();
    cmd->add_flag("--json", *json, "Print JSON");
    // The callback runs when the subcommand is parsed and only stores the work in runner, which is
    // captured by reference and so must outlive parsing.
    cmd->callback([&runner, path, json] { runner = [path, json] { return RunInfo(*path, *json); }; });
  }
  {
    auto* cmd = app.add_subcommand("unpack", "Write the firmware image of a container");
    auto path = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("FILE", *path, "Container file")->required();
    cmd->add_option("-o,--output", *out, "Image file to write")->required();
    cmd->callback([&runner, path, out] { runner = [path, out] { return RunUnpack(*path, *out); }; });
  }
  {
    auto* cmd = app.add_subcommand("pack", "Build a YFS container (or a CVT file) from a raw image");
    auto a = std::make_shared<SPackArgs>();
    cmd->add_option("IMAGE", a->image, "Raw image file")->required();
    cmd->add_option("-o,--output", a->out, "Container file to write")->required();
    cmd->add_option("--header-version", a->version, "3 (default), 2, 1 or blank");
    cmd->add_flag("--scramble", a->scramble, "Scramble the banks (method 2 for version 3, method 1 for older)");
    cmd->add_option("--key", a->key,
                    "Header bytes 28-31 as 8 hex digits (the key of method 2; byte 28 seeds method 1)");
    cmd->add_option("--ide-flash-type", a->ide, "IDE flash type (version 3)");
    cmd->add_option("--atapi-flash-type", a->atapi, "ATAPI flash type: " + FlashTypeList());
    cmd->add_option("--kernel-type", a->kernel, "ATAPI flash kernel type (version 3)");
    cmd->add_option("--kernel-block", a->kernelBlock, "Kernel block ADDRESS:LENGTH (version 3)");
    cmd->add_option("--stride", a->stride, "Bank stride (version 3)");
    cmd->add_option("--reserved", a->reserved, "Reserved block ADDRESS:LENGTH (version 3, repeatable)");
    cmd->add_option("--checksum", a->checkSum, "Header checksum (default: the image's sum)");
    cmd->add_option("--cvt", a->cvtName, "Build a CVT file with this name (begins with \"Philips\")");
    cmd->add_option("--trailer-word", a->trailer, "Second trailer word of a CVT file");
    cmd->callback([&runner, a] { runner = [a] { return RunPack(*a); }; });
  }
}

}  // namespace yfs::tool
