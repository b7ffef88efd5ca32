#pragma once
// The boxes and file dialogs of the window. Tests queue their answers before the click that
// opens them, and read back what was shown.

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace yfs::qt {

struct SShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

struct SShownDialog {
  bool save;
  QStringList filters;
  QString selectedFilter;
  QString defaultSuffix;
};

class TBoxes {
 public:
  // Answers for the next questions and dialogs, in order; without one, an unattended run
  // answers Cancel (or no file), an attended one shows the box. Boxes with OK alone take none.
  static void QueueAnswer(QMessageBox::StandardButton answer);
  static void QueueFile(std::optional<QString> file);
  static void SetUnattended(bool unattended);
  static void Reset();
  static const std::vector<SShownBox>& Shown();
  static const std::vector<SShownDialog>& Dialogs();

  static QMessageBox::StandardButton Run(QMessageBox& box);
  // Shows a box that waits for nobody: what called it goes on at once. The box deletes itself
  // when closed.
  static void Notice(QMessageBox* box);
  static std::optional<QString> Run(QFileDialog& dialog, bool save);
};

QMessageBox* MakeErrorBox(QWidget* parent, const QString& text);
QMessageBox* MakeQuestionBox(const QString& text);
QMessageBox* MakeMessageBox(QWidget* parent, const QString& title, const QString& text);
// "YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*" as Qt name filters.
QStringList QtNameFilters(const std::string& filter);

}  // namespace yfs::qt
