/*
 * Builds the main window: places its controls by name from a layout table, wires their signals and
 * the menu commands to the form object form_, and carries out the view calls the form makes back.
 * Those calls cover the message list, drive selector, edits, status panel, progress bar, boxes and
 * file dialogs. Text crosses between std::string and QString as Latin-1. The form's start-up runs
 * only in Create, which main calls after construction and before the window is shown. While the
 * form reports a run in progress, close requests are refused.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLayout>
#include <QStyledItemDelegate>
#include <iostream>
#include <memory>

#include "app/caption.h"
#include "boxes.h"
#include "icons.h"
#include "native_title.h"

namespace yfs::qt {

namespace {

// Lines of one fixed height, as the layout gives a list.
class TFixedHeightDelegate final : public QStyledItemDelegate {
 public:
  TFixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Keeps the width the style computes and forces only the height.
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

// A null caption leaves the widget's own text. Each qobject_cast succeeds only for its own type,
// so at most one setter applies.
void SetControlCaption(QWidget* widget, const char* caption) {
  if (!caption) return;
  if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(caption);
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(caption);
  if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(caption);
}

}  // namespace

QFont UiFont(int pixelHeight, bool bold) {
  QFont font;
  // The designed face where the system has it; otherwise a face with its metrics (Liberation
  // Sans measures as Arial does, so the captions fit their rectangles), then any sans-serif.
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  // Pixel size rather than point size, so the height stays the same at any screen resolution.
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// form_ is handed *this before any control exists. Nothing here calls into the form; that happens
// first in Create.
TMainWindow::TMainWindow(TAtapiImp& atapi, IPlatform& platform, SStartupData startup, const std::string& title)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint),
      form_(atapi, *this, platform, startup, title),
      title_(title) {
  setObjectName("MainForm");
  setWindowIcon(ProgramIcon());
  setFont(UiFont(14, false));
  BuildControls();
  BuildMenu();
  // The fixed size constraint makes the window follow the client area's fixed size, so
  // SetFileAreaVisible shrinking the client area also shrinks the window.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Looks the control up in the layout table by name. A parent other than the client area is found
// by object name, so it must already have been made. The asserts check this only in debug builds.
template <typename T>
T* TMainWindow::Make(const char* name) {
  const SControlLayout* c = ControlLayout(name);
  Q_ASSERT(c);
  QWidget* parent = c->parent == std::string_view("ClientArea") ? client_ : client_->findChild<QWidget*>(c->parent);
  Q_ASSERT(parent);
  auto* widget = new T(parent);
  widget->setObjectName(c->name);
  widget->setGeometry(c->x, c->y, c->width, c->height);
  widget->setFont(UiFont(c->pixels, c->bold));
  SetControlCaption(widget, c->caption);
  return widget;
}

void TMainWindow::BuildControls() {
  client_ = new QWidget(this);
  client_->setObjectName("ClientArea");
  client_->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client_);

  groupBox1_ = Make<QGroupBox>("GroupBox1");
  selDevice_ = Make<QComboBox>("SelDevice");
  selDevice_->setEditable(false);
  // Sets the height of each line in the selector's drop-down list; the delegate is owned by the
  // selector.
  selDevice_->setItemDelegate(new TFixedHeightDelegate(16, selDevice_));
  selDevice_->setEnabled(false);

  panel2_ = Make<QFrame>("Panel2");
  panel2_->setFrameShape(QFrame::NoFrame);
  groupBox2_ = Make<QGroupBox>("GroupBox2");
  edit1_ = Make<QLineEdit>("Edit1");
  edit1_->setReadOnly(true);
  edit1_->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
  bitBtn1_ = Make<QPushButton>("BitBtn1");
  bitBtn1_->setIcon(ButtonIcon(EButtonPicture::Load));
  checkVerify_ = Make<QCheckBox>("check_verify");
  label1_ = Make<QLabel>("Label1");
  edit2_ = Make<QLineEdit>("Edit2");
  QPalette navy = edit2_->palette();
  navy.setColor(QPalette::Text, QColor(0, 0, 128));
  edit2_->setPalette(navy);

  panel1_ = Make<QFrame>("Panel1");
  panel1_->setFrameShape(QFrame::NoFrame);
  bitBtn2_ = Make<QPushButton>("BitBtn2");
  bitBtn2_->setIcon(ButtonIcon(EButtonPicture::Start));
  bitBtn2_->setEnabled(false);
  bitBtn4_ = Make<QPushButton>("BitBtn4");
  bitBtn4_->setIcon(ButtonIcon(EButtonPicture::Exit));

  listBox1_ = Make<QListWidget>("ListBox1");
  listBox1_->setUniformItemSizes(true);

  statusBar1_ = Make<QStatusBar>("StatusBar1");
  statusBar1_->setSizeGripEnabled(false);
  statusPanel_ = new QLabel(statusBar1_);
  statusPanel_->setObjectName("StatusPanel0");
  statusPanel_->setFixedWidth(50);
  statusBar1_->addWidget(statusPanel_);
  progressBar1_ = Make<QProgressBar>("ProgressBar1");
  progressBar1_->setRange(0, kProgressMax);
  progressBar1_->setTextVisible(false);

  // activated fires only on a user's choice, not on setCurrentIndex, so SetSelectorIndex in the
  // matching code does not call SelDeviceChange.
  connect(selDevice_, qOverload<int>(&QComboBox::activated), this, [this](int) { form_.SelDeviceChange(); });
  connect(checkVerify_, &QCheckBox::clicked, this, [this] { form_.check_verifyClick(); });
  connect(bitBtn1_, &QPushButton::clicked, this, [this] { form_.BitBtn1Click(); });
  connect(bitBtn2_, &QPushButton::clicked, this, [this] {
    form_.BitBtn2Click();
    // Asked after the run returns, so the line comes after every line the run added.
    if (const auto failed = form_.LastRunFailedCommand()) AddLine(kLastFailedCommandLine + *failed);
  });
  connect(bitBtn4_, &QPushButton::clicked, this, [this] { form_.BitBtn4Click(); });
}

// The menu is built from the settings of the default parameters. actions_ maps each menu item to
// its action for the SetMenu calls below.
void TMainWindow::BuildMenu() {
  menuBar_ = new TWrappingMenuBar(kClientWidth, this);
  // As wide as the system's menu font of the design resolution, whose face is narrower than this.
  menuBar_->setFont(UiFont(11, false));
  setMenuWidget(menuBar_);
  SParameter defaults;
  ReadParameterLines(defaults, DefaultParameterLines());
  const auto settings = MenuSettings(defaults);
  for (size_t i = 0; i < settings.size(); ++i) {
    const SMenuSetting& m = settings[i];
    QAction* action = menuBar_->AddCommand(QString::fromUtf8(m.caption));
    action->setObjectName(m.name);
    action->setCheckable(m.hasCheckMark);
    actions_[m.item] = action;
    connect(action, &QAction::triggered, this, [this, item = m.item] {
      // The check marks show start-up's values only; a selection does not change them.
      if (actions_[item]->isCheckable()) actions_[item]->setChecked(checkMarks_[item]);
      switch (item) {
        case EMenu::Silent1:
          form_.Silent1Click();
          break;
        case EMenu::EraseFlashROM1:
          form_.EraseFlashROM1Click();
          break;
        case EMenu::IDEFlash1:
          form_.IDEFlash1Click();
          break;
        case EMenu::Drive1:
          form_.Drive1Click();
          break;
        case EMenu::OverwriteReservedBlocks1:
          form_.OverwriteReservedBlocks1Click();
          break;
        case EMenu::KeepUnusedBlocks1:
          form_.KeepUnusedBlocks1Click();
          break;
        case EMenu::RepeatIDEFlashTimes1:
          form_.RepeatIDEFlashTimes1Click();
          break;
        case EMenu::OutputDefaultParameterFile1:
          form_.OutputDefaultParameterFile1Click();
          break;
        default:
          // Items with no case here do nothing when chosen.
          break;  // the other ten commands have no handler
      }
    });
  }
}

void TMainWindow::Create() { form_.FormCreate(); }

// Selecting the last row scrolls to the newest line. The immediate repaint shows it even while a
// run is not returning to the event loop.
void TMainWindow::AddLine(const std::string& line) {
  auto* item = new QListWidgetItem(QString::fromLatin1(line.data(), static_cast<int>(line.size())));
  item->setSizeHint(QSize(kClientWidth - 4, 20));
  listBox1_->addItem(item);
  listBox1_->setCurrentRow(listBox1_->count() - 1);
  listBox1_->repaint();
}

void TMainWindow::DeleteFirstLine() {
  // takeItem hands ownership back, so the item is deleted here. On an empty list nothing happens.
  if (listBox1_->count() > 0) delete listBox1_->takeItem(0);
}

int TMainWindow::LineCount() const { return listBox1_->count(); }
int TMainWindow::ProgressPosition() const { return progressBar1_->value(); }
void TMainWindow::SetProgressPosition(int position) { progressBar1_->setValue(position); }
// Paint, timer and close events are handled, but clicks and keys are not. closeEvent relies on
// this to be reached during a run.
void TMainWindow::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void TMainWindow::ShowMessage(const std::string& text) {
  std::unique_ptr<QMessageBox> box(
      MakeMessageBox(nullptr, QString::fromStdString(title_), QString::fromLatin1(text.c_str())));
  TBoxes::Run(*box);
}

void TMainWindow::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromLatin1(caption.c_str()));
  // Setting an empty title is not enough for the native window title bar; ClearNativeTitle is
  // called as well.
  if (caption.empty()) ClearNativeTitle(*this);
}

void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The native window exists from the first show on: an empty caption set before is made so.
  if (windowTitle().isEmpty()) ClearNativeTitle(*this);
}

// MainForm maps to the window itself; any value not listed gives nullptr.
QWidget* TMainWindow::Control(EControl control) const {
  switch (control) {
    case EControl::MainForm:
      return const_cast<TMainWindow*>(this);
    case EControl::SelDevice:
      return selDevice_;
    case EControl::BitBtn1:
      return bitBtn1_;
    case EControl::BitBtn2:
      return bitBtn2_;
    case EControl::BitBtn4:
      return bitBtn4_;
  }
  return nullptr;
}

// For the whole window only the menu bar, the first group box and the two panels are disabled. The
// list and progress bar are outside them and stay enabled.
void TMainWindow::SetEnabled(EControl control, bool enabled) {
  if (control != EControl::MainForm) {
    Control(control)->setEnabled(enabled);
    return;
  }
  // The window takes no input during a run, but the message list and the progress bar, which
  // the user watches for minutes, stay drawn as they are instead of grey.
  for (QWidget* part : {static_cast<QWidget*>(menuBar_), static_cast<QWidget*>(groupBox1_),
                        static_cast<QWidget*>(panel2_), static_cast<QWidget*>(panel1_)}) {
    part->setEnabled(enabled);
  }
}

// Example: hiding the file area moves every control flagged belowFileArea up by kFileAreaHeight
// and makes the client area that much shorter. Showing it again puts them back at their table
// positions. findChild must find each flagged name.
void TMainWindow::SetFileAreaVisible(bool visible) {
  panel2_->setVisible(visible);
  const int shift = visible ? 0 : kFileAreaHeight;
  for (const auto& c : kWindowLayout) {
    if (c.belowFileArea) client_->findChild<QWidget*>(c.name)->move(c.x, c.y - shift);
  }
  client_->setFixedSize(kClientWidth, kClientHeight - shift);
}

void TMainWindow::ClearList() {
  listBox1_->clear();
  listBox1_->repaint();
}

void TMainWindow::SetListIndex(int index) { listBox1_->setCurrentRow(index); }
void TMainWindow::RepaintList() { listBox1_->repaint(); }
void TMainWindow::ClearSelector() { selDevice_->clear(); }

void TMainWindow::AddSelectorItem(const std::string& item) {
  selDevice_->addItem(QString::fromLatin1(item.data(), static_cast<int>(item.size())));
}

void TMainWindow::SetSelectorIndex(int index) { selDevice_->setCurrentIndex(index); }
int TMainWindow::SelectorIndex() const { return selDevice_->currentIndex(); }
int TMainWindow::SelectorCount() const { return selDevice_->count(); }
// toLatin1 turns characters outside Latin-1 into '?'.
std::string TMainWindow::SelectorItem(int index) const { return selDevice_->itemText(index).toLatin1().toStdString(); }

void TMainWindow::SetEditText(EEdit edit, const std::string& text) {
  (edit == EEdit::Edit1 ? edit1_ : edit2_)->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

std::string TMainWindow::EditText(EEdit edit) const {
  return (edit == EEdit::Edit1 ? edit1_ : edit2_)->text().toLatin1().toStdString();
}

void TMainWindow::SetStatusText(const std::string& text) {
  statusPanel_->setText(QString::fromLatin1(text.c_str()));
  // The panel is 50 pixels wide: the whole line of the selected drive is one hover away.
  statusPanel_->setToolTip(selDevice_->currentIndex() >= 0 ? selDevice_->currentText()
                                                           : QString::fromLatin1(text.c_str()));
}
// at throws std::out_of_range for an item BuildMenu did not add.
void TMainWindow::SetMenuVisible(EMenu item, bool visible) { actions_.at(item)->setVisible(visible); }

void TMainWindow::SetMenuChecked(EMenu item, bool checked) {
  // Stored first, so the triggered handler can restore this mark after Qt toggles it.
  checkMarks_[item] = checked;
  actions_.at(item)->setChecked(checked);
}

void TMainWindow::SetMenuTag(EMenu item, int tag) { actions_.at(item)->setData(tag); }
void TMainWindow::SetVerifyChecked(bool checked) { checkVerify_->setChecked(checked); }
bool TMainWindow::VerifyChecked() const { return checkVerify_->isChecked(); }

void TMainWindow::ErrorBox(const std::string& text) {
  std::unique_ptr<QMessageBox> box(MakeErrorBox(nullptr, QString::fromLatin1(text.c_str())));
  TBoxes::Run(*box);
}

bool TMainWindow::Question(const std::string& text) {
  std::unique_ptr<QMessageBox> box(MakeQuestionBox(QString::fromLatin1(text.c_str())));
  // True only for OK. Cancel, closing the box, or an unattended run with nothing queued all give
  // false.
  return TBoxes::Run(*box) == QMessageBox::Ok;
}

std::optional<std::string> TMainWindow::OpenFileDialog() {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFile accepts only a file that already exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(QtNameFilters(kOpenFilter));
  const auto file = TBoxes::Run(dialog, false);
  if (!file) return std::nullopt;
  return file->toStdString();
}

std::optional<std::string> TMainWindow::SaveFileDialog() {
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(QtNameFilters(kSaveFilter));
  dialog.setDefaultSuffix(QString());  // the file gets exactly the name the user gave
  const auto file = TBoxes::Run(dialog, true);
  if (!file) return std::nullopt;
  return file->toStdString();
}

void TMainWindow::CloseWindow() {
  closing_ = true;
  close();
}

// A minimized window is restored first, because raising alone would leave it minimized.
void TMainWindow::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  std::cout << "yfsflash: another start asked this window to come to the front" << std::endl;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (form_.RunInProgress()) {
    // Ignoring the event keeps the window open and the run going.
    event->ignore();
    // A modal box here would hold the run, which handles this event in its own pauses, until
    // the user answered it: the drive's download would stop halfway.
    if (!stillRunning_) {
      // Only one notice is made; later close attempts just raise it again. Notice sets it to
      // delete itself when closed.
      stillRunning_ = MakeMessageBox(nullptr, QString::fromStdString(title_), kStillRunningText);
      TBoxes::Notice(stillRunning_);
    }
    stillRunning_->raise();
    return;
  }
  // The form's closing work runs before the event is accepted and the window closes.
  form_.FormClose();
  event->accept();
}

}  // namespace yfs::qt
