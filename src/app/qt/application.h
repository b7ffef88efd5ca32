#pragma once
// The application object: an exception that escapes an event handler is shown in a message
// box and the program goes on.

#include <QApplication>

namespace yfs::qt {

class TApplication final : public QApplication {
 public:
  TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace yfs::qt
