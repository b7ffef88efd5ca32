#pragma once
// A menu bar whose commands stand directly in it and wrap onto as many rows as the window's
// width needs, as a menu bar of commands without drop-downs does on the platform the window was
// designed for: every command stays visible. A checked command shows its check mark in the bar.
// Keyboard: F10 or Alt alone puts the focus on the first command; Left and Right move, Home
// and End jump, Enter or Space carries the command out, Escape leaves the bar; captions with
// an & keep their Alt+letter mnemonic.

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <vector>

namespace yfs::qt {

class TWrappingMenuBar final : public QWidget {
  Q_OBJECT

 public:
  explicit TWrappingMenuBar(int width, QWidget* parent = nullptr);

  // Adds a command; it is also one of this widget's actions().
  QAction* AddCommand(const QString& caption);
  // The button that stands for an action, for tests and screenshots.
  QToolButton* ButtonOf(const QAction* action) const;
  int RowCount() const { return rows_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct SEntry {
    QAction* action;
    QToolButton* button;
  };
  // Places the visible buttons in rows; returns the height they take at this width.
  int Arrange(int width, bool move) const;
  void Relayout();
  void Refresh(SEntry& entry);
  void MoveFocus(int step);

  int width_;
  int rows_ = 0;
  std::vector<SEntry> entries_;
  QIcon checked_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace yfs::qt
