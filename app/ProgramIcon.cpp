#include "app/ProgramIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmor {

QIcon ProgramIcon() {
  // NOTE: drawn here rather than loaded through QIcon's SVG engine, which is a plugin the
  // program may be installed without; the renderer is linked in.
  QSvgRenderer renderer(QStringLiteral(":/velmor/icons/velmor.svg"));
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

void InstallProgramIcon() {
  QGuiApplication::setWindowIcon(ProgramIcon());
}

}  // namespace velmor
