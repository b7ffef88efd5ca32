/*
 * Opens the real main window over simulated drives for Qt tests. The constructor applies any
 * parameter text and puts the message boxes into unattended mode. Open may be called repeatedly:
 * each call destroys the old window, rebinds the adapter layer and builds a fresh window.
 */
#pragma once
// The real main window over simulated drives, with a virtual clock and a fake platform.

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "../app_fixture.h"
#include "app/qt/boxes.h"
#include "app/qt/mainwindow.h"

namespace yfs::test {

struct SWindowRig : SSimRig, SStartupAreas {
  explicit SWindowRig(const std::string& params = "") : platform(TempStore()) {
    if (!params.empty()) Params(params);
    qt::TBoxes::Reset();
    qt::TBoxes::SetUnattended(true);
  }
  // One temporary directory is shared by every rig in the process. It is created on the first call
  // and removed when the program exits.
  static std::filesystem::path TempStore() {
    static QTemporaryDir dir;
    return dir.path().toStdString();
  }
  qt::TMainWindow& Open() {
    // The old window is destroyed before Bind replaces the command object it was built over.
    window.reset();
    Bind();
    window = std::make_unique<qt::TMainWindow>(*atapi, platform, Startup(), "yfsflash");
    window->Create();
    window->show();
    return *window;
  }
  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(name);
  }

  FakePlatform platform;
  std::unique_ptr<qt::TMainWindow> window;
};

}  // namespace yfs::test
