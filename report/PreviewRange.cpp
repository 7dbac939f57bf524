#include "report/PreviewRange.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "platform/Centre.h"
#include "platform/DesktopServices.h"
#include "platform/Fonts.h"

namespace velmor {

namespace {

constexpr int kMaxDigits = 99999;  // the boxes take whole numbers of up to five digits

QLabel* RightLabel(int nMessage, int nTop, QWidget* parent) {
  auto* label = new QLabel(ToUnicode(MsgText(nMessage)) + QStringLiteral(":"), parent);
  label->setGeometry(10, nTop, 85, 21);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A caption wider than its place would lose its first letters on the left.
  FitCaption(label, label->width());
  return label;
}

QSpinBox* PageBox(int nPages, int nValue, int nTop, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setGeometry(100, nTop, 60, 21);
  box->setRange(1, std::clamp(nPages, 1, kMaxDigits));
  box->setValue(nValue);
  box->setAlignment(Qt::AlignRight);
  box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  return box;
}

}  // namespace

TPreviewRange::TPreviewRange(int nPages, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ToUnicode(AppTitle()));
  setFixedSize(270, 110);
  RightLabel(32858, 10, this);
  RightLabel(32859, 35, this);
  oFirst = PageBox(nPages, 1, 10, this);
  oFirst->setObjectName(QStringLiteral("first"));
  oLast = PageBox(nPages, nPages, 35, this);
  oLast->setObjectName(QStringLiteral("last"));

  auto* ok = new QPushButton(ToUnicode(MsgText(32870)), this);
  ok->setGeometry(170, 9, 70, 22);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  auto* cancel = new QPushButton(ToUnicode(MsgText(32871)), this);
  cancel->setGeometry(170, 35, 70, 22);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  oFirst->setFocus();
}

std::optional<std::pair<int, int>> TPreviewRange::Ask(int nPages, QWidget* parent) {
  OwnedDialog<TPreviewRange> dialog(new TPreviewRange(nPages, parent));
  // Centred on the screen, as the program's small dialogs are.
  CentreOnScreen(dialog.get());
  const int result = dialog->exec();
  if (!dialog || result != 1) return std::nullopt;
  return std::make_pair(dialog->oFirst->value(), dialog->oLast->value());
}

}  // namespace velmor
