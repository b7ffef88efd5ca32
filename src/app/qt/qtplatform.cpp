#include "qtplatform.h"

#include <unistd.h>

#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QString>

#include "boxes.h"

namespace yfs::qt {

void TQtPlatform::Report(const std::string& line) {
  TLinuxPlatform::Report(line);
  QMessageBox box(QMessageBox::Information, QApplication::applicationName(), QString::fromStdString(line),
                  QMessageBox::Ok);
  TBoxes::Run(box);
}

bool TQtPlatform::AcquireSingleInstance(const std::string& name) {
  const QString serverName = QString::fromStdString(name + "-" + std::to_string(::getuid()));
  lock_ = std::make_unique<QLockFile>(QString::fromStdString(InstanceLockPath(name)));
  // A lock whose process is gone is stale and taken over; its age alone never counts.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(200)) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (socket.waitForConnected(1000)) {
      socket.write("raise\n");
      socket.flush();
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
    }
    return false;
  }
  server_ = std::make_unique<QLocalServer>();
  QLocalServer::removeServer(serverName);  // a socket left by a crashed instance
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(serverName);
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      auto serve = [this, peer] {
        if (peer->bytesAvailable() == 0) return;
        if (peer->readAll().startsWith("raise") && raise_) raise_();
        peer->disconnect();
        peer->deleteLater();
      };
      QObject::connect(peer, &QLocalSocket::readyRead, serve);
      serve();  // the request may have arrived with the connection
    }
  });
  return true;
}

}  // namespace yfs::qt
