#include "qtclock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace yfs::qt {

namespace {
QElapsedTimer& Elapsed() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}
}  // namespace

uint64_t TQtClock::NowMs() { return static_cast<uint64_t>(Elapsed().elapsed()); }

bool TQtClock::WaitUntil(uint64_t until, const TCompletionEvent* event) {
  for (;;) {
    timers_.RunDue(NowMs());
    if (event && event->signalled) return true;
    const uint64_t now = NowMs();
    if (now >= until) return false;
    const uint64_t wake = std::min(until, timers_.NextDue());
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::min<uint64_t>(wake - now, 50)), &loop, &QEventLoop::quit);
    // The window is disabled during the waits; input still must not reach it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
}

void TQtClock::Sleep(uint32_t ms) { WaitUntil(NowMs() + ms, nullptr); }

bool TQtClock::WaitForEvent(TCompletionEvent& event, uint32_t timeoutMs) {
  return WaitUntil(NowMs() + timeoutMs, &event);
}

void TQtClock::Schedule(uint32_t delayMs, std::function<void()> fn) { timers_.Add(NowMs() + delayMs, std::move(fn)); }

}  // namespace yfs::qt
