#pragma once
// The clock service: every wait of the protocol goes through it, so tests replace it with a
// virtual clock and never sleep for real.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yfs {

// A manual-reset completion event, signalled by an adapter layer when a request completes.
struct TCompletionEvent {
  bool signalled = false;
  void Signal() { signalled = true; }
};

class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Waits until the event is signalled or the time runs out; true when it was signalled.
  virtual bool WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) = 0;
  // Runs fn on the waiting thread once delayMs have passed, during a later Sleep or
  // WaitForEvent. Everything stays on one thread, as the program has no threads of its own.
  virtual void Schedule(uint32_t delayMs, std::function<void()> fn) = 0;
};

// Deferred work ordered by due time; shared by the real and the virtual clock.
class TTimerQueue {
 public:
  void Add(uint64_t due, std::function<void()> fn);
  // Runs every entry due at or before now; returns whether any ran.
  bool RunDue(uint64_t now);
  // Due time of the earliest entry, or UINT64_MAX when empty.
  uint64_t NextDue() const;

 private:
  struct SEntry {
    uint64_t due;
    uint64_t order;
    std::function<void()> fn;
  };
  std::vector<SEntry> entries_;
  uint64_t nextOrder_ = 0;
};

// A clock of real time: the one wait loop of the programs. What it does while nothing is due is
// its subclass's: the command-line tool sleeps, the window keeps its events flowing.
class TRealTimeClock : public IClock {
 public:
  void Sleep(uint32_t ms) final;
  bool WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) final;
  void Schedule(uint32_t delayMs, std::function<void()> fn) final;

 protected:
  // Passes up to ms milliseconds (it may return earlier) while nothing of the clock's is due.
  virtual void Idle(uint64_t ms) = 0;

 private:
  // Runs due work until the time or the event comes; true when the event came.
  bool WaitUntil(uint64_t until, const TCompletionEvent* event);
  TTimerQueue timers_;
};

class TSystemClock final : public TRealTimeClock {
 public:
  uint64_t NowMs() override;

 protected:
  void Idle(uint64_t ms) override;
};

// Time moves only when the code under test waits: a 60 s time-out takes no real time.
class TVirtualClock final : public IClock {
 public:
  uint64_t NowMs() override { return now_; }
  void Sleep(uint32_t ms) override;
  bool WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) override;
  void Schedule(uint32_t delayMs, std::function<void()> fn) override;

  // Every Sleep and wait, in order, as the code asked for them.
  const std::vector<uint32_t>& Sleeps() const { return sleeps_; }
  const std::vector<uint32_t>& Waits() const { return waits_; }

 private:
  void AdvanceTo(uint64_t until, const TCompletionEvent* stopWhenSignalled);
  uint64_t now_ = 0;
  TTimerQueue timers_;
  std::vector<uint32_t> sleeps_;
  std::vector<uint32_t> waits_;
};

}  // namespace yfs
