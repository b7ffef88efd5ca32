#pragma once
// The clock of the window program: its waits keep Qt's events flowing, so the window repaints
// during the five-second tray waits and the busy polls while it stays disabled.

#include "system/clock.h"

namespace yfs::qt {

class TQtClock final : public TRealTimeClock {
 public:
  uint64_t NowMs() override;

 protected:
  void Idle(uint64_t ms) override;
};

}  // namespace yfs::qt
