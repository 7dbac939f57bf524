// What a Qt developer would write to show the contact table: a QTableView over a
// QSqlTableModel on the QMYSQL driver, the window as large as the program's main window.
// Arguments: host port user password database width height. When the view has painted,
// one line goes to standard output and the process ends:
//   painted <steady clock, ns> rows <rows of the model's result> size <width> <height>
// A failure ends it with "failed: <why>".

#include <QApplication>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QTableView* view, QSqlTableModel* model) : view_(view), model_(model) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [this] { Report(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The driver stores the whole result on the client; the model shows it in parts.
    std::printf(
        "painted %lld rows %d size %d %d\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
        model_->query().size(), view_->width(), view_->height());
    std::fflush(stdout);
    std::_Exit(0);
  }
  QTableView* view_;
  QSqlTableModel* model_;
  bool seen_{false};
};

[[noreturn]] void Fail(const QString& why) {
  std::printf("failed: %s\n", why.toUtf8().constData());
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 8) Fail(QStringLiteral("usage: host port user password database width height"));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
  db.setHostName(QString::fromLocal8Bit(argv[1]));
  db.setPort(std::atoi(argv[2]));
  db.setUserName(QString::fromLocal8Bit(argv[3]));
  db.setPassword(QString::fromLocal8Bit(argv[4]));
  db.setDatabaseName(QString::fromLocal8Bit(argv[5]));
  if (!db.open()) Fail(db.lastError().text());
  QSqlTableModel model(nullptr, db);
  model.setTable(QStringLiteral("contatos"));
  if (!model.select()) Fail(model.lastError().text());
  QTableView view;
  view.setModel(&model);
  view.resize(std::atoi(argv[6]), std::atoi(argv[7]));
  FirstPaint watch(&view, &model);
  view.viewport()->installEventFilter(&watch);
  view.show();
  return QApplication::exec();
}
