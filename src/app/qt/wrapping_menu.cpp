/*
 * Builds a menu bar out of QToolButtons, one per QAction, kept in pairs in entries_. Each time an
 * action changes, Refresh updates its button's check icon and visibility and calls Relayout.
 * Relayout then runs Arrange, which places the visible buttons left to right and starts a new row
 * when one would overflow. Relayout fixes the widget's height to the result. Keyboard handling
 * runs through two filters. An application-wide filter spots Alt pressed and released alone. A
 * filter on the buttons handles the arrow keys, Home, End, Enter and Escape. MoveFocus gives only
 * one button at a time a focus policy that can take focus.
 */
#include "wrapping_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QShortcut>
#include <climits>

namespace yfs::qt {

namespace {

// Sets both the side length of the tick picture and the icon size given to checked buttons.
constexpr int kCheckSize = 12;
// A gap of zero makes rows touch, so a bar of two rows is exactly twice a button's height.
constexpr int kRowGap = 0;

// The style's own menu check mark, drawn once into a picture the buttons show beside their text.
QIcon CheckMarkIcon(const QWidget* widget) {
  QPixmap pixmap(kCheckSize, kCheckSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Takes the pen colour from the palette's ButtonText, so the tick matches the caption text.
  painter.setPen(QPen(widget->palette().color(QPalette::ButtonText), 2));
  // All three points lie inside the 12 by 12 picture.
  const QPointF tick[] = {{2.0, 6.5}, {5.0, 9.5}, {10.5, 2.5}};
  painter.drawPolyline(tick, 3);
  return QIcon(pixmap);
}

}  // namespace

TWrappingMenuBar::TWrappingMenuBar(int width, QWidget* parent) : QWidget(parent), width_(width) {
  setObjectName("MainMenu1");
  // Commands packed as a menu bar packs them: no frames, a few pixels around each caption.
  setStyleSheet(
      "QToolButton { padding: 1px 5px; margin: 0px; border: none; }"
      "QToolButton:hover, QToolButton:focus { background: palette(highlight);"
      " color: palette(highlighted-text); }");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  checked_ = CheckMarkIcon(this);
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  // With WindowShortcut, F10 works wherever the focus is in this window, not only when the bar has
  // it.
  f10->setContext(Qt::WindowShortcut);
  connect(f10, &QShortcut::activated, this, [this] { MoveFocus(0); });
  // Filters key events for every object in the application. This is needed to see Alt wherever
  // focus is; eventFilter then ignores windows other than this one.
  qApp->installEventFilter(this);
}

QAction* TWrappingMenuBar::AddCommand(const QString& caption) {
  auto* action = new QAction(caption, this);
  addAction(action);
  auto* button = new QToolButton(this);
  button->setFont(font());  // a style sheet's buttons would take the application's font
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setFocusPolicy(Qt::NoFocus);  // reached by F10 and the arrows, not by Tab
  button->installEventFilter(this);
  entries_.push_back({action, button});
  // The changed signal fires on setChecked, setVisible and caption changes. The entry is found
  // again by the action's pointer.
  connect(action, &QAction::changed, this, [this, action] {
    for (SEntry& e : entries_) {
      if (e.action == action) Refresh(e);
    }
  });
  // Applies the action's initial state and recomputes the height right away.
  Refresh(entries_.back());
  return action;
}

QToolButton* TWrappingMenuBar::ButtonOf(const QAction* action) const {
  for (const SEntry& e : entries_) {
    if (e.action == action) return e.button;
  }
  return nullptr;
}

void TWrappingMenuBar::Refresh(SEntry& entry) {
  // The check marks show the start-up's values and rarely change: a command gets the room for
  // its mark only while it is checked.
  const bool marked = entry.action->isCheckable() && entry.action->isChecked();
  entry.button->setToolButtonStyle(marked ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
  // Sets the icon size even when the button shows text only, so checking it later adds no layout
  // change beyond the icon itself.
  entry.button->setIconSize(QSize(kCheckSize, kCheckSize));
  entry.button->setIcon(marked ? checked_ : QIcon());
  entry.button->setVisible(entry.action->isVisible());
  Relayout();
}

// Example at width 386 with visible buttons 100, 150 and 140 wide: x goes 0, 100, 250. Since 250 +
// 140 > 386, the third button starts row 2 at x = 0. The result is two rows and a height of both
// rows' tallest buttons added together.
int TWrappingMenuBar::Arrange(int width, bool move) const {
  int x = 0, y = 0, rowHeight = 0, rows = 0;
  for (const SEntry& e : entries_) {
    if (!e.action->isVisible()) continue;
    const QSize size = e.button->sizeHint();
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += rowHeight + kRowGap;
      rowHeight = 0;
    }
    if (x == 0) ++rows;
    if (move) e.button->setGeometry(x, y, std::min(size.width(), width), size.height());
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
  // Only a placing pass records the row count, so heightForWidth and sizeHint queries leave
  // RowCount unchanged.
  if (move) const_cast<TWrappingMenuBar*>(this)->rows_ = rows;
  // Returns 0 when no action is visible.
  return y + rowHeight;
}

int TWrappingMenuBar::heightForWidth(int width) const { return Arrange(width, false); }

QSize TWrappingMenuBar::sizeHint() const { return {width_, Arrange(width_, false)}; }

void TWrappingMenuBar::Relayout() {
  // A fixed height stops the parent layout from stretching or shrinking the bar away from the rows
  // it needs.
  setFixedHeight(Arrange(width_, true));
  updateGeometry();
}

void TWrappingMenuBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Places the buttons at the real width, which can differ from the width_ used by Relayout and
  // sizeHint.
  Arrange(width(), true);
}

void TWrappingMenuBar::MoveFocus(int step) {
  std::vector<QToolButton*> shown;
  int current = -1;
  for (const SEntry& e : entries_) {
    // Hidden and disabled buttons are skipped, so the focus never lands on them.
    if (!e.action->isVisible() || !e.button->isEnabled()) continue;
    if (e.button->hasFocus()) current = static_cast<int>(shown.size());
    shown.push_back(e.button);
  }
  if (shown.empty()) return;
  // Entering the bar remembers the widget that had focus, so Escape can return to it.
  if (current < 0) {
    focusBefore_ = QApplication::focusWidget();
    current = 0;
  } else {
    const int n = static_cast<int>(shown.size());
    // Example with n = 4, current 0 and step -1: ((-1 % 4) + 4) % 4 = 3, which wraps to the last
    // button. INT_MAX and INT_MIN jump to the last and first buttons, and a step of 0 keeps the
    // current button.
    current = step == INT_MAX ? n - 1 : step == INT_MIN ? 0 : ((current + step) % n + n) % n;
  }
  // Only the focused button gets StrongFocus, so Tab and clicks cannot leave focus on any other
  // command.
  for (QToolButton* b : shown) b->setFocusPolicy(Qt::NoFocus);
  shown[static_cast<size_t>(current)]->setFocusPolicy(Qt::StrongFocus);
  shown[static_cast<size_t>(current)]->setFocus(Qt::ShortcutFocusReason);
}

bool TWrappingMenuBar::eventFilter(QObject* watched, QEvent* event) {
  // Alt pressed and released alone, in this window: as a menu bar does, enter the bar.
  static bool altAlone = false;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ours = watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window();
    if (event->type() == QEvent::KeyPress) {
      // Every key press resets the flag. It stays set only for a press of Alt with no other
      // modifier in this window, so Alt+key combinations do not enter the bar.
      altAlone = key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier && ours;
    } else if (key->key() == Qt::Key_Alt && altAlone && ours && !key->isAutoRepeat()) {
      altAlone = false;
      if (isEnabled()) MoveFocus(0);
      // Returns false so the Alt release still reaches its target.
      return false;
    }
  }
  auto* button = qobject_cast<QToolButton*>(watched);
  // From here on only key presses on this bar's own buttons are handled.
  if (!button || button->parent() != this || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Left:
      MoveFocus(-1);
      return true;
    case Qt::Key_Right:
      MoveFocus(1);
      return true;
    case Qt::Key_Home:
      MoveFocus(INT_MIN);
      return true;
    case Qt::Key_End:
      MoveFocus(INT_MAX);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      button->click();
      return true;
    case Qt::Key_Escape: {
      // Resets every button to NoFocus. focusBefore_ is a QPointer, so if that widget was deleted
      // it is null and no focus moves.
      for (const SEntry& e : entries_) e.button->setFocusPolicy(Qt::NoFocus);
      if (focusBefore_) focusBefore_->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace yfs::qt
