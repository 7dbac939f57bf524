#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/Platform.h"
#include "data/dataset/DataSet.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/DBEdit.h"
#include "ui/NovoContato.h"

namespace velmor::testing {
namespace {

class ContactEditorTest : public DialogTest {
 protected:
  // The editor as "Novo" or "Editar" builds it over the table.
  std::unique_ptr<TNovoContato> Editor(bool lEdita) {
    auto dialog = std::make_unique<TNovoContato>();
    dialog->oDataSet = table.get();
    dialog->lEdita = lEdita;
    dialog->New(Application());
    if (!lEdita) dialog->oGetCodigo->SetText(PEGACODIGO(&ds));
    return dialog;
  }
};

TEST_F(ContactEditorTest, TheCodeBoxShowsTheNextCodeFormatted) {
  struct Case {
    long long nNext;  // 0: a new, empty table
    std::string cShown;
  };
  const std::vector<Case> cases = {
      {0, "        1"},    {1000, "    1.000"},    {7, "        7"},
      {1234, "    1.234"}, {1234567, "1.234.567"},
  };
  OpenTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nNext);
    if (c.nNext > 0) Admin({"ALTER TABLE contatos AUTO_INCREMENT = " + std::to_string(c.nNext)});
    EXPECT_EQ(PEGACODIGO(&ds), c.cShown);
    auto dialog = Editor(false);
    EXPECT_TRUE(table->lOnAppend());
    EXPECT_EQ(dialog->oGetCodigo->cText(), c.cShown);
    EXPECT_EQ(dialog->oGetNome->cText(), "");
    ASSERT_TRUE(table->Cancel());
  }
}

TEST_F(ContactEditorTest, TheLabelsShowTheirWholeTextBeforeTheirBoxes) {
  OpenTable();
  auto dialog = Editor(false);
  for (QLabel* label : {dialog->oLabel1, dialog->oLabel2}) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_LT(label->geometry().right(), dialog->oGetNome->x());
    EXPECT_GE(label->x(), 0);
  }
  EXPECT_TRUE(table->Cancel());
}

TEST_F(ContactEditorTest, WithoutTheTableTheCodeBoxStaysEmpty) {
  Admin({"DROP TABLE contatos"});
  EXPECT_EQ(PEGACODIGO(&ds), "");
  EXPECT_EQ(PEGACODIGO(nullptr), "");
}

TEST_F(ContactEditorTest, TypingMariaShowsAndHoldsCapitalsAndEnterEnterSaves) {
  OpenTable();
  auto dialog = Editor(false);
  WhenModalShows<TNovoContato>([this](TNovoContato& d) {
    EXPECT_EQ(QApplication::focusWidget(), d.oGetNome);
    Type(QApplication::focusWidget(), "maria");
    EXPECT_EQ(d.oGetNome->cText(), "MARIA");
    EXPECT_EQ(table->FieldGetByName("NOME").Text(), "MARIA");
    SaveShot(d, "contact-editor-add.png");
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.oButton1);
    Press(Qt::Key_Return);
  });
  ASSERT_EQ(dialog->ShowModal(), 1);
  ASSERT_SQL(ds, table->Update());
  EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos WHERE CODIGO = 1").Text(), "MARIA");
  // The closed editor's boxes no longer follow the table.
  EXPECT_TRUE(table->aLinkedControls().empty());
}

TEST_F(ContactEditorTest, GravarWithoutANameSaysOneIsNeededAndKeepsTheEditorOpen) {
  OpenTable();
  for (const char* typed : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + typed + "'");
    recorder.boxes.clear();
    auto dialog = Editor(false);
    WhenModalShows<TNovoContato>([&](TNovoContato& d) {
      Type(d.oGetNome, typed);
      d.oButton1->click();
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(QApplication::focusWidget(), d.oGetNome);
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].cText, "Informe o nome do contato!");
      EXPECT_EQ(recorder.boxes[0].cCaption, "Aviso");
      EXPECT_EQ(recorder.boxes[0].nFlags & mb::kIconMask, mb::kIconStop);
      // With a name the same button saves.
      Type(d.oGetNome, "ana");
      d.oButton1->click();
    });
    ASSERT_EQ(dialog->ShowModal(), 1);
    ASSERT_SQL(ds, table->Update());
  }
  EXPECT_EQ(
      admin.QueryValue("SELECT GROUP_CONCAT(TRIM(NOME) ORDER BY CODIGO) FROM contatos").Text(),
      "ANA,ANA");
}

TEST_F(ContactEditorTest, EditingShowsTheCurrentContactWithTheNameSelected) {
  Admin({"INSERT INTO contatos (CODIGO, NOME) VALUES (3, 'ANA'), (7, 'SILVA')"});
  OpenTable();
  table->GoBottom();
  ASSERT_EQ(table->FieldGetByName("CODIGO").AsInteger(), 7);
  auto dialog = Editor(true);
  WhenModalShows<TNovoContato>([](TNovoContato& d) {
    EXPECT_EQ(d.oGetCodigo->cText(), "7");
    EXPECT_EQ(d.oGetNome->cText(), "SILVA");
    EXPECT_EQ(QApplication::focusWidget(), d.oGetNome);
    EXPECT_EQ(d.oGetNome->selectedText(), "SILVA");
    SaveShot(d, "contact-editor-edit.png");
    d.oButton2->click();
  });
  EXPECT_EQ(dialog->ShowModal(), 2);
  EXPECT_TRUE(table->Cancel());
}

// Esc drops what was typed as "Cancelar" does, wherever the focus is; the close box answers
// 0. The caller cancels either way, and nothing reaches the server.
TEST_F(ContactEditorTest, EscIsCancelarAndTheCloseBoxAnswersZero) {
  enum class Leave { kEscInName, kEscOnButton, kCloseBox };
  struct Case {
    const char* name;
    Leave leave;
    int nAnswer;
  };
  const std::vector<Case> cases = {
      {"Esc in the name box", Leave::kEscInName, 2},
      {"Esc on the Gravar button", Leave::kEscOnButton, 2},
      {"the close box", Leave::kCloseBox, 0},
  };
  OpenTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = Editor(false);
    WhenModalShows<TNovoContato>([&c](TNovoContato& d) {
      Type(QApplication::focusWidget(), "ana");
      EXPECT_EQ(d.oGetNome->cText(), "ANA");
      switch (c.leave) {
        case Leave::kEscInName:
          Press(Qt::Key_Escape);
          break;
        case Leave::kEscOnButton:
          d.oButton1->setFocus(Qt::TabFocusReason);
          Press(Qt::Key_Escape);
          break;
        case Leave::kCloseBox:
          // What the close box sends.
          d.close();
          break;
      }
      EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dialog->ShowModal(), c.nAnswer);
    EXPECT_TRUE(table->Cancel());
  }
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos").AsInteger(), 0);
}

TEST_F(ContactEditorTest, ARefusedAddOrEditLeavesTheBoxesReadOnlyAndStoresNothing) {
  struct Case {
    bool lEdita;
    long long nMessage;
  };
  const std::vector<Case> cases = {{false, 32878}, {true, 32880}};
  Admin({"INSERT INTO contatos (NOME) VALUES ('ANA')"});
  OpenTable();
  table->lReadOnly = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lEdita ? "edit" : "add");
    recorder.boxes.clear();
    auto dialog = Editor(c.lEdita);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_NE(recorder.boxes[0].cText.find(MsgText(c.nMessage)), std::string::npos)
        << recorder.boxes[0].cText;
    WhenModalShows<TNovoContato>([](TNovoContato& d) {
      EXPECT_TRUE(d.oGetNome->isReadOnly());
      Type(d.oGetNome, "x");
      EXPECT_EQ(d.oGetNome->cText(), "ANA");
      d.oButton1->click();
    });
    EXPECT_EQ(dialog->ShowModal(), 1);
    EXPECT_FALSE(table->Update());
  }
  EXPECT_EQ(admin.QueryValue("SELECT GROUP_CONCAT(NOME) FROM contatos").Text(), "ANA");
}

}  // namespace
}  // namespace velmor::testing
