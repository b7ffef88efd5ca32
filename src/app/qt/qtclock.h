#pragma once
// The clock of the window program: its waits keep Qt's events flowing, so the window repaints
// during the five-second tray waits and the busy polls while it stays disabled.

#include "system/clock.h"

namespace yfs::qt {

class TQtClock final : public IClock {
 public:
  uint64_t NowMs() override;
  void Sleep(uint32_t ms) override;
  bool WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) override;
  void Schedule(uint32_t delayMs, std::function<void()> fn) override;

 private:
  // Runs events and due work until the time or the event comes.
  bool WaitUntil(uint64_t until, const TCompletionEvent* event);
  TTimerQueue timers_;
};

}  // namespace yfs::qt
