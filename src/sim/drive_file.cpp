#include "sim/drive_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "parameters/paramtext.h"
#include "system/files.h"
#include "system/text_numbers.h"

namespace yfs {

namespace {

constexpr const char* kKeys[] = {
    "Vendor",      "Product",       "Revision",    "DateCode",  "HardwareID", "DeviceType",    "Maker",
    "Family",      "RomSize",       "RomFile",     "Preserve",  "Disc",       "TrayOpen",      "TakeDiscAfterEjects",
    "ReadyPolls",  "BusyPolls",     "FailCommand", "FailSense", "FailOpcode", "CorruptOffset", "NeverReady",
    "HangCommand", "FailLastBlock", "ImageSum",
};
constexpr size_t kMaxDrivesInFile = 64;
constexpr uint32_t kMaxRomSize = 64u << 20;
constexpr size_t kMaxDriveFile = 1u << 20;

std::optional<SSimSense> ParseSense(const std::string& text) {
  const size_t a = text.find('/');
  const size_t b = a == std::string::npos ? std::string::npos : text.find('/', a + 1);
  if (b == std::string::npos) return std::nullopt;
  const auto key = ParseHexByte(text.substr(0, a));
  const auto asc = ParseHexByte(text.substr(a + 1, b - a - 1));
  const auto ascq = ParseHexByte(text.substr(b + 1));
  if (!key || !asc || !ascq || *key > 0x0F) return std::nullopt;
  return SSimSense{static_cast<uint8_t>(*key), static_cast<uint8_t>(*asc), static_cast<uint8_t>(*ascq)};
}

std::optional<std::vector<SSimRange>> ParseRanges(const std::string& text) {
  std::vector<SSimRange> ranges;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const auto range = ParseAddressLength(std::string_view(text).substr(start, comma - start));
    if (!range) return std::nullopt;
    ranges.push_back({range->address, range->length});
    start = comma + 1;
  }
  return ranges;
}

// The lines of each [Drive N] section on their own, since a lookup runs on past the next header.
bool SplitSections(const TLineList& lines, std::map<uint32_t, TLineList>& sections, std::string& error) {
  for (const auto& line : lines) {
    if (line.empty() || line[0] != '[') continue;
    const size_t close = line.find(']');
    const std::string name = close == std::string::npos ? "" : line.substr(1, close - 1);
    const auto number = name.rfind("Drive ", 0) == 0 ? ParseSimNumber(name.substr(6)) : std::nullopt;
    if (!number) {
      error = "unknown section '" + line + "' (expected [Drive N])";
      return false;
    }
    if (sections.count(*number)) {
      error = "section [" + name + "] appears twice";
      return false;
    }
    TLineList section{"[" + name + "]"};
    for (auto& l : GetSectionLines(lines, name)) section.push_back(l);
    sections[*number] = std::move(section);
    if (sections.size() > kMaxDrivesInFile) {
      error = "more than " + std::to_string(kMaxDrivesInFile) + " drives";
      return false;
    }
  }
  return true;
}

class TSectionReader {
 public:
  TSectionReader(const TLineList& lines, std::string name) : lines_(lines), name_(std::move(name)) {}

  bool Validate(std::string& error) const {
    for (size_t i = 1; i < lines_.size(); ++i) {
      const std::string& line = lines_[i];
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      const size_t eq = line.find('=');
      const std::string key = line.substr(0, eq);
      if (eq == std::string::npos || std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
        error = "[" + name_ + "]: unknown line '" + line + "'";
        return false;
      }
    }
    return true;
  }

  bool Has(const std::string& key) const { return Present(key); }
  std::string Text(const std::string& key, const std::string& fallback) const {
    return Present(key) ? Raw(key) : fallback;
  }
  bool Number(const std::string& key, uint32_t& value, std::string& error) const {
    if (!Present(key)) return true;
    const auto parsed = ParseSimNumber(Raw(key));
    if (!parsed) {
      error = "[" + name_ + "] " + key + ": not a number: '" + Raw(key) + "'";
      return false;
    }
    value = *parsed;
    return true;
  }
  bool Flag(const std::string& key, bool& value, std::string& error) const {
    uint32_t n = value ? 1 : 0;
    if (!Number(key, n, error)) return false;
    value = n != 0;
    return true;
  }
  std::string Fail(const std::string& key, const std::string& why) const {
    return "[" + name_ + "] " + key + ": " + why + ": '" + Raw(key) + "'";
  }

 private:
  // Validate has made sure that every line is a whole known key and "=", and no known key
  // begins another, so the reader's prefix lookups find exactly the key asked for.
  bool Present(const std::string& key) const { return GetStringValue(lines_, name_, key, kAbsent) != kAbsent; }
  std::string Raw(const std::string& key) const { return GetStringValue(lines_, name_, key, ""); }
  static constexpr const char* kAbsent =
      "\x01"
      "absent";

  const TLineList& lines_;
  std::string name_;
};

}  // namespace

std::optional<uint32_t> ParseSimNumber(const std::string& text) {
  const auto value = ParseNumber(text, UINT32_MAX);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<std::vector<SSimDriveConfig>> ParseDriveText(const std::string& text, const std::string& baseDir,
                                                           std::string& error) {
  // Drive files are usually written with LF line ends; the reader splits at CR LF.
  const std::string normalised = WithCrLf(text);
  TLineList lines;
  SplitLines(normalised.data(), normalised.size(), lines);

  std::map<uint32_t, TLineList> sections;
  if (!SplitSections(lines, sections, error)) return std::nullopt;

  std::vector<SSimDriveConfig> drives;
  uint32_t expected = 0;
  for (const auto& [number, sectionLines] : sections) {
    if (number != expected++) {
      error = "drive sections must be numbered 0, 1, 2, ... without gaps; [Drive " + std::to_string(number) +
              "] is out of order";
      return std::nullopt;
    }
    const std::string name = "Drive " + std::to_string(number);
    TSectionReader r(sectionLines, name);
    if (!r.Validate(error)) return std::nullopt;
    SSimDriveConfig c;
    c.vendor = r.Text("Vendor", c.vendor);
    c.product = r.Text("Product", c.product);
    c.revision = r.Text("Revision", c.revision);
    c.dateCode = r.Text("DateCode", c.dateCode);
    c.hardwareId = r.Text("HardwareID", c.hardwareId);
    if (c.vendor.size() > 8 || c.product.size() > 16 || c.revision.size() > 4 || c.dateCode.size() > 6 ||
        c.hardwareId.size() > 2) {
      error = "[" + name +
              "]: an identity text is longer than its field (Vendor 8, Product 16, Revision 4, "
              "DateCode 6, HardwareID 2)";
      return std::nullopt;
    }
    uint32_t deviceType = c.deviceType;
    uint32_t failOpcode = 0;
    uint32_t corrupt = 0;
    uint32_t imageSum = 0;
    if (!r.Number("ImageSum", imageSum, error)) return std::nullopt;
    if (r.Has("ImageSum")) {
      if (imageSum > 0xFFFF) {
        error = r.Fail("ImageSum", "must be 16 bits");
        return std::nullopt;
      }
      c.imageSum = static_cast<uint16_t>(imageSum);
    }
    if (!r.Number("DeviceType", deviceType, error) || !r.Flag("Maker", c.maker, error) ||
        !r.Number("RomSize", c.romSize, error) || !r.Flag("Disc", c.disc, error) ||
        !r.Flag("TrayOpen", c.trayOpen, error) || !r.Number("TakeDiscAfterEjects", c.takeDiscAfterEjects, error) ||
        !r.Number("ReadyPolls", c.readyPolls, error) || !r.Number("BusyPolls", c.busyPolls, error) ||
        !r.Number("FailCommand", c.failCommand, error) || !r.Flag("NeverReady", c.neverReady, error) ||
        !r.Number("HangCommand", c.hangCommand, error) || !r.Number("FailOpcode", failOpcode, error) ||
        !r.Number("CorruptOffset", corrupt, error) || !r.Flag("FailLastBlock", c.failLastBlock, error)) {
      return std::nullopt;
    }
    if (deviceType > 0x1F) {
      error = r.Fail("DeviceType", "must be 0 to 31");
      return std::nullopt;
    }
    c.deviceType = static_cast<uint8_t>(deviceType);
    if (c.romSize == 0 || c.romSize > kMaxRomSize) {
      error = r.Fail("RomSize", "must be 1 to 67108864");
      return std::nullopt;
    }
    if (r.Has("FailOpcode")) {
      if (failOpcode > 0xFF) {
        error = r.Fail("FailOpcode", "must be one byte");
        return std::nullopt;
      }
      c.failOpcode = static_cast<uint8_t>(failOpcode);
    }
    if (r.Has("CorruptOffset")) c.corruptOffset = corrupt;
    if (r.Has("Family")) {
      const auto family = FamilyFromName(r.Text("Family", ""));
      if (!family) {
        error = r.Fail("Family", "must be " + FamilyNameList());
        return std::nullopt;
      }
      c.family = *family;
    }
    if (r.Has("FailSense")) {
      const auto sense = ParseSense(r.Text("FailSense", ""));
      if (!sense) {
        error = r.Fail("FailSense", "expected KEY/ASC/ASCQ in hexadecimal");
        return std::nullopt;
      }
      c.failSense = *sense;
    }
    if (r.Has("Preserve")) {
      const auto ranges = ParseRanges(r.Text("Preserve", ""));
      if (!ranges) {
        error = r.Fail("Preserve", "expected ADDRESS:LENGTH[,ADDRESS:LENGTH...]");
        return std::nullopt;
      }
      c.preserve = *ranges;
    }
    if (r.Has("RomFile")) {
      const std::filesystem::path file = r.Text("RomFile", "");
      c.romFile = (file.is_absolute() ? file : std::filesystem::path(baseDir) / file).string();
    }
    drives.push_back(std::move(c));
  }
  return drives;
}

std::optional<std::vector<SSimDriveConfig>> LoadDriveFile(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, kMaxDriveFile, bytes, why)) {
    std::error_code ec;
    const bool tooLarge = std::filesystem::file_size(path, ec) > kMaxDriveFile && !ec;
    error = path + (tooLarge ? ": a drive file larger than 1 MiB is not read" : ": cannot be read");
    return std::nullopt;
  }
  const std::string text(bytes.begin(), bytes.end());
  const std::string baseDir = std::filesystem::path(path).parent_path().string();
  auto drives = ParseDriveText(text, baseDir.empty() ? "." : baseDir, error);
  if (!drives) error = path + ": " + error;
  return drives;
}

}  // namespace yfs
