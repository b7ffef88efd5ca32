#include <gtest/gtest.h>

#include <cstring>

#include "app/texts.h"
#include "firmware/firmware.h"
#include "firmware/model_facts.h"

namespace yfs {
namespace {

// An image with an inquiry template at t: model, version, hardware id at +38, date at +40.
std::vector<uint8_t> ImageWithTemplate(size_t length, size_t t, const char* model24 = "YARO    KVD-M227Q4      ") {
  std::vector<uint8_t> image(length, 0);
  image[t] = 0x05;
  image[t + 1] = 0x80;
  image[t + 2] = 0x00;
  std::memcpy(&image[t + 8], model24, 24);
  std::memcpy(&image[t + 32], "1.08", 4);
  std::memcpy(&image[t + 38], "T1", 2);
  std::memcpy(&image[t + 40], "041111", 6);
  return image;
}

TEST(Identity, TextsFromTheFirstTemplate) {
  auto image = ImageWithTemplate(4096, 1000);
  // A second template further on does not count.
  image[3000] = 0x05;
  image[3001] = 0x80;
  std::memcpy(&image[3008], "OTHER   MODEL           ", 24);
  EXPECT_EQ(FindInquiryTemplates(image.data(), image.size()), (std::vector<size_t>{1000, 3000}));
  EXPECT_EQ(GetModelName(image.data(), image.size()), "YARO    KVD-M227Q4      ");
  EXPECT_EQ(GetVersion(image.data(), image.size()), "1.08");
  EXPECT_EQ(GetDateCode(image.data(), image.size()), "041111");
  EXPECT_EQ(GetHardwareID(image.data(), image.size()), "T1");

  // "DC" and "HW" marks in front of the template win over the template's own fields.
  std::memcpy(&image[1000 - 12], "DC050607HWQ9", 12);
  EXPECT_EQ(GetDateCode(image.data(), image.size()), "050607");
  EXPECT_EQ(GetHardwareID(image.data(), image.size()), "Q9");

  // A vendor identity record wins over both.
  std::memcpy(&image[200], "YARO", 4);
  std::memcpy(&image[216], "HWZ3", 4);
  EXPECT_EQ(FindHardwareIDMarks(image.data(), image.size()), (std::vector<size_t>{200}));
  EXPECT_EQ(GetHardwareID(image.data(), image.size()), "Z3");
}

TEST(Identity, ZeroBytesCutAndEdgesGiveEmptyTexts) {
  auto image = ImageWithTemplate(4096, 100, "YARO    KVD\0M227Q4      ");
  EXPECT_EQ(GetModelName(image.data(), image.size()), "YARO    KVD");

  // A template at the very start: the marks in front cannot be read, nothing outside is touched.
  auto start = ImageWithTemplate(64, 0);
  EXPECT_EQ(GetDateCode(start.data(), start.size()), "041111");
  EXPECT_EQ(GetHardwareID(start.data(), start.size()), "T1");

  // A template too close to the end: its fields lie outside and read empty.
  std::vector<uint8_t> tail(50, 0);
  tail[40] = 0x05;
  tail[41] = 0x80;
  EXPECT_EQ(GetModelName(tail.data(), tail.size()), "");
  EXPECT_EQ(GetDateCode(tail.data(), tail.size()), "");
  EXPECT_EQ(GetHardwareID(tail.data(), tail.size()), "");

  std::vector<uint8_t> none(1000, 0x20);
  EXPECT_EQ(GetModelName(none.data(), none.size()), "");
  EXPECT_EQ(GetVersion(nullptr, 0), "");
}

TEST(CheckSum, SumsBytesModulo65536) {
  std::vector<uint8_t> ff(65536, 0xFF);
  EXPECT_EQ(GetCheckSum(ff.data(), 256), 0xFF00);
  EXPECT_EQ(GetCheckSum(ff.data(), ff.size()), 0);
  EXPECT_EQ(GetCheckSum(ff.data(), 0), 0);
  // Every length and alignment against the plain byte sum.
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7 + (i >> 3));
  for (size_t start = 0; start < 8; ++start) {
    for (size_t n : {1u, 7u, 8u, 9u, 1023u, 1024u, 1025u, 2990u}) {
      uint32_t plain = 0;
      for (size_t i = 0; i < n; ++i) plain += bytes[start + i];
      EXPECT_EQ(GetCheckSum(bytes.data() + start, n), uint16_t(plain)) << start << " " << n;
    }
  }
}

TEST(CheckImage, BothSwitches) {
  TFlashMessages messages;
  SelectFlashMessages(messages, false);
  auto image = ImageWithTemplate(256, 20);
  SYFSParameter param;
  param.HeaderCheckSum = GetCheckSum(image.data(), image.size());
  const std::vector<std::string> models = {"YARO    ZTP-5081        ", "YARO    KVD-M227Q4      "};

  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, true, true, models), messages), std::nullopt);
  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, true, true, {"YARO    KVD-M227Q4"}), messages),
            "This drive is unavailble!");  // trailing blanks count
  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, true, true, {}), messages),
            "This drive is unavailble!");
  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, true, false, {}), messages), std::nullopt);

  param.HeaderCheckSum ^= 1;
  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, true, true, models), messages),
            "Check sum error!");
  EXPECT_EQ(ImageCheckText(CheckImage(image.data(), image.size(), param, false, true, models), messages), std::nullopt);

  // Silent: the text is empty and still a failure.
  SelectFlashMessages(messages, true);
  const TFailure silent = ImageCheckText(CheckImage(image.data(), image.size(), param, true, true, models), messages);
  ASSERT_TRUE(silent.has_value());
  EXPECT_EQ(*silent, "");
}

}  // namespace
}  // namespace yfs

namespace yfs {
namespace {

TEST(ModelFacts, WhereTheTextStandsDecides) {
  using F = SModelFact::EFact;
  const struct {
    const char* model;
    F fact;
    bool has;
  } cases[] = {
      {"YARO    KV-R318/D       ", F::VerifiesByOwnChecksum, true},
      {"KV-R318/D               ", F::VerifiesByOwnChecksum, false},  // at the very start: not that model
      {"YARO    KV-R318/X       ", F::VerifiesByOwnChecksum, false},
      {"PIONEER DVD-RW  DVR-108 ", F::ListShowsDateCode, true},
      {" PIONEER DVD-RW DVR-108 ", F::ListShowsDateCode, false},
      {"PIONEER DVD-RW  DVR-108 ", F::VerifiesByOwnChecksum, false},
  };
  for (const auto& k : cases) EXPECT_EQ(ModelHasFact(k.model, k.fact), k.has) << k.model;
}

}  // namespace
}  // namespace yfs
