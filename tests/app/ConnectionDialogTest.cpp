// The first run's connection dialog: OK closes it only once the set-up worked, and a
// database name that cannot be used is refused as typed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "core/Cp1252.h"
#include "ui/ConnectionDialog.h"

namespace velmor {
namespace {

struct Dialog {
  std::vector<ConnectionSettings> applied;
  ConnectionAnswer next;  // what apply answers
  TConnectionDialog dialog;

  explicit Dialog(const std::string& cDatabase)
      : dialog({"localhost", 3306, "ana", "x", cDatabase}, {false, "Access denied", false, {}}, {},
               [this](const ConnectionSettings& s) {
                 applied.push_back(s);
                 return next;
               }) {}

  QString Answer() const { return dialog.findChild<QLabel*>(QStringLiteral("answer"))->text(); }
  void PressOk() {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("OK")) button->click();
    }
  }
};

TEST(ConnectionDialog, OkClosesOnlyOnceTheSetUpWorked) {
  Dialog d("velmor");
  d.dialog.show();
  d.next = {true, "10.11", false,
            Utf8ToCp1252("o usuário ana não tem o direito CREATE no servidor. O servidor "
                         "respondeu: CREATE command denied [# 1142]")};
  d.PressOk();
  ASSERT_EQ(d.applied.size(), 1u);
  EXPECT_TRUE(d.dialog.isVisible());
  EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(d.Answer().contains(QStringLiteral("CREATE command denied [# 1142]")))
      << d.Answer().toStdString();

  d.next = {true, "10.11", true, {}};
  d.PressOk();
  EXPECT_EQ(d.applied.size(), 2u);
  EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(d.dialog.isVisible());
}

TEST(ConnectionDialog, ADatabaseNameWithOtherCharactersIsRefusedAsTyped) {
  for (const char* name : {"velmor`; DROP DATABASE mysql; --", " velmor", "Velmor nova"}) {
    SCOPED_TRACE(name);
    Dialog d(name);
    d.dialog.show();
    d.next = {true, "10.11", true, {}};
    d.PressOk();
    d.dialog.Test();
    // Nothing reached the set-up, the name is kept as typed and the reason names it.
    EXPECT_TRUE(d.applied.empty());
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.Settings().cDatabase, name);
    EXPECT_TRUE(d.Answer().contains(QString::fromUtf8(name))) << d.Answer().toStdString();
  }
  // A plain name in capitals is not changed either.
  Dialog plain("Agenda_2");
  plain.next = {true, "10.11", true, {}};
  plain.PressOk();
  ASSERT_EQ(plain.applied.size(), 1u);
  EXPECT_EQ(plain.applied[0].cDatabase, "Agenda_2");
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
