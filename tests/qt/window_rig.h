#pragma once
// The real main window over simulated drives, with a virtual clock and a fake platform.

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "../app_fixture.h"
#include "app/qt/boxes.h"
#include "app/qt/mainwindow.h"

namespace yfs::test {

struct SWindowRig {
  explicit SWindowRig(const std::string& params = "") : adapter(clock), platform(TempStore()) {
    for (auto& area : yfsAreas) area.assign(kYfsBufferCapacity, 0);
    cvtArea.assign(kCvtBufferCapacity, 0);
    if (!params.empty()) {
      paramText.assign(params.begin(), params.end());
      paramText.push_back(0);
    }
    qt::TBoxes::Reset();
    qt::TBoxes::SetUnattended(true);
  }
  ~SWindowRig() {
    window.reset();
    BindSimAdapter(nullptr);
  }
  static std::filesystem::path TempStore() {
    static QTemporaryDir dir;
    return dir.path().toStdString();
  }
  qt::TMainWindow& Open() {
    atapi = std::make_unique<TAtapiImp>(BindSimAdapter(&adapter), clock);
    SStartupData startup{paramText, {cvtArea, {yfsAreas[0], yfsAreas[1], yfsAreas[2]}, paramText}};
    window = std::make_unique<qt::TMainWindow>(*atapi, platform, startup, "yfsflash");
    window->Create();
    window->show();
    return *window;
  }
  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(name);
  }

  TVirtualClock clock;
  TSimAdapter adapter;
  FakePlatform platform;
  std::vector<uint8_t> paramText;
  std::vector<uint8_t> yfsAreas[3];
  std::vector<uint8_t> cvtArea;
  std::unique_ptr<TAtapiImp> atapi;
  std::unique_ptr<qt::TMainWindow> window;
};

}  // namespace yfs::test
