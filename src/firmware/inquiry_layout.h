#pragma once
// The fields of a standard INQUIRY answer as the drives fill them, and of the vendor
// identification answer. A firmware image carries a copy of its INQUIRY answer (the template
// that begins 05 80 00), so the same offsets find its identity texts.

#include <cstddef>

namespace yfs {

struct SField {
  size_t offset;
  size_t length;
};

namespace inquiry_layout {
constexpr SField kVendor{8, 8};
constexpr SField kProduct{16, 16};
constexpr SField kModel{8, 24};  // vendor and product together, as the program names a drive
constexpr SField kRevision{32, 4};
constexpr SField kHardwareId{38, 2};  // a vendor-specific field of these drives
constexpr SField kDateCode{40, 6};
}  // namespace inquiry_layout

namespace vendor_id_layout {
constexpr SField kMark{0, 4};           // "YARO" when the drive answers the vendor identification
constexpr SField kHardwareMark{16, 2};  // "HW" in a firmware image's mark
constexpr SField kHardwareId{18, 2};
constexpr size_t kLength = 20;
}  // namespace vendor_id_layout

}  // namespace yfs
