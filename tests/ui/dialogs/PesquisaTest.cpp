#include <QPushButton>
#include <string>
#include <vector>

#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/DBEdit.h"
#include "ui/Pesquisa.h"

namespace velmor::testing {
namespace {

// The search dialog needs no server; Enter moves on as after start-up.
class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Application().lUseReturn = true; }
};

TEST_F(SearchDialogTest, LeavingTheBoxDecidesTheAnswer) {
  struct Case {
    const char* typed;
    Qt::Key key;
    int nResult;
    std::string cSeek;
  };
  const std::vector<Case> cases = {
      {"sil", Qt::Key_Return, 1, "SIL"}, {"sil", Qt::Key_Tab, 1, "SIL"},
      {"", Qt::Key_Return, 2, ""},       {"", Qt::Key_Tab, 2, ""},
      {"   ", Qt::Key_Return, 2, "   "}, {"sil", Qt::Key_Escape, 0, ""},
      {"", Qt::Key_Escape, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\" key " + std::to_string(c.key));
    frmPesquisa dialog;
    dialog.New();
    const QString typed = QString::fromLatin1(c.typed);
    const Qt::Key key = c.key;
    WhenModalShows<frmPesquisa>([typed, key](frmPesquisa& d) {
      EXPECT_EQ(QApplication::focusWidget(), d.oEditBanner1);
      Type(QApplication::focusWidget(), typed);
      EXPECT_EQ(d.oEditBanner1->text(), typed.toUpper());
      Press(key);
    });
    EXPECT_EQ(dialog.ShowModal(), c.nResult);
    EXPECT_EQ(dialog.cSeek, c.cSeek);
  }
}

TEST_F(SearchDialogTest, TheCloseBoxAnswersZero) {
  frmPesquisa dialog;
  dialog.New();
  WhenModalShows<frmPesquisa>([](frmPesquisa& d) {
    Type(QApplication::focusWidget(), "ana");
    SaveShot(d, "search-dialog.png");
    d.close();
  });
  EXPECT_EQ(dialog.ShowModal(), 0);
  EXPECT_EQ(dialog.cSeek, "");
}

TEST_F(SearchDialogTest, TheButtonsLieOutsideTheOneLineWindow) {
  frmPesquisa dialog;
  dialog.New();
  EXPECT_EQ(dialog.size(), QSize(365, 21));
  EXPECT_FALSE(dialog.rect().intersects(dialog.oButton1->geometry()));
  EXPECT_FALSE(dialog.rect().intersects(dialog.oButton2->geometry()));
  // Not sizeable.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

}  // namespace
}  // namespace velmor::testing
