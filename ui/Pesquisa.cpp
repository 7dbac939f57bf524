#include "ui/Pesquisa.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPushButton>

#include "data/dataset/DataField.h"
#include "ui/DBEdit.h"

namespace velmor {

frmPesquisa::frmPesquisa() = default;
frmPesquisa::~frmPesquisa() = default;

frmPesquisa* frmPesquisa::New(QWidget* oParent) {
  QWidget* owner = oParent != nullptr ? oParent : QApplication::activeWindow();
  if (owner != nullptr) setParent(owner, windowFlags());
  return CreateForm(true);
}

frmPesquisa* frmPesquisa::CreateForm(bool lCreate) {
  if (!lCreate) return this;
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(QStringLiteral("Pesquisar"));
  setFont(QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 8));
  move(794, 384);
  // A fixed single border: one line high, not sizeable.
  setFixedSize(365, 21);

  oEditBanner1 = new TEditBanner(this);
  // Wider than the window: its right end is cut off.
  oEditBanner1->setGeometry(0, 0, 382, 22);
  oEditBanner1->nCharCase = 1;
  oEditBanner1->lAutoSelect = true;
  oEditBanner1->OnChar = [this](TEditBox* oSender, int nKey, int nFlags) {
    EditBanner1Char(oSender, nKey, nFlags);
  };
  oEditBanner1->OnExit = [this](TEditBox* oSender, QWidget* oNextCtl) {
    EditBanner1Exit(oSender, oNextCtl);
  };

  const auto makeButton = [this](const QRect& bounds, const char* cCaption, int nResult) {
    auto* button = new QPushButton(QString::fromUtf8(cCaption), this);
    button->setGeometry(bounds);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, nResult] {
      nModalResult = nResult;
      done(nResult);
    });
    return button;
  };
  oButton1 = makeButton(QRect(192, 24, 80, 25), "oK", 1);
  oButton2 = makeButton(QRect(268, 24, 80, 25), "CANCEL", 2);
  return this;
}

int frmPesquisa::ShowModal() {
  nModalResult = 0;
  if (oEditBanner1 != nullptr) oEditBanner1->setFocus(Qt::OtherFocusReason);
  exec();
  return nModalResult;
}

void frmPesquisa::EditBanner1Char(TEditBox* /*oSender*/, int nKey, int /*nFlags*/) {
  if (nKey == 27) close();
}

void frmPesquisa::EditBanner1Exit(TEditBox* oSender, QWidget* /*oNextCtl*/) {
  cSeek = oSender->cText();
  if (IsEmptyValue(Value(cSeek))) {
    oButton2->click();
  } else {
    oButton1->click();
  }
}

}  // namespace velmor
