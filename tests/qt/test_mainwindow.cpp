/*
 * Tests the real Qt main window over simulated drives. Each test opens the window through an
 * SWindowRig, optionally with parameter text, and then clicks controls, triggers actions or
 * presses keys. Message boxes and file dialogs don't wait for a user: answers and file paths are
 * queued in qt::TBoxes before the click that shows them, and every shown box and dialog is
 * recorded for checks. The tests cover layout, start-up state, updater mode, the parameter-built
 * menu, a full flash run, a refused close, single-instance behaviour with child processes, the
 * restart report and caption fit. The last two tests run only on an X server.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <sstream>

#include "../container_builder.h"
#include "../flash_rig.h"
#include "app/qt/native_title.h"
#include "app/qt/qtplatform.h"
#include "window_rig.h"

using namespace yfs;
using yfs::test::SWindowRig;

// Qt Test runs private slots in their declared order, each as its own test.
class TestMainWindow : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void layoutTable();
  void stateAtStart();
  void updaterModeIsLower();
  void menuFromParameters();
  void boxesAndDialogs();
  void wholeRunDrivenByClicks();
  void closeIsRefusedDuringARun();
  void secondInstanceRaisesTheFirst();
  void restartReportsAreShown();
  void captionsFitTheirControls();
  // On a real X server only (make test runs them under Xvfb):
  void titleIsReallyEmptyOnX();
  void windowFitsTheScreen();
};

namespace {

// The disc is inserted, so a flash run first asks to have it taken out. The hardware id "B7"
// matches the one written into Firmware().
SSimDriveConfig Maker() {
  auto c = test::DriveLike("YARO", "DVDRW YR-1633S", "B7");
  c.disc = true;
  return c;
}

// Two 64 KiB banks carrying kModel, version 1.10 and hardware B7, packed with ATAPI flash type 1.
std::vector<uint8_t> Firmware() {
  return test::Container(test::IdentityImage(2 * 65536, test::kModel, "1.10", "B7"), 1);
}

// The firmware as a file a user would pick in the open dialog.
QString WriteFirmware(const QTemporaryDir& dir) {
  const QString path = dir.filePath("f.yfs");
  const auto bytes = Firmware();
  QFile out(path);
  if (out.open(QIODevice::WriteOnly)) out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  return path;
}

}  // namespace

// Checks every row of kWindowLayout: parent, geometry, boldness, pixel size and, where a caption
// is given, the text.
void TestMainWindow::layoutTable() {
  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  // The rows below the file area stand where the design has them.
  QCOMPARE(qt::ControlLayout("Panel1")->y, 193);
  QCOMPARE(qt::ControlLayout("ListBox1")->y, 257);
  QCOMPARE(qt::ControlLayout("StatusBar1")->y, 533);
  for (const auto& r : qt::kWindowLayout) {
    auto* widget = rig.Find<QWidget>(r.name);
    QVERIFY2(widget, r.name);
    QCOMPARE(widget->parentWidget()->objectName(), QString(r.parent));
    QCOMPARE(widget->geometry(), QRect(r.x, r.y, r.width, r.height));
    QCOMPARE(widget->font().bold(), r.bold);
    QCOMPARE(widget->font().pixelSize(), r.pixels);
    // The caption comes from whichever widget type carries it; for any other type the text stays
    // empty and the comparison fails.
    if (r.caption) {
      QString text;
      if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(widget)) text = g->title();
      if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
      QCOMPARE(text, QString(r.caption));
    }
  }
  // The client area has a fixed size of 386 x 554 with one drive and no file loaded.
  QCOMPARE(w.centralWidget()->size(), QSize(386, 554));
  QVERIFY(rig.Find<QLineEdit>("Edit1")->isReadOnly());
  QCOMPARE(rig.Find<QLineEdit>("Edit1")->focusPolicy(), Qt::ClickFocus);
  QVERIFY(!rig.Find<QComboBox>("SelDevice")->isEditable());
  QCOMPARE(rig.Find<QLineEdit>("Edit2")->palette().color(QPalette::Text), QColor(0, 0, 128));
  QCOMPARE(rig.Find<QProgressBar>("ProgressBar1")->maximum(), 65536);
  QCOMPARE(rig.Find<QLabel>("StatusPanel0")->width(), 50);
  QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(!w.windowIcon().isNull());
}

// Before a file is loaded only Open is enabled, not Flash; the list starts with 5 lines, and the
// first status panel shows the drive's model.
void TestMainWindow::stateAtStart() {
  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  QVERIFY(rig.Find<QComboBox>("SelDevice")->isEnabled());
  QVERIFY(!rig.Find<QPushButton>("BitBtn2")->isEnabled());
  QVERIFY(rig.Find<QPushButton>("BitBtn1")->isEnabled());
  QVERIFY(rig.Find<QCheckBox>("check_verify")->isChecked());
  QCOMPARE(w.windowTitle(), QString("Yaro Flash YFS3 Utility v5.04c 2005/05/04"));
  QCOMPARE(rig.Find<QListWidget>("ListBox1")->count(), 5);
  QCOMPARE(rig.Find<QLabel>("StatusPanel0")->text(), QString(test::kModel));
  // The drop-down's lines and the list's lines have the heights of the layout table.
  QCOMPARE(rig.Find<QComboBox>("SelDevice")->view()->sizeHintForRow(0), 16);
  QCOMPARE(rig.Find<QListWidget>("ListBox1")->sizeHintForRow(0), 20);
}

// The container is copied into the first embedded area, so updater mode has firmware without a
// file. The file area is hidden and every row below it moves up by 113: 193 to 80, 257 to 144 and
// 533 to 420. Flash is enabled at once.
void TestMainWindow::updaterModeIsLower() {
  SWindowRig rig("[Main]\r\nUpdater=1\r\n");
  rig.adapter.AddDrive(Maker());
  const auto c = Firmware();
  std::copy(c.begin(), c.end(), rig.yfsAreas[0].begin());
  qt::TMainWindow& w = rig.Open();
  QVERIFY(!rig.Find<QFrame>("Panel2")->isVisible());
  QCOMPARE(w.centralWidget()->size(), QSize(386, 554 - 113));
  QCOMPARE(rig.Find<QWidget>("Panel1")->y(), 80);
  QCOMPARE(rig.Find<QWidget>("ListBox1")->y(), 144);
  QCOMPARE(rig.Find<QWidget>("StatusBar1")->y(), 420);
  QVERIFY(rig.Find<QPushButton>("BitBtn2")->isEnabled());
}

// h=0 hides Help, s=1 starts Silent checked, and n=3 puts 3 in the Drive action's data.
void TestMainWindow::menuFromParameters() {
  SWindowRig rig("[Argument enabled]\r\nh=0\r\n[Argument default value]\r\ns=1\r\nn=3\r\n");
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  const QList<QAction*> actions = w.MenuBar()->actions();
  QCOMPARE(actions.size(), 18);
  QCOMPARE(actions[0]->text(), QString("Silent"));
  QCOMPARE(actions[17]->text(), QString("Disable 98 ME Auto Detect Drive"));
  QVERIFY(!w.MenuAction(EMenu::Help1)->isVisible());
  QVERIFY(w.MenuAction(EMenu::Silent1)->isChecked());
  QCOMPARE(w.MenuAction(EMenu::Drive1)->data().toInt(), 3);
  // A selection reports and toggles, but the check mark stays.
  w.MenuAction(EMenu::Silent1)->trigger();
  QVERIFY(w.MenuAction(EMenu::Silent1)->isChecked());
  QCOMPARE(qt::TBoxes::Shown().back().text, QString("Not Silent now"));
  QVERIFY(!w.Form().SilentMode);

  // Every visible command stands in the window, on as many rows as it takes; the client area
  // begins below the last row; a checked command shows its mark, an unchecked one none.
  qt::TWrappingMenuBar* bar = w.MenuBar();
  // At a width of 386 the 18 commands wrap onto more than one row.
  QVERIFY(bar->RowCount() > 1);
  QCOMPARE(bar->width(), 386);
  QCOMPARE(rig.Find<QWidget>("ClientArea")->y(), bar->geometry().bottom() + 1);
  for (QAction* action : actions) {
    QToolButton* button = bar->ButtonOf(action);
    QCOMPARE(button->isVisibleTo(&w), action->isVisible());
    if (!action->isVisible()) continue;
    // Each visible command must fall inside the bar and show its whole text.
    QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(action->text()));
    QVERIFY2(button->fontMetrics().horizontalAdvance(action->text()) <= button->width(), qPrintable(action->text()));
  }
  QVERIFY(!bar->ButtonOf(w.MenuAction(EMenu::Silent1))->icon().isNull());
  QVERIFY(w.MenuAction(EMenu::IgnoreAskingQuestions1)->isCheckable());
  QVERIFY(!w.MenuAction(EMenu::IgnoreAskingQuestions1)->isChecked());
  QVERIFY(bar->ButtonOf(w.MenuAction(EMenu::IgnoreAskingQuestions1))->icon().isNull());

  // The keyboard reaches the commands as in a menu bar: F10, then the arrows and Enter.
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  // Return triggers Silent again, so the report now reads "Silent now"; End moves to the last
  // command, and Right from the last goes round to the first.
  QTest::keyClick(&w, Qt::Key_F10);
  QVERIFY(QApplication::focusWidget() == bar->ButtonOf(actions[0]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(qt::TBoxes::Shown().back().text, QString("Silent now"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QCOMPARE(QApplication::focusWidget(), bar->ButtonOf(actions[17]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // round to the first
  QCOMPARE(QApplication::focusWidget(), bar->ButtonOf(actions[0]));
}

// Checks the box factories and filter lists first, then a cancelled open dialog, which still
// records its filters and the first filter as the one selected.
void TestMainWindow::boxesAndDialogs() {
  std::unique_ptr<QMessageBox> error(qt::MakeErrorBox(nullptr, "No Drive found !"));
  QCOMPARE(error->windowTitle(), QString("Error"));
  QCOMPARE(error->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  std::unique_ptr<QMessageBox> question(qt::MakeQuestionBox("?"));
  QCOMPARE(question->windowTitle(), QString("Check"));
  QCOMPARE(question->icon(), QMessageBox::Warning);
  QCOMPARE(question->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
  QCOMPARE(qt::QtNameFilters(qt::kOpenFilter), QStringList({"YFS/CVT file (*.yfs *.cvt)", "All File (*)"}));
  QCOMPARE(qt::QtNameFilters(qt::kSaveFilter), QStringList({"INI file (*.ini)", "All File (*)"}));

  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  rig.Open();
  // No file is queued, so the dialog returns nothing and no file is loaded.
  qt::TBoxes::QueueFile(std::nullopt);
  QTest::mouseClick(rig.Find<QPushButton>("BitBtn1"), Qt::LeftButton);
  const auto& dialog = qt::TBoxes::Dialogs().back();
  QVERIFY(!dialog.save);
  QCOMPARE(dialog.filters, qt::QtNameFilters(qt::kOpenFilter));
  QCOMPARE(dialog.selectedFilter, dialog.filters.first());
}

// Runs a whole flash through clicks, then checks the log, the ROM, the boxes shown and the window
// state.
void TestMainWindow::wholeRunDrivenByClicks() {
  SWindowRig rig;
  TSimDrive& drive = rig.adapter.AddDrive(Maker());
  rig.Open();
  QTemporaryDir dir;
  const QString file = WriteFirmware(dir);

  qt::TBoxes::QueueFile(file);
  QTest::mouseClick(rig.Find<QPushButton>("BitBtn1"), Qt::LeftButton);
  QVERIFY(rig.Find<QPushButton>("BitBtn2")->isEnabled());
  // The first edit shows the model followed by the version.
  QCOMPARE(rig.Find<QLineEdit>("Edit1")->text(), QString(test::kModel) + " 1.10 ");
  // The 50-pixel status panel shows the start of the drive's line, its tooltip the whole line.
  QCOMPARE(rig.Find<QLabel>("StatusPanel0")->toolTip(), rig.Find<QComboBox>("SelDevice")->currentText());

  // Answers are used in the order the boxes appear: first the disc question, then the restart
  // question.
  qt::TBoxes::QueueAnswer(QMessageBox::Ok);      // the disc is out
  qt::TBoxes::QueueAnswer(QMessageBox::Cancel);  // no restart now
  QTest::mouseClick(rig.Find<QPushButton>("BitBtn2"), Qt::LeftButton);
  auto* list = rig.Find<QListWidget>("ListBox1");
  QCOMPARE(list->item(list->count() - 1)->text(), QString("All Complete!"));
  // After the run the list's last line is "All Complete!", no row is selected, and the ROM matches
  // the image. Declining the restart leaves the restart count at 0.
  QCOMPARE(list->currentRow(), -1);
  QVERIFY(test::RomMatches(drive.Rom(), *rig.window->Form().Firmware.CurrentFirmware.image, {}));
  const auto& shown = qt::TBoxes::Shown();
  QCOMPARE(shown.size(), size_t(2));
  QCOMPARE(shown[0].title, QString("Check"));
  QCOMPARE(shown[1].text, QString(kRestartQuestion));
  QCOMPARE(rig.platform.restarts, 0);
  QVERIFY(rig.window->isEnabled());
}

void TestMainWindow::closeIsRefusedDuringARun() {
  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  rig.Open();
  QTemporaryDir dir;
  const QString file = WriteFirmware(dir);
  qt::TBoxes::QueueFile(file);
  QTest::mouseClick(rig.Find<QPushButton>("BitBtn1"), Qt::LeftButton);

  // The close comes while the run lets the window handle its pending messages.
  bool inputTaken = true, watchedGrey = true;
  // Both flags start true, so a timer that never fired during the run fails the test. The lambda
  // checks that the input controls are disabled while the list and progress bar stay enabled, then
  // tries to close.
  QTimer::singleShot(0, rig.window.get(), [&] {
    inputTaken = rig.Find<QPushButton>("BitBtn2")->isEnabled() || rig.Find<QPushButton>("BitBtn4")->isEnabled() ||
                 rig.window->MenuBar()->isEnabled() || rig.Find<QComboBox>("SelDevice")->isEnabled();
    watchedGrey =
        !rig.Find<QListWidget>("ListBox1")->isEnabled() || !rig.Find<QProgressBar>("ProgressBar1")->isEnabled();
    rig.window->close();
  });
  qt::TBoxes::QueueAnswer(QMessageBox::Ok);
  QTest::mouseClick(rig.Find<QPushButton>("BitBtn2"), Qt::LeftButton);
  QVERIFY(rig.window->isVisible());
  bool refused = false;
  // The refusal text may be in any recorded box, not only the last.
  for (const auto& box : qt::TBoxes::Shown()) refused = refused || box.text.contains("still running");
  QVERIFY(refused);
  QCOMPARE(rig.window->Form().LastRun(), ERunOutcome::Completed);
  QVERIFY(!inputTaken);
  QVERIFY(!watchedGrey);
  QVERIFY(rig.Find<QPushButton>("BitBtn2")->isEnabled());
  // The refusal waited for nobody: the run went on to its end with the notice still open.
  QMessageBox* notice = nullptr;
  // The notice is found among top-level widgets; it must be visible and non-modal, so the run went
  // on without waiting for it.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text().contains("still running")) notice = box;
  }
  QVERIFY(notice && notice->isVisible() && !notice->isModal());
  notice->close();
  rig.window->close();  // after the run it closes
  QVERIFY(!rig.window->isVisible());
}

void TestMainWindow::secondInstanceRaisesTheFirst() {
  QTemporaryDir runtime;
  // Every child gets a private runtime and config folder, so its lock file and settings can't meet
  // those of other processes. YFSFLASH_SIMULATE points at a drives file with one simulated drive.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());  // offscreen, or xcb on Xvfb
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("XDG_CONFIG_HOME", runtime.path());
  const QString drives = runtime.filePath("drives.ini");
  QFile f(drives);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("[Drive 0]\nProduct=SIM\n");
  f.close();
  env.insert("YFSFLASH_SIMULATE", drives);

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(YFSFLASH_EXECUTABLE, {});
  QVERIFY(first.waitForStarted());
  // Wait until the first holds its lock file.
  QTRY_VERIFY_WITH_TIMEOUT(QDir(runtime.path()).entryList({"yfsflash-*.lock"}).size() == 1, 10000);
  QTest::qWait(300);

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(YFSFLASH_EXECUTABLE, {});
  // The second instance exits with code 0 after telling the first to come to the front.
  QVERIFY(second.waitForFinished(10000));
  QCOMPARE(second.exitCode(), 0);
  QByteArray said;
  // readAllStandardOutput returns only new output, so said collects it across polls.
  QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("come to the front"), 10000);
  QCOMPARE(first.state(), QProcess::Running);
  first.kill();  // dies without removing its lock
  first.waitForFinished();

  // The lock of the dead instance does not keep the next start from running.
  QProcess third;
  third.setProcessEnvironment(env);
  third.start(YFSFLASH_EXECUTABLE, {});
  QVERIFY(third.waitForStarted());
  // Still running after 1.5 s shows the third start did not exit as a second instance, even though
  // the killed first one left its lock file behind.
  QVERIFY(!third.waitForFinished(1500));
  QCOMPARE(third.state(), QProcess::Running);
  third.kill();
  third.waitForFinished();
}

QTEST_MAIN(TestMainWindow)
// What the restart request has to say reaches a user who started the window from the desktop.
void TestMainWindow::restartReportsAreShown() {
  // Clears the recorded boxes before the check, so exactly one box is expected.
  qt::TBoxes::Reset();
  qt::TBoxes::SetUnattended(true);
  std::ostringstream out;
  qt::TQtPlatform platform(true, out);
  platform.RequestRestart();
  const std::string line = "Restart requested: the drives are simulated, so the machine is not restarted.";
  // The same line goes to the stream and into an information box.
  QCOMPARE(out.str(), line + "\n");
  const auto& shown = qt::TBoxes::Shown();
  QCOMPARE(shown.size(), size_t(1));
  QCOMPARE(shown[0].text, QString::fromStdString(line));
  QCOMPARE(shown[0].icon, QMessageBox::Information);
}

// With the face the bootstrap installs, no caption is cut at its control's edge.
void TestMainWindow::captionsFitTheirControls() {
  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  // Each label's text must fit the width inside its frame.
  for (const char* name : {"Label1"}) {
    auto* label = rig.Find<QLabel>(name);
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
  }
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn4"}) {
    auto* button = rig.Find<QPushButton>(name);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // The needed width is the style's push-button size for the text without '&', plus the icon and
    // 4 pixels; it must not exceed the button's width.
    const QSize needed = button->style()->sizeFromContents(
        QStyle::CT_PushButton, &option,
        QSize(
            button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + option.iconSize.width() + 4,
            button->fontMetrics().height()),
        button);
    QVERIFY2(needed.width() <= button->width(), name);
  }
  auto* verify = rig.Find<QCheckBox>("check_verify");
  QVERIFY(verify->sizeHint().width() <= verify->width());
  for (const char* name : {"GroupBox1", "GroupBox2"}) {
    auto* box = rig.Find<QGroupBox>(name);
    // A group box title plus 16 pixels must fit the box's width.
    QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) + 16 <= box->width(), name);
  }
  QCOMPARE(QFontInfo(w.font()).family(), QString("Liberation Sans"));
}

// With its caption switched off the window has no title at all, not the program's name.
void TestMainWindow::titleIsReallyEmptyOnX() {
  // ShowCaption=0 must leave both the Qt title and the title on X empty; value_or makes a missing
  // X title fail the comparison.
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (the run under Xvfb)");
  SWindowRig rig("[Main]\r\nShowCaption=0\r\n");
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCOMPARE(w.windowTitle(), QString());
  QCOMPARE(qt::NativeTitle(w).value_or("not on X"), QString());

  // A window with default parameters gets the full program title on X.
  SWindowRig named;
  named.adapter.AddDrive(Maker());
  qt::TMainWindow& v = named.Open();
  QVERIFY(QTest::qWaitForWindowExposed(&v));
  QCOMPARE(qt::NativeTitle(v).value_or("not on X"), QString("Yaro Flash YFS3 Utility v5.04c 2005/05/04"));
}

// On a 1024 x 768 screen the window, menu rows included, fits whole, at its fixed width.
void TestMainWindow::windowFitsTheScreen() {
  // Under Xvfb the screen is 1024 x 768. The window is 386 wide and as tall as the menu rows plus
  // 554, the frame fits the screen, and equal minimum and maximum sizes prevent resizing.
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (the run under Xvfb)");
  SWindowRig rig;
  rig.adapter.AddDrive(Maker());
  qt::TMainWindow& w = rig.Open();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const QRect screen = w.screen()->geometry();
  QCOMPARE(screen.size(), QSize(1024, 768));
  QCOMPARE(w.width(), 386);
  QCOMPARE(w.height(), w.MenuBar()->height() + 554);
  QVERIFY(screen.contains(w.frameGeometry()));
  QCOMPARE(w.minimumSize(), w.maximumSize());  // the user cannot resize it
}

#include "test_mainwindow.moc"
