#include "ui/NovoContato.h"

#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/MessageBox.h"
#include "core/Picture.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "platform/Application.h"
#include "ui/DBEdit.h"

namespace velmor {

namespace {

QPushButton* MakeButton(QWidget* oParent, const QRect& bounds, const char* cCaption, int nResult,
                        TNovoContato* oDialog) {
  auto* button = new QPushButton(QString::fromUtf8(cCaption), oParent);
  button->setGeometry(bounds);
  // Not a default button: Enter moves through the controls and clicks a focused button.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, oDialog, [oDialog, nResult] {
    if (nResult == 1 && !oDialog->NameGiven()) return;
    if (nResult == 1 && oDialog->OnGravar && !oDialog->OnGravar()) return;
    oDialog->nModalResult = nResult;
    oDialog->done(nResult);
  });
  return button;
}

// A label at its bounds; when the desktop's font is wider than the one the bounds were
// drawn for, the label grows to the left so that its text is not cut off and still ends
// before the box it names.
QLabel* MakeLabel(QWidget* oParent, const QRect& bounds, const QString& text, int nBoxLeft) {
  auto* label = new QLabel(text, oParent);
  const int needed = label->fontMetrics().horizontalAdvance(text) + 2;
  QRect fitted = bounds;
  if (needed > bounds.width()) {
    fitted.setLeft(std::max(0, std::min(bounds.left(), nBoxLeft - 2 - needed)));
    fitted.setWidth(std::max(needed, bounds.width()));
  }
  label->setGeometry(fitted);
  return label;
}

}  // namespace

TNovoContato::TNovoContato() = default;

TNovoContato::~TNovoContato() {
  if (application_ != nullptr) application_->DelForm(this);
}

TNovoContato* TNovoContato::New(TApplication& oParent) {
  application_ = &oParent;
  oParent.AddForm(this);
  CreateForm(true);
  FormInitialize(this);
  return this;
}

TNovoContato* TNovoContato::CreateForm(bool lCreate) {
  if (!lCreate) return this;
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Contatos"));
  setFont(QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 8));
  // Where the window was placed on purpose: not centred.
  move(469, 162);
  resize(330, 90);

  oGetCodigo = new TDBMaskEdit(this);
  oGetCodigo->setGeometry(68, 24, 90, 20);
  oGetCodigo->setEnabled(false);
  oGetCodigo->SetMaxLength(6);
  oGetCodigo->lAutoSelect = true;
  oGetCodigo->cPicture = "999999";
  oGetCodigo->SetDataField(contact::kCode.cField);
  oGetCodigo->OnCreate = [this](TDBEdit* oSender) { AtribuitDataSet(oSender); };
  oGetCodigo->Create();

  oGetNome = new TDBEditBtn(this);
  oGetNome->setGeometry(68, 52, 90, 20);
  oGetNome->nCharCase = 1;
  oGetNome->lTrimmed = true;
  oGetNome->lAutoSelect = true;
  oGetNome->SetDataField(contact::kName.cField);
  oGetNome->OnCreate = [this](TDBEdit* oSender) { AtribuitDataSet(oSender); };
  oGetNome->Create();

  oLabel1 = MakeLabel(this, QRect(32, 28, 34, 14), QString::fromUtf8(contact::kCode.cTitle), 68);
  oLabel2 = MakeLabel(this, QRect(32, 56, 29, 14), QString::fromUtf8(contact::kName.cTitle), 68);
  // A screen reader names each box after its label.
  oLabel1->setBuddy(oGetCodigo);
  oLabel2->setBuddy(oGetNome);

  oButton1 = MakeButton(this, QRect(180, 20, 134, 25), "Gravar", 1, this);
  oButton2 = MakeButton(this, QRect(180, 52, 134, 25), "Cancelar", 2, this);
  return this;
}

void TNovoContato::AtribuitDataSet(TDBEdit* oSender) {
  oSender->AssignDataSet(oDataSet);
}

void TNovoContato::FormInitialize(QWidget* /*oSender*/) {
  if (oDataSet == nullptr) return;
  // A refusal is reported by the dataset; the boxes then stay read-only.
  if (lEdita) {
    static_cast<void>(oDataSet->Edit());
  } else {
    static_cast<void>(oDataSet->AddNew());
  }
}

bool TNovoContato::NameGiven() {
  // Read-only boxes (the dataset refused to edit): there is nothing to save, nor to ask.
  if (oDataSet != nullptr && !oDataSet->lOnEdit()) return true;
  if (oGetNome == nullptr || !oGetNome->text().trimmed().isEmpty()) return true;
  // A contact is known by its name: a row without one could not be found again.
  MSGSTOP("Informe o nome do contato!", "Aviso");
  oGetNome->setFocus(Qt::OtherFocusReason);
  return false;
}

void TNovoContato::keyPressEvent(QKeyEvent* event) {
  // Esc is "Cancelar": what was typed is dropped, exactly as by the button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      oButton2 != nullptr) {
    event->accept();
    oButton2->click();
    return;
  }
  TProgramDialog::keyPressEvent(event);
}

int TNovoContato::ShowModal() {
  nModalResult = 0;
  if (oGetNome != nullptr) oGetNome->setFocus(Qt::OtherFocusReason);
  exec();
  return nModalResult;
}

std::string PEGACODIGO(TDataSource* oDS, QWidget* /*oWindow*/) {
  if (oDS == nullptr) return {};
  const Value next = oDS->NextCode(contact::kTable);
  if (next.IsNil()) return {};
  return TRANSFORM(next, "@E 9,999,999");
}

}  // namespace velmor
