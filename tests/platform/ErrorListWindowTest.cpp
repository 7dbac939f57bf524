// The desktop's error list window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QWidget>

#include "core/Cp1252.h"
#include "platform/DesktopServices.h"
#include "platform/ErrorListWindow.h"
#include "tests/platform/ModalTestSupport.h"

namespace velmor {
namespace {

TEST(ErrorListWindow, ShowsTheEntriesModallyCentredOnItsOwner) {
  QWidget owner;
  owner.setGeometry(100, 100, 1000, 800);
  owner.show();

  ErrorListRequest request;
  request.hOwner = HandleOfWindow(&owner);
  request.cTitle = Utf8ToCp1252("Erros do TDataSource: ação");
  request.aColumns = {"TDataSet", "Descrip.", "# Error", "Trace"};
  request.aRows = {{"MariaDB:Connect", "Access denied", "1045", "No procedimento: X Linha: 3"},
                   {"[Nenhum]", Utf8ToCp1252("Não"), "-1", "No procedimento: Y Linha: 9"}};

  bool seen = false;
  WhenModalShows<QDialog>([&](QDialog& shown) {
    QDialog* dialog = &shown;
    seen = true;
    EXPECT_EQ(dialog->objectName(), "ErrorListWindow");
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Erros do TDataSource: ação"));
    EXPECT_EQ(dialog->size(), QSize(600, 440));
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_LE((dialog->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              40);
    auto* grid = dialog->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->columnCount(), 4);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Descrip.");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "# Error");
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("Não"));
    EXPECT_EQ(grid->item(0, 2)->text(), "1045");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    dialog->done(0);
  });
  ShowErrorListWindow(request);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
