// What a Qt developer would write to show the contact table: a QTableView over a
// QSqlTableModel on the QMYSQL driver, the window as large as the program's main window.
// Arguments: host port user password database width height. When the view has painted it
// prints the painted line of bench/BenchSupport.h (the rows are those of the model's
// result) and the peak line, and ends; a failure ends it with "failed: <why>".

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <cstdlib>

#include "BenchSupport.h"

int main(int argc, char** argv) {
  using velmor::bench::ReportStartFailed;
  QApplication app(argc, argv);
  if (argc < 8) ReportStartFailed("usage: host port user password database width height");
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
  db.setHostName(QString::fromLocal8Bit(argv[1]));
  db.setPort(std::atoi(argv[2]));
  db.setUserName(QString::fromLocal8Bit(argv[3]));
  db.setPassword(QString::fromLocal8Bit(argv[4]));
  db.setDatabaseName(QString::fromLocal8Bit(argv[5]));
  if (!db.open()) ReportStartFailed(db.lastError().text().toUtf8().constData());
  QSqlTableModel model(nullptr, db);
  model.setTable(QStringLiteral("contatos"));
  if (!model.select()) ReportStartFailed(model.lastError().text().toUtf8().constData());
  QTableView view;
  view.setModel(&model);
  view.resize(std::atoi(argv[6]), std::atoi(argv[7]));
  // The driver stores the whole result on the client; the model shows it in parts.
  velmor::bench::FirstPaint watch(
      [&] { velmor::bench::ReportPainted(model.query().size(), view.width(), view.height()); });
  view.viewport()->installEventFilter(&watch);
  view.show();
  return QApplication::exec();
}
