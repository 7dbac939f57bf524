#include "platform/AboutBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QSysInfo>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "platform/DesktopServices.h"

namespace velmor {

namespace {
QLabel* PlainLabel(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(parent);  // owned by the dialog through its layout
  label->setObjectName(QLatin1String(objectName));
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QString SystemName() {
  const QString name = QSysInfo::prettyProductName();
  return name.isEmpty() ? QSysInfo::productType() : name;
}

QString KernelLine() {
  QString type = QSysInfo::kernelType();  // "linux"
  if (!type.isEmpty()) type[0] = type[0].toUpper();
  return type + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1String(" (") +
         QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
}
}  // namespace

bool ShowAboutBox(const AboutRequest& request) {
  const QString application = ToUnicode(request.cApplication);
  const qsizetype hash = application.indexOf(QLatin1Char('#'));
  const QString titlePart = hash < 0 ? application : application.left(hash);
  const QString firstLine = hash < 0 ? application : application.mid(hash + 1);
  // The message table has no entry for the title; the program speaks these two languages.
  const QString title =
      (MessageLanguage() == "pt" ? QStringLiteral("Sobre ") : QStringLiteral("About ")) + titlePart;

  OwnedDialog<QDialog> dialog(new QDialog(DialogOwner(request.hOwner)));
  dialog->setObjectName(QStringLiteral("aboutBox"));
  dialog->setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
  dialog->setModal(true);

  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation);
  auto* iconLabel = new QLabel(dialog.get());
  iconLabel->setObjectName(QStringLiteral("aboutIcon"));
  const int size = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 3 / 2;
  iconLabel->setPixmap(icon.pixmap(size, size));
  iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  QLabel* applicationLabel = PlainLabel(firstLine, "aboutApplication", dialog.get());
  QFont bold = applicationLabel->font();
  bold.setBold(true);
  applicationLabel->setFont(bold);
  auto* line = new QFrame(dialog.get());
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);

  auto* grid = new QGridLayout(dialog.get());
  grid->addWidget(iconLabel, 0, 0, 4, 1);
  grid->addWidget(applicationLabel, 0, 1);
  grid->addWidget(PlainLabel(SystemName(), "aboutSystem", dialog.get()), 1, 1);
  grid->addWidget(PlainLabel(KernelLine(), "aboutKernel", dialog.get()), 2, 1);
  grid->addWidget(line, 3, 1);
  grid->addWidget(PlainLabel(ToUnicode(request.cOtherText), "aboutOtherText", dialog.get()), 4, 1);
  grid->addWidget(buttons, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  dialog->setMinimumWidth(400);

  dialog->exec();
  return true;
}

}  // namespace velmor
