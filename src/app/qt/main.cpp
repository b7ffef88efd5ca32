// yfsflash: the window program. It takes no arguments.
#include <QMessageBox>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/adapter_binding.h"
#include "application.h"
#include "boxes.h"
#include "firmware/buffer.h"
#include "mainwindow.h"
#include "qtclock.h"
#include "qtplatform.h"
#include "yfs_version.h"

int main(int argc, char** argv) {
  using namespace yfs;
  // The window takes no arguments; --version alone is answered before any window or drive.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "yfsflash " << YFS_VERSION_TEXT << std::endl;
    return 0;
  }
  qt::TApplication app(argc, argv);
  const std::string title = ApplicationTitle(argc > 0 ? argv[0] : "yfsflash");
  app.setApplicationName(QString::fromStdString(title));

  // Program initialisation: the one command object and its drive table exist before the window.
  qt::TQtClock clock;
  // YFSFLASH_TRACE=FILE: every command the window sends, for a user who must find out what failed.
  std::unique_ptr<TFileTrace> trace;
  if (const char* path = std::getenv("YFSFLASH_TRACE"); path && *path) {
    if (std::FILE* file = std::fopen(path, "w")) {
      trace = std::make_unique<TFileTrace>(file);
    } else {
      std::cerr << "yfsflash: cannot write the trace file " << path << '\n';
    }
  }
  const auto runtime =
      BindAdapterLayer(clock, QueryOsVersion(), SimulateFileFromEnvironment(), std::cout, std::cerr, trace.get());
  TAtapiImp atapi(runtime->layer, clock, QueryOsVersion(), trace.get());
  qt::TQtPlatform platform(runtime->Simulated(), std::cout);
  NameDrives(platform, *runtime, atapi);

  const SEmbeddedData embedded = EmbeddedBuffers();
  // An exception while the window is made ends the program, but not without a word.
  std::unique_ptr<qt::TMainWindow> made;
  try {
    made = std::make_unique<qt::TMainWindow>(atapi, platform, SStartupData{embedded.parameter, embedded}, title);
    platform.OnRaiseRequest([&made] { made->BringToFront(); });
    made->Create();
    // Why a drive could not be reached or a command was refused: in the list, not only on a
    // terminal the user may not have.
    if (runtime->passThrough) runtime->passThrough->OnReport([&made](const std::string& line) { made->AddLine(line); });
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromLocal8Bit(e.what()),
                    QMessageBox::Ok);
    qt::TBoxes::Run(box);
    return 1;
  }
  qt::TMainWindow& window = *made;
  if (window.Form().SecondInstance()) return 0;
  window.show();
  if (const QScreen* screen = window.screen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  return app.exec();
}
