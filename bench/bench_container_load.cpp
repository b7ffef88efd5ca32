/*
 * Measures what loading an embedded container costs: reading its length, unpacking it into an
 * image, checking it against a model list, reading the identity fields, blanking reserved blocks
 * and taking the checksum. A baseline that only copies and sums the same bytes runs alongside it.
 * Both benchmarks use one container that Container() builds on first use. Each reports bytes
 * processed as iterations times the container size, so their throughputs compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>

#include "firmware/firmware.h"
#include "firmware/yfs.h"
#include "firmware/yfs_writer.h"

namespace {

// 2u << 20 is 2 MiB, 2,097,152 bytes.
constexpr size_t kImageSize = 2u << 20;

// A 2 MiB version-'3' container with scrambled banks and an inquiry template half-way.
const std::vector<uint8_t>& Container() {
  // The lambda runs once, inside a function-local static, so packing never falls inside a timed
  // loop.
  static const std::vector<uint8_t> container = [] {
    std::vector<uint8_t> image(kImageSize);
    // The filler truncates to 8 bits and varies across the image, so no bank is a run of one byte.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    // The template sits at the midpoint, offset 0x100000 of the 2 MiB image.
    const size_t t = kImageSize / 2;
    std::memcpy(&image[t], "\x05\x80\x00", 3);
    std::memcpy(&image[t + 8], "YARO    KVD-M227Q4      1.08", 28);
    yfs::SPackOptions options;
    options.scramble = true;
    options.key = {0x11, 0x5A, 0x23, 0x07};
    options.reserved = {{0x1FD00, 0x300}, {0x2F800, 0x800}};
    std::vector<uint8_t> out;
    std::string error;
    yfs::PackYFS(image.data(), image.size(), options, out, error);
    return out;
  }();
  return container;
}

// What start-up does with an embedded container before Start is offered.
void BM_LoadContainer(benchmark::State& state) {
  const auto& c = Container();
  const std::vector<std::string> models = {"YARO    KVD-M227Q4      "};
  for (auto _ : state) {
    // The image is sized from the length the container reports and is allocated again in each
    // iteration, so the allocation is part of the timing.
    const uint32_t length = yfs::GetYFSLength(c.data(), c.size());
    yfs::FirmwareImage image(length, 0);
    yfs::SYFSParameter param;
    yfs::ReadYFS(c.data(), c.size(), param, image.data(), image.size());
    auto failure = yfs::CheckImage(image.data(), image.size(), param, true, true, models);
    auto model = yfs::GetModelName(image.data(), image.size());
    auto version = yfs::GetVersion(image.data(), image.size());
    auto date = yfs::GetDateCode(image.data(), image.size());
    auto hw = yfs::GetHardwareID(image.data(), image.size());
    for (const auto& r : param.ReservedBlocks) {
      // Widening to uint64_t stops Address + Length from wrapping in 32 bits, so a reserved block
      // that runs past the image is skipped rather than written.
      if (static_cast<uint64_t>(r.Address) + r.Length <= image.size()) std::memset(&image[r.Address], 0, r.Length);
    }
    // The checksum is taken after the reserved blocks are zeroed, so they count as zero bytes.
    const uint16_t sum = yfs::GetCheckSum(image.data(), image.size());
    benchmark::DoNotOptimize(failure);
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(version);
    benchmark::DoNotOptimize(date);
    benchmark::DoNotOptimize(hw);
    benchmark::DoNotOptimize(sum);
  }
  // Throughput is measured against the packed container's size, not the unpacked image's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.size()));
}
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);

// The floor: copy the same bytes once and sum them.
void BM_CopyAndSumBaseline(benchmark::State& state) {
  const auto& c = Container();
  for (auto _ : state) {
    std::vector<uint8_t> copy(c.begin(), c.end());
    // The 0u seed makes accumulate sum in uint32_t rather than in uint8_t.
    uint32_t sum = std::accumulate(copy.begin(), copy.end(), 0u);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.size()));
}
BENCHMARK(BM_CopyAndSumBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
