#include "ui/ConnectionDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

constexpr std::size_t kMaxDatabaseName = 64;

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::string DatabaseNameProblem(const std::string& cDatabase) {
  // NOTE: the name goes into the set-up's statements. A name with anything else in it is
  // refused as typed: changing it (dropping the characters, say) would set up a database
  // the user never named.
  if (cDatabase.empty()) return Utf8ToCp1252("Informe o nome do banco de dados.");
  bool plain = cDatabase.size() <= kMaxDatabaseName;
  for (char c : cDatabase)
    plain = plain && IsNameCharacter(c);
  if (plain) return {};
  return Utf8ToCp1252("O nome do banco de dados \"") + cDatabase +
         Utf8ToCp1252("\" não é aceito: use só letras sem acento, algarismos e _ (até 64).");
}

TConnectionDialog::TConnectionDialog(const ConnectionSettings& settings,
                                     const ConnectionAnswer& answer, ConnectionProbe probe,
                                     ConnectionProbe apply, QWidget* parent,
                                     ConnectionPurpose purpose)
    : QDialog(parent), probe_(std::move(probe)), apply_(std::move(apply)), purpose_(purpose) {
  setWindowTitle(QStringLiteral("Conexão com o banco de dados"));
  auto* layout = new QVBoxLayout(this);
  intro_ = new QLabel(this);
  layout->addWidget(intro_);

  auto* form = new QFormLayout;
  server_ = Field(settings.cServer, this);
  port_ = new QSpinBox(this);
  port_->setRange(1, 65535);
  port_->setValue(settings.nPort);
  user_ = Field(settings.cUser, this);
  password_ = Field(settings.cPassword, this);
  password_->setEchoMode(QLineEdit::Password);
  database_ = Field(settings.cDatabase, this);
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
  ShowAnswer(answer);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  auto* test = buttons->addButton(QStringLiteral("&Testar"), QDialogButtonBox::ActionRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &TConnectionDialog::accept);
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
  // The database name is taken exactly as typed; one that cannot be used is refused.
  s.cDatabase = FromUnicode(database_->text());
  return s;
}

ConnectionAnswer TConnectionDialog::Run(const ConnectionProbe& fn) {
  const ConnectionSettings s = Settings();
  const std::string problem = DatabaseNameProblem(s.cDatabase);
  if (!problem.empty()) return {false, {}, false, problem};
  if (!fn) return {false, {}, true, {}};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ConnectionAnswer answer = fn(s);
  QApplication::restoreOverrideCursor();
  return answer;
}

void TConnectionDialog::Test() {
  ShowAnswer(Run(probe_));
}

void TConnectionDialog::accept() {
  const ConnectionAnswer answer = Run(apply_);
  if (answer.lReady) {
    QDialog::accept();
    return;
  }
  ShowAnswer(answer);
}

void TConnectionDialog::ShowAnswer(const ConnectionAnswer& answer) {
  // Opened from the menu there is no answer yet: nothing was refused.
  const bool refusedLogin = !answer.lConnected && answer.cDetail.empty() && !answer.cText.empty();
  if (refusedLogin) {
    intro_->setText(
        QStringLiteral("Não foi possível entrar no servidor de banco de "
                       "dados.\nInforme um usuário que o servidor aceite:"));
  } else if (purpose_ == ConnectionPurpose::kChange) {
    intro_->setText(
        QStringLiteral("Informe o servidor, o usuário e o banco de dados dos "
                       "contatos.\nUm banco de dados que não existe é criado, "
                       "com a tabela de contatos:"));
  } else {
    intro_->setText(
        QStringLiteral("O primeiro uso cria o banco de dados e a tabela "
                       "de contatos.\nInforme um usuário que possa "
                       "criá-los, ou um banco de dados que já os tenha:"));
  }
  QString text;
  if (answer.lConnected) {
    text = QStringLiteral("Conectou. Servidor: ") + ToUnicode(answer.cText);
    if (!answer.cDetail.empty())
      text += (answer.lReady ? QStringLiteral("\n") : QStringLiteral("\nMas: ")) +
              ToUnicode(answer.cDetail);
  } else if (!answer.cDetail.empty()) {
    text = ToUnicode(answer.cDetail);
  } else if (!answer.cText.empty()) {
    text = QStringLiteral("O servidor respondeu: ") + ToUnicode(answer.cText);
  }
  if (text.isEmpty()) return;
  // The log keeps the answer for whoever helps the user later; it never holds a password.
  LOGDEBUG(std::string("velmor: connection answer: ") +
           FromUnicode(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
  answer_->setText(text);
}

bool AskConnection(ConnectionSettings& settings, const ConnectionAnswer& answer,
                   const ConnectionProbe& probe, const ConnectionProbe& apply,
                   ConnectionPurpose purpose) {
  TConnectionDialog dialog(settings, answer, probe, apply, QApplication::activeWindow(), purpose);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.Settings();
  return true;
}

}  // namespace velmor
