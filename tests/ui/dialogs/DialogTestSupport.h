#pragma once
// What the dialog tests share: a database of their own holding the contact table as the
// first run creates it, the table dataset over it, key strokes with any text, and
// screenshots for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/Platform.h"
#include "data/dataset/ContactTable.h"
#include "data/mariadb/SqlTable.h"
#include "platform/Application.h"
#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/platform/ModalTestSupport.h"
#include "ui/DBEdit.h"

namespace velmor::testing {

class DialogTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    Admin({contact::CreateTableStatement()});
    // As start-up sets it: Enter moves to the next control.
    Application().lUseReturn = true;
  }

  void TearDown() override {
    table.reset();
    ServerTest::TearDown();
  }

  TSqlTable& OpenTable() {
    table = std::make_unique<TSqlTable>();
    table->Create(&ds, "contatos");
    EXPECT_SQL(ds, table->Open());
    return *table;
  }

  // The name stored under nCode as hexadecimal bytes, "" for none.
  std::string StoredHex(long long nCode) {
    const Value v =
        admin.QueryValue("SELECT HEX(NOME) FROM contatos WHERE CODIGO = " + std::to_string(nCode));
    return v.IsText() ? v.Text() : std::string();
  }

  std::unique_ptr<TSqlTable> table;
  // Counts the beeps of refused input.
  int beeps{0};
  HookOverride<std::function<void()>> beepHook{EditBoxBeep(), [this] { ++beeps; }};
};

// One key press and release per character, carrying the character as its text, the way
// the desktop delivers what the user types (also characters no key code names).
inline void Type(QWidget* oWidget, const QString& text) {
  for (const char32_t ch : text.toUcs4()) {
    const QString one = QString::fromUcs4(&ch, 1);
    const auto key = ch < 0x80 && QChar(ch).isLetterOrNumber()
                         ? static_cast<Qt::Key>(QChar(ch).toUpper().unicode())
                         : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Press, oWidget, key, one, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, oWidget, key, one, Qt::NoModifier);
  }
}

// Key strokes go where the focus is, as on the desktop.
inline void Press(Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "nothing has the focus";
  QTest::keyClick(target, key);
}

inline void SaveShot(QWidget& oWidget, const QString& name) {
  const QString dir = ArtifactDir();
  if (dir.isEmpty()) return;
  EXPECT_TRUE(oWidget.grab().save(dir + "/" + name)) << name.toStdString();
}

}  // namespace velmor::testing
