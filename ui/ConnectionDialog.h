#pragma once
// The dialog a first run shows when the built-in settings do not get into the database
// server: it asks for the server, port, user, password and database, and its "Testar"
// button connects with what is typed and shows what the server answered.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace velmor {

// Texts are Windows-1252.
struct ConnectionSettings {
  std::string cServer;
  int nPort{3306};
  std::string cUser;
  std::string cPassword;
  std::string cDatabase;
};

// The outcome of one connection attempt: lConnected, and the server's answer (its
// version when connected, its error text otherwise), Windows-1252.
struct ConnectionAnswer {
  bool lConnected{false};
  std::string cText;
};
using ConnectionProbe = std::function<ConnectionAnswer(const ConnectionSettings&)>;

class TConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  // Prefilled with settings; cAnswer is why the last attempt failed, shown under the
  // fields. probe runs when "Testar" is clicked.
  TConnectionDialog(const ConnectionSettings& settings, const std::string& cAnswer,
                    ConnectionProbe probe, QWidget* parent = nullptr);

  // The settings as typed.
  ConnectionSettings Settings() const;
  // Connects with the typed settings and shows the answer.
  void Test();

 private:
  void ShowAnswer(const ConnectionAnswer& answer);

  ConnectionProbe probe_;
  QLineEdit* server_{nullptr};
  QSpinBox* port_{nullptr};
  QLineEdit* user_{nullptr};
  QLineEdit* password_{nullptr};
  QLineEdit* database_{nullptr};
  QLabel* answer_{nullptr};
};

// Shows the dialog modally; true when OK was clicked, and then settings holds the values
// typed.
bool AskConnection(ConnectionSettings& settings, const std::string& cAnswer,
                   const ConnectionProbe& probe);

}  // namespace velmor
