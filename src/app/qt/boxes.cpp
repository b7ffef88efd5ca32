/*
 * Records each message box and file dialog the window opens and answers it in one of three ways:
 * from answers queued ahead of time, with Cancel or no file when the run is unattended, or by
 * showing it to the user. All of this state sits in one process-wide script object. Queued answers
 * and files are taken first-in first-out, one per question or dialog. Reset empties the queues and
 * records but keeps the unattended setting, so a test harness can clear between cases without
 * switching modes.
 */
#include "boxes.h"

#include "app/texts.h"

namespace yfs::qt {

namespace {

// The queues are consumed from the front; shown and dialogs only grow until Reset.
struct SScript {
  std::deque<QMessageBox::StandardButton> answers;
  std::deque<std::pair<bool, QString>> files;  // (a file was chosen, which)
  bool unattended = false;
  std::vector<SShownBox> shown;
  std::vector<SShownDialog> dialogs;
};

// A function-local static, made on first use and shared by every TBoxes call in the process.
SScript& Script() {
  static SScript script;
  return script;
}

}  // namespace

void TBoxes::QueueAnswer(QMessageBox::StandardButton answer) { Script().answers.push_back(answer); }
void TBoxes::QueueFile(std::optional<QString> file) {
  Script().files.emplace_back(file.has_value(), file.value_or(QString()));
}
void TBoxes::SetUnattended(bool unattended) { Script().unattended = unattended; }
// Copying unattended out and back keeps it across the wholesale reset of the other fields.
void TBoxes::Reset() {
  const bool unattended = Script().unattended;
  Script() = SScript{};
  Script().unattended = unattended;
}
const std::vector<SShownBox>& TBoxes::Shown() { return Script().shown; }
const std::vector<SShownDialog>& TBoxes::Dialogs() { return Script().dialogs; }

// A box counts as a question only if it has a Cancel button. Example: an OK-only box while an
// answer is queued returns Ok and leaves that answer for the next question; an OK/Cancel box with
// an empty queue returns Cancel when unattended and is shown otherwise.
QMessageBox::StandardButton TBoxes::Run(QMessageBox& box) {
  SScript& s = Script();
  s.shown.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
  // Queued answers are for questions; a box with OK alone is simply acknowledged.
  const bool question = box.standardButtons().testFlag(QMessageBox::Cancel);
  // An OK-only box with no queued answer in an attended run falls through to exec below and is
  // really shown.
  if (!question && (s.unattended || !s.answers.empty())) return QMessageBox::Ok;
  if (!s.answers.empty()) {
    const auto answer = s.answers.front();
    s.answers.pop_front();
    return answer;
  }
  if (s.unattended) return QMessageBox::Cancel;
  const int result = box.exec();
  // Closing the box any other way than with OK counts as Cancel.
  return result == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Cancel;
}

// Recorded like Run, but it consumes no queued answer and returns at once, as the box is
// non-modal.
void TBoxes::Notice(QMessageBox* box) {
  Script().shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
  box->setAttribute(Qt::WA_DeleteOnClose, true);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

// A queued entry of (false, empty) stands for a cancelled dialog; the filters and suffix are
// recorded before any answer, so tests see them either way.
std::optional<QString> TBoxes::Run(QFileDialog& dialog, bool save) {
  SScript& s = Script();
  s.dialogs.push_back({save, dialog.nameFilters(), dialog.selectedNameFilter(), dialog.defaultSuffix()});
  if (!s.files.empty()) {
    const auto [chosen, file] = s.files.front();
    s.files.pop_front();
    if (!chosen) return std::nullopt;
    return file;
  }
  if (s.unattended) return std::nullopt;
  // Cancelling, or accepting with no file selected, both give no file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

QMessageBox* MakeErrorBox(QWidget* parent, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, kErrorBoxCaption, text, QMessageBox::Ok, parent);
  // Not deleted on close: the caller owns the box and deletes it, as ErrorBox does through
  // unique_ptr.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  return box;
}

QMessageBox* MakeQuestionBox(const QString& text) {
  // No owner window: the main window is disabled while the run asks.
  auto* box =
      new QMessageBox(QMessageBox::Warning, kQuestionBoxCaption, text, QMessageBox::Ok | QMessageBox::Cancel, nullptr);
  // Enter confirms with OK; Escape or closing the box returns Cancel, which Run reports as Cancel.
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

QMessageBox* MakeMessageBox(QWidget* parent, const QString& title, const QString& text) {
  return new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
}

// Turns "description|patterns|description|patterns" pairs into Qt filters. Example: "All File
// (*.*)|*.*" gives "All File (*)". Anything from the first "(" of a description on is dropped and
// the patterns are put back in parentheses. A final part with no partner is ignored by i + 1 <
// size.
QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const int paren = description.indexOf('(');
    if (paren >= 0) description = description.left(paren);
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // "*.*" names every file on Windows; Qt's "*" does that here.
    for (QString& p : patterns) {
      if (p == "*.*") p = "*";
    }
    filters << description.trimmed() + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

}  // namespace yfs::qt
