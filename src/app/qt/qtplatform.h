#pragma once
// The window program's platform: one instance per title (a lock and a local socket; a second
// start asks the first to come to the front), restart and inhibitor as in the tool.

#include <QLocalServer>
#include <QLockFile>
#include <functional>
#include <memory>

#include "app/texts.h"
#include "system/linux_platform.h"

namespace yfs::qt {

class TQtPlatform final : public TLinuxPlatform {
 public:
  TQtPlatform(bool simulated, std::ostream& out) : TLinuxPlatform(simulated, out, PlatformTexts()) {}
  bool AcquireSingleInstance(const std::string& name) override;
  // A user who started the window from the desktop sees no output: the window says it too.
  void Report(const std::string& line) override;
  // What the first instance does when a second one asks it to come to the front.
  void OnRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

 private:
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> raise_;
};

}  // namespace yfs::qt
