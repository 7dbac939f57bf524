#include "platform/ErrorListWindow.h"

#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Cp1252.h"
#include "platform/Centre.h"
#include "platform/DesktopServices.h"

namespace velmor {

void ShowErrorListWindow(const ErrorListRequest& request) {
  QWidget* owner = DialogOwner(request.hOwner);
  OwnedDialog<QDialog> dialog(new QDialog(owner));
  dialog->setObjectName(QStringLiteral("ErrorListWindow"));
  dialog->setWindowTitle(ToUnicode(request.cTitle));
  dialog->setModal(true);

  auto* grid = new QTableWidget(static_cast<int>(request.aRows.size()),
                                static_cast<int>(request.aColumns.size()), dialog.get());
  QStringList titles;
  for (const std::string& title : request.aColumns)
    titles << ToUnicode(title);
  grid->setHorizontalHeaderLabels(titles);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->setVisible(false);
  for (std::size_t r = 0; r < request.aRows.size(); ++r) {
    const auto& row = request.aRows[r];
    for (std::size_t c = 0; c < row.size() && c < request.aColumns.size(); ++c) {
      QString text = ToUnicode(row[c]);
      text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(text));
    }
  }
  grid->horizontalHeader()->setStretchLastSection(true);

  auto* layout = new QVBoxLayout(dialog.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);

  dialog->resize(request.nWidth, request.nHeight);
  CentreIn(dialog.get(), owner != nullptr ? owner->frameGeometry() : ScreenArea(),
           QSize(request.nWidth, request.nHeight));
  dialog->exec();
}

}  // namespace velmor
