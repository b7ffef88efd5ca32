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

void TQtClock::Idle(uint64_t ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(std::min<uint64_t>(ms, 50)), &loop, &QEventLoop::quit);
  // The window is disabled during the waits; input still must not reach it.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace yfs::qt
