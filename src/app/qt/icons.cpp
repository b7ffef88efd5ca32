/*
 * Draws the program icon and the three button pictures with QPainter on transparent pixmaps, so
 * none of them is read from a file. ButtonIcon pairs a coloured drawing for the Normal state with
 * a grey one for Disabled. ProgramIcon draws one design in 64-unit coordinates at 16, 32 and 64
 * pixels and gathers the results in one icon.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace yfs::qt {

namespace {

QPixmap Canvas(int size) {
  // A new QPixmap's contents are undefined, so it is filled with transparency before drawing.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Each picture in colour, and again in grey for the disabled button.
QPixmap DrawButton(EButtonPicture picture, bool enabled) {
  QPixmap pixmap = Canvas(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor grey(150, 150, 150);
  switch (picture) {
    case EButtonPicture::Load:  // an open folder
      p.setPen(QPen(enabled ? QColor(120, 80, 0) : grey, 1));
      p.setBrush(enabled ? QColor(240, 200, 80) : QColor(210, 210, 210));
      p.drawRect(1, 4, 13, 10);
      p.drawRect(1, 2, 6, 2);
      break;
    case EButtonPicture::Start: {  // a play triangle
      QPainterPath path;
      path.moveTo(3, 2);
      path.lineTo(14, 8);
      path.lineTo(3, 14);
      path.closeSubpath();
      p.fillPath(path, enabled ? QColor(20, 150, 40) : grey);
      break;
    }
    case EButtonPicture::Exit:  // a cross
      p.setPen(QPen(enabled ? QColor(200, 30, 30) : grey, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      break;
  }
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 64-unit design onto the pixmap: at 16 pixels s is 0.25, so the 56-unit
    // disc spans 14 pixels.
    const double s = size / 64.0;
    // A disc with a chip on it.
    p.setBrush(QColor(200, 210, 225));
    p.setPen(QPen(QColor(60, 70, 90), 2 * s));
    p.drawEllipse(QRectF(4 * s, 4 * s, 56 * s, 56 * s));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(26 * s, 26 * s, 12 * s, 12 * s));
    p.setBrush(QColor(30, 90, 160));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(34 * s, 34 * s, 24 * s, 24 * s));
    p.setPen(QPen(QColor(240, 200, 60), 2 * s));
    // Three pins stand at x = 38, 45 and 52 units, from 30 down to the chip's top edge at 34.
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF((38 + 7 * i) * s, 30 * s), QPointF((38 + 7 * i) * s, 34 * s));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Qt picks the Disabled pixmap by itself when the button is disabled.
QIcon ButtonIcon(EButtonPicture picture) {
  QIcon icon;
  icon.addPixmap(DrawButton(picture, true), QIcon::Normal);
  icon.addPixmap(DrawButton(picture, false), QIcon::Disabled);
  return icon;
}

}  // namespace yfs::qt
