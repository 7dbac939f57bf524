#pragma once
// The dialog a first run shows when the built-in settings cannot set up the database: the
// server refuses them, or lets the user in without the rights the set-up needs. It asks
// for the server, port, user, password and database; "Testar" checks what is typed and
// shows what the server answered, and OK sets up with it, staying open while that fails.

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

// The outcome of one attempt: lConnected, and the server's answer (its version when
// connected, its error text otherwise); lReady when the first run can go on with these
// settings, and cDetail what it would do or, when not ready, what stands in its way (a
// right the user lacks, a name that is not taken, with the server's reason).
// Windows-1252.
struct ConnectionAnswer {
  bool lConnected{false};
  std::string cText;
  bool lReady{false};
  std::string cDetail;
};
using ConnectionProbe = std::function<ConnectionAnswer(const ConnectionSettings&)>;

// Why cDatabase cannot be the system's database, "" when it can: only a plain name of
// letters, digits and "_" (at most 64) is taken, never a changed one. Windows-1252.
std::string DatabaseNameProblem(const std::string& cDatabase);

// What the dialog is shown for: the first run's set-up, or another server for a program
// that has its configuration already (a failed connection, the main window's menu).
enum class ConnectionPurpose { kFirstRun, kChange };

class TConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  // Prefilled with settings; answer is why the last attempt failed, shown under the
  // fields. probe runs when "Testar" is clicked, apply when OK is: the dialog closes only
  // when apply answers lReady, and otherwise shows why.
  TConnectionDialog(const ConnectionSettings& settings, const ConnectionAnswer& answer,
                    ConnectionProbe probe, ConnectionProbe apply = {}, QWidget* parent = nullptr,
                    ConnectionPurpose purpose = ConnectionPurpose::kFirstRun);

  // The settings as typed.
  ConnectionSettings Settings() const;
  // Checks the typed settings and shows the answer.
  void Test();
  // OK: applies the typed settings; closes when that worked.
  void accept() override;

 private:
  // Runs fn on the typed settings; a database name that cannot be used is refused here,
  // before anything reaches the server.
  ConnectionAnswer Run(const ConnectionProbe& fn);
  void ShowAnswer(const ConnectionAnswer& answer);

  ConnectionProbe probe_;
  ConnectionProbe apply_;
  ConnectionPurpose purpose_;
  QLabel* intro_{nullptr};
  QLineEdit* server_{nullptr};
  QSpinBox* port_{nullptr};
  QLineEdit* user_{nullptr};
  QLineEdit* password_{nullptr};
  QLineEdit* database_{nullptr};
  QLabel* answer_{nullptr};
};

// Shows the dialog modally; true when OK was clicked and apply accepted the values typed,
// which settings then holds; false when the user gave up.
bool AskConnection(ConnectionSettings& settings, const ConnectionAnswer& answer,
                   const ConnectionProbe& probe, const ConnectionProbe& apply = {},
                   ConnectionPurpose purpose = ConnectionPurpose::kFirstRun);

}  // namespace velmor
