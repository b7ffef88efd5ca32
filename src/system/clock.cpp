/*
 * Keeps callbacks due at millisecond times and runs them in due order, ties broken by the order in
 * which they were added. TRealTimeClock runs due callbacks while waiting on the steady clock and
 * sleeps until the next due time or its deadline. TVirtualClock never sleeps: it moves its own
 * time from one due callback to the next, and it records each sleep and wait duration it is asked
 * for.
 */
#include "system/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace yfs {

void TTimerQueue::Add(uint64_t due, std::function<void()> fn) {
  entries_.push_back({due, nextOrder_++, std::move(fn)});
}

// The earliest entry is looked up afresh on each pass, because a callback may add entries; any
// that are already due run in the same call.
bool TTimerQueue::RunDue(uint64_t now) {
  bool ran = false;
  for (;;) {
    auto it = std::min_element(entries_.begin(), entries_.end(), [](const SEntry& a, const SEntry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (it == entries_.end() || it->due > now) return ran;
    auto fn = std::move(it->fn);
    entries_.erase(it);
    fn();  // may add further entries
    ran = true;
  }
}

uint64_t TTimerQueue::NextDue() const {
  // With no entries this returns UINT64_MAX, so waits fall back to their own deadline.
  uint64_t next = UINT64_MAX;
  for (const auto& e : entries_) next = std::min(next, e.due);
  return next;
}

uint64_t TSystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TSystemClock::Idle(uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool TRealTimeClock::WaitUntil(uint64_t until, const TCompletionEvent* event) {
  for (;;) {
    timers_.RunDue(NowMs());
    // The event is checked before the deadline, so a signal raised by a late timer still counts as
    // success.
    if (event && event->signalled) return true;
    const uint64_t now = NowMs();
    if (now >= until) return false;
    // Only scheduled work can signal the event, so nothing need happen before the next of it.
    const uint64_t wake = std::min(until, timers_.NextDue());
    if (wake > now) Idle(wake - now);
  }
}

void TRealTimeClock::Sleep(uint32_t ms) { WaitUntil(NowMs() + ms, nullptr); }

bool TRealTimeClock::WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) {
  return WaitUntil(NowMs() + timeoutMs, &event);
}

void TRealTimeClock::Schedule(uint32_t delayMs, std::function<void()> fn) {
  timers_.Add(NowMs() + delayMs, std::move(fn));
}

// Time never moves backwards. A signalled stop returns at once, leaving time at the moment of the
// signal instead of at the deadline.
void TVirtualClock::AdvanceTo(uint64_t until, const TCompletionEvent* stop) {
  for (;;) {
    timers_.RunDue(now_);
    if (stop && stop->signalled) return;
    const uint64_t next = timers_.NextDue();
    // Entries due after the deadline stay queued for a later advance.
    if (next > until) break;
    now_ = std::max(now_, next);
  }
  now_ = std::max(now_, until);
}

void TVirtualClock::Sleep(uint32_t ms) {
  sleeps_.push_back(ms);
  AdvanceTo(now_ + ms, nullptr);
}

bool TVirtualClock::WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) {
  waits_.push_back(timeoutMs);
  AdvanceTo(now_ + timeoutMs, &event);
  // The result shows whether the event was signalled before the timeout ran out.
  return event.signalled;
}

void TVirtualClock::Schedule(uint32_t delayMs, std::function<void()> fn) { timers_.Add(now_ + delayMs, std::move(fn)); }

}  // namespace yfs
