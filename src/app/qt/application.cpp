#include "application.h"

#include <QMessageBox>
#include <exception>

#include "boxes.h"

namespace yfs::qt {

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, applicationName(), QString::fromLocal8Bit(e.what()), QMessageBox::Ok);
    TBoxes::Run(box);
  } catch (...) {
    // An exception of an unknown type carries no text of its own.
    QMessageBox box(QMessageBox::Critical, applicationName(), QString(), QMessageBox::Ok);
    TBoxes::Run(box);
  }
  return false;
}

}  // namespace yfs::qt
