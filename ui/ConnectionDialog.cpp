#include "ui/ConnectionDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "core/Cp1252.h"
#include "core/Log.h"

namespace velmor {

namespace {
QLineEdit* Field(const std::string& cText, QWidget* parent) {
  auto* edit = new QLineEdit(ToUnicode(cText), parent);
  edit->setMinimumWidth(260);
  return edit;
}
}  // namespace

TConnectionDialog::TConnectionDialog(const ConnectionSettings& settings, const std::string& cAnswer,
                                     ConnectionProbe probe, QWidget* parent)
    : QDialog(parent), probe_(std::move(probe)) {
  setWindowTitle(QStringLiteral("Conexão com o banco de dados"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("Não foi possível entrar no servidor de banco de dados.\n"
                                          "Informe um usuário que o servidor aceite:"),
                           this);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  server_ = Field(settings.cServer, this);
  port_ = new QSpinBox(this);
  port_->setRange(1, 65535);
  port_->setValue(settings.nPort);
  user_ = Field(settings.cUser, this);
  password_ = Field(settings.cPassword, this);
  password_->setEchoMode(QLineEdit::Password);
  database_ = Field(settings.cDatabase, this);
  // The name goes into the set-up's statements as it is: only a plain name is taken.
  database_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z0-9_]{1,64}")), database_));
  form->addRow(QStringLiteral("&Servidor:"), server_);
  form->addRow(QStringLiteral("&Porta:"), port_);
  form->addRow(QStringLiteral("&Usuário:"), user_);
  form->addRow(QStringLiteral("S&enha:"), password_);
  form->addRow(QStringLiteral("&Banco de dados:"), database_);
  layout->addLayout(form);

  answer_ = new QLabel(this);
  answer_->setObjectName(QStringLiteral("answer"));
  answer_->setWordWrap(true);
  answer_->setTextFormat(Qt::PlainText);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(answer_);
  if (!cAnswer.empty()) ShowAnswer({false, cAnswer});

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  auto* test = buttons->addButton(QStringLiteral("&Testar"), QDialogButtonBox::ActionRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(test, &QPushButton::clicked, this, &TConnectionDialog::Test);
  layout->addWidget(buttons);
  // The user is the field most likely to need a change on a stock server.
  user_->setFocus();
  user_->selectAll();
}

ConnectionSettings TConnectionDialog::Settings() const {
  ConnectionSettings s;
  s.cServer = FromUnicode(server_->text().trimmed());
  s.nPort = port_->value();
  s.cUser = FromUnicode(user_->text().trimmed());
  s.cPassword = FromUnicode(password_->text());
  s.cDatabase = FromUnicode(database_->text().trimmed().toLower());
  return s;
}

void TConnectionDialog::Test() {
  if (!probe_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ConnectionAnswer answer = probe_(Settings());
  QApplication::restoreOverrideCursor();
  ShowAnswer(answer);
}

void TConnectionDialog::ShowAnswer(const ConnectionAnswer& answer) {
  const QString text = ToUnicode(answer.cText);
  // The log keeps the answer for whoever helps the user later; it never holds a password.
  LOGDEBUG(std::string("velmor: connection answer: ") + answer.cText);
  answer_->setText(answer.lConnected ? QStringLiteral("Conectou. Servidor: ") + text
                                     : QStringLiteral("O servidor respondeu: ") + text);
}

bool AskConnection(ConnectionSettings& settings, const std::string& cAnswer,
                   const ConnectionProbe& probe) {
  TConnectionDialog dialog(settings, cAnswer, probe, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.Settings();
  return true;
}

}  // namespace velmor
