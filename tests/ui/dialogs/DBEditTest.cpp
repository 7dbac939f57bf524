#include <QClipboard>
#include <QInputMethodEvent>
#include <memory>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "data/dataset/DataField.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/DBEdit.h"

namespace velmor::testing {
namespace {

// A window with the editor's two boxes, bound by name to the contact table.
class EditBoxTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (HasFatalFailure()) return;
    window = std::make_unique<QWidget>();
    code = new TDBMaskEdit(window.get());
    code->SetMaxLength(6);
    code->cPicture = "999999";
    code->SetDataField("codigo");
    name = new TDBEditBtn(window.get());
    name->setGeometry(0, 30, 200, 20);
    name->nCharCase = 1;
    name->SetDataField("nome");
    window->show();
  }
  void TearDown() override {
    window.reset();
    DialogTest::TearDown();
  }

  // Opens the table and links both boxes to it.
  void Link() {
    OpenTable();
    code->AssignDataSet(table.get());
    name->AssignDataSet(table.get());
  }

  std::string Field() { return table->FieldGetByName("NOME").Text(); }

  static void Paste(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  }

  std::unique_ptr<QWidget> window;
  TDBMaskEdit* code{nullptr};
  TDBEditBtn* name{nullptr};
};

TEST_F(EditBoxTest, BindsByNameWithoutRegardToCaseAndTakesTheFieldsWidth) {
  // Linked before the table is open: the names wait and are bound when it opens.
  table = std::make_unique<TSqlTable>();
  table->Create(&ds, "contatos");
  code->AssignDataSet(table.get());
  name->AssignDataSet(table.get());
  EXPECT_EQ(name->oDataField(), nullptr);
  EXPECT_EQ(name->cDataField(), "nome");
  ASSERT_SQL(ds, table->Open());

  EXPECT_EQ(code->oDataField(), table->oFieldByName("CODIGO"));
  EXPECT_EQ(name->oDataField(), table->oFieldByName("NOME"));
  EXPECT_EQ(name->nMaxLength(), 50);
  // The masked box keeps the length it was given.
  EXPECT_EQ(code->nMaxLength(), 6);
  EXPECT_FALSE(name->lButtonShown());
}

TEST_F(EditBoxTest, EveryKeystrokeReachesTheFieldWhileAppending) {
  Link();
  ASSERT_TRUE(table->AddNew());
  Type(name, "ma");
  EXPECT_EQ(name->cText(), "MA");
  EXPECT_EQ(Field(), "MA");
  Type(name, "ria");
  EXPECT_EQ(Field(), "MARIA");
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(Field(), "MARI");

  ASSERT_SQL(ds, table->Update());
  EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos WHERE CODIGO = 1").Text(), "MARI");
  EXPECT_EQ(beeps, 0);
}

TEST_F(EditBoxTest, WhileBrowsingTheBoxesAreReadOnly) {
  Admin({"INSERT INTO contatos (NOME) VALUES ('ANA')"});
  Link();
  EXPECT_EQ(name->cText(), "ANA");
  Type(name, "x");
  EXPECT_EQ(name->cText(), "ANA");
  EXPECT_EQ(Field(), "ANA");
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(EditBoxTest, ATextShownByTheProgramIsNeverWritten) {
  Link();
  ASSERT_TRUE(table->AddNew());
  code->SetText("       99  ");
  // Leading blanks stay, trailing ones go, and the length limit is for typing only.
  EXPECT_EQ(code->cText(), "       99");
  EXPECT_TRUE(table->FieldGetByName("CODIGO").IsNil());
  Type(name, "ana");

  ASSERT_SQL(ds, table->Update());
  // The server gave the code; the 99 shown never reached the INSERT.
  EXPECT_EQ(admin.QueryValue("SELECT MAX(CODIGO) FROM contatos").AsInteger(), 1);
}

TEST_F(EditBoxTest, LettersTypedBecomeCapitalsWhereWindows1252HasThem) {
  struct Case {
    QString typed;
    std::string field;  // Windows-1252
  };
  const std::vector<Case> cases = {
      {"maria", "MARIA"},
      {QString::fromUtf8("josé 2-b"), "JOS\xC9 2-B"},
      // No capital in Windows-1252 for these two: kept as typed.
      {QString::fromUtf8("µß"), "\xB5\xDF"},
      {QString::fromUtf8("ÿ"), "\x9F"},
  };
  Link();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ASSERT_TRUE(table->AddNew());
    Type(name, c.typed);
    EXPECT_EQ(Field(), c.field);
    EXPECT_EQ(name->text(), ToUnicode(c.field));
    ASSERT_TRUE(table->Cancel());
  }
  EXPECT_EQ(beeps, 0);
}

TEST_F(EditBoxTest, ANameShownKeepsItsCaseAndOnlyWhatIsTypedChanges) {
  Admin({"INSERT INTO contatos (NOME) VALUES ('ana')"});
  Link();
  ASSERT_TRUE(table->Edit());
  EXPECT_EQ(name->cText(), "ana");
  name->end(false);
  Type(name, "x");
  EXPECT_EQ(name->cText(), "anaX");
  EXPECT_EQ(Field(), "anaX");
}

TEST_F(EditBoxTest, CharactersWithoutAWindows1252ByteAndControlsAreRefusedWithABeep) {
  struct Case {
    const char* how;
    QString text;
  };
  const QString nul = QStringLiteral("ana") + QChar(u'\0') + QStringLiteral("maria");
  const std::vector<Case> cases = {
      {"typed", QString::fromUtf8("Ł")},
      {"typed", QString::fromUtf8("😀")},
      {"input method", QString::fromUtf8("Ł")},
      {"pasted", QString::fromUtf8("abŁ")},
      {"pasted", QString::fromUtf8("😀")},
      // Control characters: none is a letter of a name.
      {"pasted", nul},
      {"pasted", QStringLiteral("ana\tmaria")},
      {"pasted", QStringLiteral("ana\nmaria")},
      {"pasted", QStringLiteral("ana\rmaria")},
      {"pasted", QStringLiteral("\x1b")},
      {"pasted", QStringLiteral("ana\x7f")},
      {"input method", QStringLiteral("\x01")},
  };
  Link();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.text.toUtf8().toHex().toStdString());
    ASSERT_TRUE(table->AddNew());
    Type(name, "jo");
    beeps = 0;
    const std::string how = c.how;
    if (how == "typed") {
      Type(name, c.text);
    } else if (how == "pasted") {
      Paste(name, c.text);
    } else {
      QInputMethodEvent event;
      event.setCommitString(c.text);
      QApplication::sendEvent(name, &event);
    }
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(name->text(), "JO");
    EXPECT_EQ(Field(), "JO");
    ASSERT_TRUE(table->Cancel());
  }
}

TEST_F(EditBoxTest, AccentedLettersAreStoredAsWindows1252Bytes) {
  Link();
  ASSERT_TRUE(table->AddNew());
  Type(name, QString::fromUtf8("çã"));
  Paste(name, QString::fromUtf8("É"));
  EXPECT_EQ(name->text(), QString::fromUtf8("ÇÃÉ"));
  EXPECT_EQ(Field(), "\xC7\xC3\xC9");
  ASSERT_SQL(ds, table->Update());
  EXPECT_EQ(StoredHex(1), "C7C3C9");
  EXPECT_EQ(beeps, 0);
}

TEST_F(EditBoxTest, NothingBeyondTheFieldsWidthIsTaken) {
  const QString full(50, u'A');
  struct Case {
    const char* how;
    QString before;
    QString added;
  };
  const std::vector<Case> cases = {
      {"typed", full, "B"},
      {"pasted", QString(49, u'A'), "BC"},
  };
  Link();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(table->AddNew());
    Type(name, c.before);
    beeps = 0;
    if (std::string(c.how) == "typed") {
      Type(name, c.added);
    } else {
      Paste(name, c.added);
    }
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(name->text(), c.before);
    EXPECT_EQ(Field(), c.before.toStdString());
    ASSERT_TRUE(table->Cancel());
  }
  // The fiftieth character itself is taken and stored whole.
  ASSERT_TRUE(table->AddNew());
  Type(name, full);
  ASSERT_SQL(ds, table->Update());
  EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos").Text(), full.toStdString());
}

TEST_F(EditBoxTest, ThePictureTakesOnlyDigits) {
  code->setEnabled(true);
  Link();
  ASSERT_TRUE(table->AddNew());
  Type(code, "4a2");
  EXPECT_EQ(code->cText(), "42");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(table->FieldGetByName("CODIGO").AsInteger(), 42);
  ASSERT_TRUE(table->Cancel());
}

}  // namespace
}  // namespace velmor::testing
