#pragma once
// The largest single allocation made while tracking is on, to show that hostile headers never
// make the program allocate more than its limits allow.

#include <cstddef>

namespace yfs::test {

void StartTrackingAllocations();
size_t LargestAllocationSinceStart();

}  // namespace yfs::test
