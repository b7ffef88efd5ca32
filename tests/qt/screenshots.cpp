// Writes screenshots of the real window into the folder given as the first argument: tool mode
// with drives listed, after loading a file, during a flash, updater mode, and an error box.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <iostream>

#include "window_rig.h"

using namespace yfs;

namespace {

// On an X server the picture is taken from the screen, with the window manager's frame and title
// bar around the window; offscreen, the window alone.
QPixmap Picture(QWidget& widget) {
  if (QGuiApplication::platformName() != "xcb" || !widget.isWindow()) return widget.grab();
  widget.raise();
  widget.activateWindow();
  if (!QTest::qWaitForWindowExposed(&widget)) return widget.grab();
  QTest::qWait(300);  // the window manager draws its frame
  return widget.screen()->grabWindow(0, widget.frameGeometry().x(), widget.frameGeometry().y(),
                                     widget.frameGeometry().width(), widget.frameGeometry().height());
}

bool Save(QWidget& widget, const QDir& dir, const char* name) {
  const QString path = dir.filePath(name);
  const bool ok = Picture(widget).save(path);
  std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << std::endl;
  return ok;
}

SSimDriveConfig Maker() {
  auto c = test::DriveLike("YARO", "DVDRW YR-1633S", "B7");
  c.disc = true;
  c.romSize = 8 * 65536;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir dir(argc > 1 ? argv[1] : "screenshots");
  QDir().mkpath(dir.path());
  const auto firmware = test::Container(test::IdentityImage(8 * 65536, test::kModel, "1.10", "B7"), 1);
  bool ok = true;
  {
    test::SWindowRig rig;
    rig.adapter.AddDrive(Maker());
    rig.adapter.AddDrive(test::DriveLike("PIONEER", "DVD-RW  DVR-108", "P1"));
    qt::TMainWindow& w = rig.Open();
    ok = Save(w, dir, "tool-mode.png") && ok;

    const QString file = dir.filePath("firmware.yfs");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(firmware.data()), static_cast<qint64>(firmware.size()));
    out.close();
    qt::TBoxes::QueueFile(file);
    w.Form().BitBtn1Click();
    ok = Save(w, dir, "file-loaded.png") && ok;

    // Catch the window halfway through writing the drive.
    bool taken = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!taken && w.ProgressPosition() > kProgressMax / 2 && w.LineCount() > 3) {
        taken = true;
        ok = Save(w, dir, "flashing.png") && ok;
      }
    });
    watch.start(0);
    qt::TBoxes::QueueAnswer(QMessageBox::Ok);
    w.Form().BitBtn2Click();
    watch.stop();
    ok = w.Form().LastRun() == ERunOutcome::Completed && ok;
    ok = taken && ok;
    ok = Save(w, dir, "finished.png") && ok;
    QFile::remove(file);
  }
  {
    test::SWindowRig rig("[Main]\r\nUpdater=1\r\n");
    rig.adapter.AddDrive(Maker());
    std::copy(firmware.begin(), firmware.end(), rig.yfsAreas[0].begin());
    ok = Save(rig.Open(), dir, "updater-mode.png") && ok;
  }
  {
    std::unique_ptr<QMessageBox> box(qt::MakeErrorBox(nullptr, "No Drive found !"));
    box->show();
    ok = Save(*box, dir, "error-box.png") && ok;
  }
  return ok ? 0 : 1;
}
