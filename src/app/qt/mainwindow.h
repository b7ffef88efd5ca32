/*
 * Declares the Qt main window, which owns the program's form logic in form_ and acts as its view:
 * TMainForm reads and changes the controls through the IView and IFlashView overrides, and the
 * window passes its own events, such as creation and close, on to it. The constructor takes
 * everything TMainForm's constructor needs except the view, and the window fills that part itself.
 * Controls are built by name from the layout table in window_layout.h. Commands live in a
 * TWrappingMenuBar and are looked up by EMenu through actions_. Qt may call closeEvent at any
 * time, and the window then asks the form whether it may close.
 */
#pragma once
// MainForm: the controls of the window, the view the logic draws on, and the events forwarded
// to TMainForm. No decision of the program is made here.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <map>
#include <memory>

#include "app/mainflash.h"
#include "window_layout.h"
#include "wrapping_menu.h"

namespace yfs::qt {

class TMainWindow final : public QMainWindow, public IView {
  Q_OBJECT

 public:
  // Takes the startup data by value, so the window and its form keep their own copy after
  // construction.
  TMainWindow(TAtapiImp& atapi, IPlatform& platform, SStartupData startup, const std::string& title);

  // The window's creation event: start-up runs before the window is shown.
  void Create();
  TMainForm& Form() { return form_; }
  // Uses at(), so asking for an item that BuildMenu did not create throws std::out_of_range
  // instead of returning null.
  QAction* MenuAction(EMenu item) const { return actions_.at(item); }
  TWrappingMenuBar* MenuBar() const { return menuBar_; }

  // IFlashView
  void AddLine(const std::string& line) override;
  void DeleteFirstLine() override;
  int LineCount() const override;
  int ProgressPosition() const override;
  void SetProgressPosition(int position) override;
  void ProcessMessages() override;
  void ShowMessage(const std::string& text) override;
  // IView
  void SetCaption(const std::string& caption) override;
  void SetEnabled(EControl control, bool enabled) override;
  void SetFileAreaVisible(bool visible) override;
  void ClearList() override;
  void SetListIndex(int index) override;
  void RepaintList() override;
  void ClearSelector() override;
  void AddSelectorItem(const std::string& item) override;
  void SetSelectorIndex(int index) override;
  int SelectorIndex() const override;
  int SelectorCount() const override;
  std::string SelectorItem(int index) const override;
  void SetEditText(EEdit edit, const std::string& text) override;
  std::string EditText(EEdit edit) const override;
  void SetStatusText(const std::string& text) override;
  void SetMenuVisible(EMenu item, bool visible) override;
  void SetMenuChecked(EMenu item, bool checked) override;
  void SetMenuTag(EMenu item, int tag) override;
  void SetVerifyChecked(bool checked) override;
  bool VerifyChecked() const override;
  void ErrorBox(const std::string& text) override;
  bool Question(const std::string& text) override;
  std::optional<std::string> OpenFileDialog() override;
  std::optional<std::string> SaveFileDialog() override;
  void CloseWindow() override;

  void BringToFront();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A control of the layout table, placed, captioned and in its font under its parent.
  template <typename T>
  T* Make(const char* name);
  void BuildControls();
  void BuildMenu();
  // Maps an EControl to the widget it stands for; SetEnabled relies on this lookup.
  QWidget* Control(EControl control) const;

  TMainForm form_;
  std::string title_;
  QWidget* client_;
  QGroupBox* groupBox1_;
  QComboBox* selDevice_;
  QFrame* panel2_;
  QGroupBox* groupBox2_;
  QLineEdit* edit1_;
  QPushButton* bitBtn1_;
  QCheckBox* checkVerify_;
  QLabel* label1_;
  QLineEdit* edit2_;
  QFrame* panel1_;
  QPushButton* bitBtn2_;
  QPushButton* bitBtn4_;
  QListWidget* listBox1_;
  QStatusBar* statusBar1_;
  QLabel* statusPanel_;
  QProgressBar* progressBar1_;
  TWrappingMenuBar* menuBar_ = nullptr;
  // Filled by BuildMenu with one action per menu item; MenuAction and the SetMenu* overrides look
  // items up here.
  std::map<EMenu, QAction*> actions_;
  // Holds each item's checked state by EMenu, apart from the action itself.
  std::map<EMenu, bool> checkMarks_;
  QPointer<QMessageBox> stillRunning_;  // the close refusal while it is shown
  bool closing_ = false;
};

// Takes the same two values as a layout row's pixels and bold fields, so each control's font can
// be made from its table row.
QFont UiFont(int pixelHeight, bool bold);

}  // namespace yfs::qt
