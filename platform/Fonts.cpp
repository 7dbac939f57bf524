#include "platform/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include "core/Cp1252.h"
#include "core/TextHelpers.h"

namespace velmor {

QString DesktopFamily(std::string_view cName) {
  const std::string upper = UpperAscii(cName);
  if (upper == "ARIAL") return QStringLiteral("Liberation Sans");
  if (upper == "COURIER NEW") return QStringLiteral("Liberation Mono");
  if (upper == "TIMES NEW ROMAN") return QStringLiteral("Liberation Serif");
  return ToUnicode(cName);
}

QFont WindowFont(std::string_view cFamily, int nPointSize, int nWeight) {
  QFont font;
  if (cFamily == "MS Sans Serif") {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  } else {
    font = QFont(DesktopFamily(cFamily));
  }
  font.setPointSize(nPointSize);
  font.setWeight(static_cast<QFont::Weight>(nWeight));
  return font;
}

void InstallProgramFont() {
  QApplication::setFont(WindowFont("MS Sans Serif", 8));
}

void FitCaption(QWidget* oControl, int nWidth) {
  oControl->setFont(QFont());
  QFont font = oControl->font();
  while (oControl->sizeHint().width() > nWidth && font.pointSize() > 6) {
    font.setPointSize(font.pointSize() - 1);
    oControl->setFont(font);
  }
}

}  // namespace velmor
