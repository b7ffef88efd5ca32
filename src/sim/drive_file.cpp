/*
 * Reads a simulated-drive description, a text of [Drive N] sections of key=value lines, into one
 * SSimDriveConfig per drive. The text is normalised to CR LF, split into lines, and cut into one
 * line list per section, held in a map ordered by drive number; the numbers must run 0, 1, 2
 * without gaps. Each section is first validated so that every line other than a comment names a
 * known key. Then each key present is handed to its reader from the key table, which parses and
 * range-checks the value into the config. The first failure ends the whole parse, with a message
 * naming the section and key.
 */
#include "sim/drive_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "firmware/inquiry_layout.h"
#include "parameters/paramtext.h"
#include "system/files.h"
#include "system/text_numbers.h"

namespace yfs {

namespace {

// These limits allow at most 64 drive sections, a ROM size up to 67108864 bytes and a drive file
// up to 1048576 bytes.
constexpr size_t kMaxDrivesInFile = 64;
constexpr uint32_t kMaxRomSize = 64u << 20;
constexpr size_t kMaxDriveFile = 1u << 20;

// Needs at least two slashes; everything after the second slash, further slashes included, is
// parsed as the qualifier. "3/11/00" splits into "3", "11" and "00", and the sense key must be
// 0x0F or less.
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
  // The loop runs once more after the last comma, so an empty text or a trailing comma hands an
  // empty piece to ParseAddressLength. One refused piece refuses the whole list.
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
    // Only header lines are looked at here. Key lines are taken per section by GetSectionLines,
    // and lines above the first header belong to no section and are skipped.
    if (line.empty() || line[0] != '[') continue;
    const size_t close = line.find(']');
    const std::string name = close == std::string::npos ? "" : line.substr(1, close - 1);
    // rfind at position 0 is a prefix test. A header without ']' gives an empty name, which is
    // refused.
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
    // Checked after inserting, so the 65th section is the one refused.
    if (sections.size() > kMaxDrivesInFile) {
      error = "more than " + std::to_string(kMaxDrivesInFile) + " drives";
      return false;
    }
  }
  return true;
}

// Declared ahead because Validate needs it, and the key table it searches is defined after the
// readers.
bool IsDriveFileKey(const std::string& key);

class TSectionReader {
 public:
  TSectionReader(const TLineList& lines, std::string name) : lines_(lines), name_(std::move(name)) {}

  // Starts at 1 to skip the header. Blank lines and lines starting with ';' or '#' are skipped.
  // Any other line needs an '=' with a whole known key before it, so "Vendor =x", "vendor=x" and a
  // line without '=' are all refused.
  bool Validate(std::string& error) const {
    for (size_t i = 1; i < lines_.size(); ++i) {
      const std::string& line = lines_[i];
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      const size_t eq = line.find('=');
      const std::string key = line.substr(0, eq);
      if (eq == std::string::npos || !IsDriveFileKey(key)) {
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
  // An absent key leaves value untouched and succeeds, so the value already in place acts as the
  // default.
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
  // The current value is the fallback; any nonzero number gives true, so "TrayOpen=2" gives true.
  bool Flag(const std::string& key, bool& value, std::string& error) const {
    uint32_t n = value ? 1 : 0;
    if (!Number(key, n, error)) return false;
    value = n != 0;
    return true;
  }
  const std::string& Name() const { return name_; }
  std::string Fail(const std::string& key, const std::string& why) const {
    return "[" + name_ + "] " + key + ": " + why + ": '" + Raw(key) + "'";
  }

 private:
  // Validate has made sure that every line is a whole known key and "=", and no known key
  // begins another, so the reader's prefix lookups find exactly the key asked for.
  bool Present(const std::string& key) const { return GetStringValue(lines_, name_, key, kAbsent) != kAbsent; }
  // Also gives an empty string for an absent key, so Present must be checked first.
  std::string Raw(const std::string& key) const { return GetStringValue(lines_, name_, key, ""); }
  // Present compares the lookup with this fallback, so a key with an empty value still counts as
  // present.
  static constexpr const char* kAbsent =
      "\x01"
      "absent";

  const TLineList& lines_;
  std::string name_;
};

// Handed by value to each reader: the config being filled and the folder against which relative
// file paths are joined.
struct SDriveFileContext {
  SSimDriveConfig& c;
  const std::string& baseDir;
};

// One entry per key: its name and how its value goes into the drive. A reader is called only
// for a key the section has, and says what is wrong with its value.
struct SDriveFileKey {
  const char* name;
  bool (*read)(const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error);
};

// An identity text no longer than its INQUIRY field.
template <std::string SSimDriveConfig::*Field, size_t Width>
bool ReadIdentity(const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
  // Width is the INQUIRY field length from the layout. A text of exactly that length is accepted
  // and one character more is refused; shorter texts are stored as they are.
  const std::string text = r.Text(key, "");
  if (text.size() > Width) {
    error = "[" + r.Name() +
            "]: an identity text is longer than its field (Vendor 8, Product 16, Revision 4, "
            "DateCode 6, HardwareID 2)";
    return false;
  }
  x.c.*Field = text;
  return true;
}

template <uint32_t SSimDriveConfig::*Field>
bool ReadNumber(const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
  // Any value ParseSimNumber accepts is stored with no further range check.
  return r.Number(key, x.c.*Field, error);
}

template <bool SSimDriveConfig::*Field>
bool ReadFlag(const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
  return r.Flag(key, x.c.*Field, error);
}

// A number no larger than max, handed over as the field's type (or as the value of an optional
// field).
template <typename T>
bool ReadBounded(const TSectionReader& r, const char* key, uint32_t max, const char* why, T& out, std::string& error) {
  uint32_t value = 0;
  if (!r.Number(key, value, error)) return false;
  if (value > max) {
    error = r.Fail(key, why);
    return false;
  }
  // A field with emplace, such as an optional, gets the value placed inside it; any other field is
  // assigned through a cast to its type.
  if constexpr (requires { out.emplace(); }) {
    out.emplace(static_cast<typename T::value_type>(value));
  } else {
    out = static_cast<T>(value);
  }
  return true;
}

// A text value that a parser turns into the field, or refuses with what was expected.
template <typename T, typename Parse>
bool ReadParsed(const TSectionReader& r, const char* key, Parse parse, const std::string& expected, T& out,
                std::string& error) {
  // The parser gets the raw text, which is empty for "Key=". When the parser gives nothing, the
  // error names the expected form.
  const auto parsed = parse(r.Text(key, ""));
  if (!parsed) {
    error = r.Fail(key, expected);
    return false;
  }
  out = *parsed;
  return true;
}

// Each entry pairs a key with its reader. The table order is the order in which ParseDriveText
// applies the keys present and the order DriveFileKeys returns.
constexpr SDriveFileKey kDriveFileKeys[] = {
    {"Vendor", ReadIdentity<&SSimDriveConfig::vendor, inquiry_layout::kVendor.length>},
    {"Product", ReadIdentity<&SSimDriveConfig::product, inquiry_layout::kProduct.length>},
    {"Revision", ReadIdentity<&SSimDriveConfig::revision, inquiry_layout::kRevision.length>},
    {"DateCode", ReadIdentity<&SSimDriveConfig::dateCode, inquiry_layout::kDateCode.length>},
    {"HardwareID", ReadIdentity<&SSimDriveConfig::hardwareId, inquiry_layout::kHardwareId.length>},
    {"ImageSum",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // 65535 is kept and 65536 is refused.
       return ReadBounded(r, key, 0xFFFF, "must be 16 bits", x.c.imageSum, error);
     }},
    {"DeviceType",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // 0x1F is 31, the largest value the message allows.
       return ReadBounded(r, key, 0x1F, "must be 0 to 31", x.c.deviceType, error);
     }},
    {"Maker", ReadFlag<&SSimDriveConfig::maker>},
    {"RomSize",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // This reader runs only when the key is present; 0 and any size over 64 MiB are refused.
       if (!r.Number(key, x.c.romSize, error)) return false;
       if (x.c.romSize == 0 || x.c.romSize > kMaxRomSize) {
         error = r.Fail(key, "must be 1 to 67108864");
         return false;
       }
       return true;
     }},
    {"Disc", ReadFlag<&SSimDriveConfig::disc>},
    {"TrayOpen", ReadFlag<&SSimDriveConfig::trayOpen>},
    {"TakeDiscAfterEjects", ReadNumber<&SSimDriveConfig::takeDiscAfterEjects>},
    {"ReadyPolls", ReadNumber<&SSimDriveConfig::readyPolls>},
    {"BusyPolls", ReadNumber<&SSimDriveConfig::busyPolls>},
    {"FailCommand", ReadNumber<&SSimDriveConfig::failCommand>},
    {"NeverReady", ReadFlag<&SSimDriveConfig::neverReady>},
    {"HangCommand", ReadNumber<&SSimDriveConfig::hangCommand>},
    {"FailOpcode",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       return ReadBounded(r, key, 0xFF, "must be one byte", x.c.failOpcode, error);
     }},
    {"CorruptOffset",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // Read into a uint32_t local, since Number writes only to a uint32_t, and then assigned;
       // any 32-bit value is taken.
       uint32_t offset = 0;
       if (!r.Number(key, offset, error)) return false;
       x.c.corruptOffset = offset;
       return true;
     }},
    {"FailLastBlock", ReadFlag<&SSimDriveConfig::failLastBlock>},
    {"Family",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // FamilyFromName decides which names are accepted, and the message lists them through
       // FamilyNameList.
       return ReadParsed(r, key, FamilyFromName, "must be " + FamilyNameList(), x.c.family, error);
     }},
    {"FailSense",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       return ReadParsed(r, key, ParseSense, "expected KEY/ASC/ASCQ in hexadecimal", x.c.failSense, error);
     }},
    {"Preserve",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string& error) {
       // Each comma-separated range is ADDRESS:LENGTH, as ParseRanges requires.
       return ReadParsed(r, key, ParseRanges, "expected ADDRESS:LENGTH[,ADDRESS:LENGTH...]", x.c.preserve, error);
     }},
    {"RomFile",
     [](const TSectionReader& r, const char* key, SDriveFileContext x, std::string&) {
       // A relative path is joined to the drive file's folder, so the result does not depend on
       // the current directory. This reader never sets an error, and an empty value gives the
       // folder with a trailing separator.
       const std::filesystem::path file = r.Text(key, "");
       x.c.romFile = (file.is_absolute() ? file : std::filesystem::path(x.baseDir) / file).string();
       return true;
     }},
};

// An exact, case-sensitive match against the table names.
bool IsDriveFileKey(const std::string& key) {
  return std::any_of(std::begin(kDriveFileKeys), std::end(kDriveFileKeys),
                     [&key](const SDriveFileKey& k) { return key == k.name; });
}

}  // namespace

// Copies the key names in table order.
std::vector<std::string> DriveFileKeys() {
  std::vector<std::string> names;
  for (const auto& k : kDriveFileKeys) names.emplace_back(k.name);
  return names;
}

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
  // The split happens only at CR LF, which is why the text is normalised first.
  SplitLines(normalised.data(), normalised.size(), lines);

  std::map<uint32_t, TLineList> sections;
  if (!SplitSections(lines, sections, error)) return std::nullopt;

  std::vector<SSimDriveConfig> drives;
  uint32_t expected = 0;
  // The map is ordered by number, so counting up from 0 catches gaps: with [Drive 0] and [Drive 2]
  // the check fails at 2, and without [Drive 0] it fails at the first section.
  for (const auto& [number, sectionLines] : sections) {
    if (number != expected++) {
      error = "drive sections must be numbered 0, 1, 2, ... without gaps; [Drive " + std::to_string(number) +
              "] is out of order";
      return std::nullopt;
    }
    const std::string name = "Drive " + std::to_string(number);
    TSectionReader r(sectionLines, name);
    if (!r.Validate(error)) return std::nullopt;
    // Each drive starts from the config's own member defaults, and only the keys present overwrite
    // them.
    SSimDriveConfig c;
    for (const auto& key : kDriveFileKeys) {
      if (!r.Has(key.name)) continue;
      // The first bad key ends the whole parse, and drives already read are dropped.
      if (!key.read(r, key.name, SDriveFileContext{c, baseDir}, error)) return std::nullopt;
    }
    drives.push_back(std::move(c));
  }
  // A text with no sections gives an empty list, not an error.
  return drives;
}

std::optional<std::vector<SSimDriveConfig>> LoadDriveFile(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  // ReadWholeFile gets the 1 MiB cap. On failure, the file size is looked up only to choose the
  // message.
  if (!ReadWholeFile(path, kMaxDriveFile, bytes, why)) {
    std::error_code ec;
    // On error file_size returns the largest value, which would compare as too large; the ec test
    // keeps a missing file under "cannot be read".
    const bool tooLarge = std::filesystem::file_size(path, ec) > kMaxDriveFile && !ec;
    error = path + (tooLarge ? ": a drive file larger than 1 MiB is not read" : ": cannot be read");
    return std::nullopt;
  }
  const std::string text(bytes.begin(), bytes.end());
  // A bare file name has an empty parent, and then "." is used, so RomFile paths resolve against
  // the current directory.
  const std::string baseDir = std::filesystem::path(path).parent_path().string();
  auto drives = ParseDriveText(text, baseDir.empty() ? "." : baseDir, error);
  // Parse errors get the path put in front; read errors above already carry it.
  if (!drives) error = path + ": " + error;
  return drives;
}

}  // namespace yfs
