// The contact editor's list of details: each value checked for its kind and refused in
// place with the reason, lines added and removed, the list used from the keyboard, the
// kinds it does not show kept where they were, and a name Windows-1252 cannot hold taken
// as written.

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/DataSet.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/DBEdit.h"
#include "ui/NovoContato.h"

namespace velmor::testing {
namespace {

using contact::Detail;
using Details = std::vector<Detail>;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class DetailsEditorTest : public DialogTest {
 protected:
  std::unique_ptr<TNovoContato> Editor(bool lEdita, const Details& aDetails, bool lDetails = true) {
    auto dialog = std::make_unique<TNovoContato>();
    dialog->oDataSet = table.get();
    dialog->lEdita = lEdita;
    dialog->lDetails = lDetails;
    dialog->aDetails = aDetails;
    dialog->New(Application());
    return dialog;
  }
  static int KindIndex(const char* cProperty) {
    for (int i = 0; i < static_cast<int>(std::size(contact::kShownKinds)); ++i) {
      if (std::string(contact::kShownKinds[i].cProperty) == cProperty) return i;
    }
    return -1;
  }
  static QModelIndex Cell(const TNovoContato& d, int nLine, int nColumn) {
    return d.oLines->index(nLine, nColumn);
  }
  static QString Shown(const TNovoContato& d, int nLine, int nColumn, int nRole = Qt::DisplayRole) {
    return Cell(d, nLine, nColumn).data(nRole).toString();
  }
  static QString Value(const TNovoContato& d, int nLine) { return d.oLines->Line(nLine).cValue; }
  // What a cell's edit box hands to the list when it closes.
  static void Commit(TNovoContato& d, int nLine, int nColumn, const QVariant& value) {
    ASSERT_TRUE(d.oLines->setData(Cell(d, nLine, nColumn), value));
  }
};

// Each character typed where the focus is at that moment, as the desktop delivers it: the
// first key typed into the list opens the current cell's box, the rest go into that box.
void TypeHere(const QString& text) {
  for (const char32_t ch : text.toUcs4()) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    Type(target, QString::fromUcs4(&ch, 1));
  }
}

// The box of the cell being edited, nullptr while none is.
QLineEdit* OpenBox(const TNovoContato& d) {
  return qobject_cast<QLineEdit*>(d.oDetails->oEditors()->oOpen());
}

TEST(DetailValues, EachKindTakesOnlyValuesThatAreWhatItSays) {
  struct Case {
    const char* kind;
    const char* value;
    int problem;  // the reason's message; 0 when the value is taken
  };
  const std::vector<Case> cases = {
      {"EMAIL", "bia@example.com", 0},
      {"EMAIL", "Bia.Souza+casa@mail.example.com.br", 0},
      {"EMAIL", "  bia@example.com  ", 0},
      {"EMAIL", "bia", 33610},
      {"EMAIL", "bia@example", 33610},
      {"EMAIL", "@example.com", 33610},
      {"EMAIL", "bia@@example.com", 33610},
      {"EMAIL", "bia souza@example.com", 33610},
      {"EMAIL", "bia@example..com", 33610},
      {"TEL", "(11) 3333-4444", 0},
      {"TEL", "+55 11 3333.4444", 0},
      {"tel", "3333-4444", 0},
      {"TEL", "3333-4444 r. 12", 33611},
      {"TEL", "ramal", 33611},
      {"TEL", "+ ( ) -", 33611},
      {"BDAY", "31/12/1980", 0},
      {"BDAY", "1980-12-31", 0},
      {"BDAY", "19801231", 0},
      {"BDAY", "--02-29", 0},
      {"BDAY", "29/02/2001", 33612},
      {"BDAY", "31/04/1980", 33612},
      {"BDAY", "--13-01", 33612},
      {"BDAY", "ontem", 33612},
      {"NOTE", "qualquer coisa: (11) @", 0},
      {"URL", "not checked", 0},
      {"EMAIL", "", 0},  // a blank line is left out, not refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " '" + c.value + "'");
    const QString why = DetailValueProblem(c.kind, U(c.value));
    if (c.problem == 0) {
      EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    } else {
      EXPECT_EQ(why, ToUnicode(MsgText(c.problem)));
    }
  }
  // A birthday typed day first is stored as contact files write dates.
  EXPECT_EQ(StoredDetailValue("BDAY", U("1/2/1980")), U("1980-02-01"));
  EXPECT_EQ(StoredDetailValue("BDAY", U("--02-29")), U("--02-29"));
  EXPECT_EQ(StoredDetailValue("TEL", U(" (11) 3333-4444 ")), U("(11) 3333-4444"));
}

TEST(StoredName, ANameWindows1252CannotHoldGetsItsLatinCapitals) {
  struct Case {
    const char* written;
    std::string stored;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"Łukasz Żółć", "LUKASZ ZOLC"},
      {"李小龍", "LI XIAO LONG"},
      {"Ελένη  Παπαδοπούλου", "ELENE PAPADOPOULOU"},
      {"😀", ""},
      {"Łukasz 😀", "LUKASZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(Cp1252ToUtf8(StoredContactName(U(c.written))), c.stored);
  }
  // No longer than the column: cut at its length, without a blank at the end.
  EXPECT_EQ(StoredContactName(U("Ł").repeated(30) + U(" ") + U("Ż").repeated(40)),
            std::string(30, 'L') + " " + std::string(19, 'Z'));
  EXPECT_EQ(StoredContactName(U("Ł").repeated(49) + U(" Żółć")), std::string(49, 'L'));
}

TEST_F(DetailsEditorTest, AWrongValueIsRefusedInPlaceAndTheRestIsKept) {
  OpenTable();
  auto dialog = Editor(false, {});
  TNovoContato& d = *dialog;
  int saves = 0;
  d.OnGravar = [&] {
    ++saves;
    return true;
  };
  const QString badEmail = ToUnicode(MsgText(33610));
  const QString badDate = ToUnicode(MsgText(33612));
  WhenModalShows<TNovoContato>([&](TNovoContato& shown) {
    Type(shown.oGetNome, "bia");
    // A phone, typed straight into the new line; Enter keeps it.
    shown.oAddLine->click();
    TypeHere(U("(11) 3333-4444"));
    Press(Qt::Key_Return);
    // An e-mail: the kind chosen from the keyboard, then the value.
    shown.oAddLine->click();
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    Press(Qt::Key_F2);
    auto* kinds = qobject_cast<QComboBox*>(shown.oDetails->oEditors()->oOpen());
    ASSERT_NE(kinds, nullptr);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(shown, 1, TDetailLines::kKindColumn), U("E-mail"));
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    TypeHere(U("bia.example.com"));
    Press(Qt::Key_Return);
    // Judged as it is left: the reason shows at once.
    EXPECT_EQ(shown.oReason->text(), badEmail);
    // A birthday that does not exist, its cell opened with Enter.
    shown.oAddLine->click();
    Commit(shown, 2, TDetailLines::kKindColumn, KindIndex("BDAY"));
    Press(Qt::Key_Return);
    ASSERT_NE(OpenBox(shown), nullptr);
    TypeHere(U("31/02/1980"));
    SaveShot(shown, "contact-editor-details-typed.png");

    shown.oButton1->click();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(recorder.boxes.empty());
    // Each wrong line is marked, with its reason for the mouse and for a screen reader.
    EXPECT_EQ(d.oLines->Line(0).cReason, QString());
    EXPECT_EQ(d.oLines->Line(1).cReason, badEmail);
    EXPECT_EQ(d.oLines->Line(2).cReason, badDate);
    for (const int n : {1, 2}) {
      SCOPED_TRACE(n);
      const QModelIndex value = Cell(shown, n, TDetailLines::kValueColumn);
      EXPECT_TRUE(value.data(Qt::ForegroundRole).isValid());
      EXPECT_TRUE(value.data(Qt::DecorationRole).isValid());
      EXPECT_EQ(value.data(Qt::ToolTipRole).toString(), d.oLines->Line(n).cReason);
      EXPECT_EQ(value.data(Qt::AccessibleDescriptionRole).toString(), d.oLines->Line(n).cReason);
    }
    EXPECT_FALSE(Cell(shown, 0, TDetailLines::kValueColumn).data(Qt::ForegroundRole).isValid());
    // The first is the current line, its value open and selected for typing again, and its
    // reason below the list.
    EXPECT_EQ(shown.oDetails->currentIndex(), Cell(shown, 1, TDetailLines::kValueColumn));
    QLineEdit* box = OpenBox(shown);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->text(), U("bia.example.com"));
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_EQ(shown.oReason->text(), badEmail);
    EXPECT_TRUE(shown.oReason->isVisibleTo(&shown));
    EXPECT_EQ(shown.oDetails->accessibleDescription(), badEmail);
    SaveShot(shown, "contact-editor-details-refused.png");
    // Nothing typed is lost.
    EXPECT_EQ(shown.oGetNome->cText(), "BIA");
    EXPECT_EQ(Value(shown, 0), U("(11) 3333-4444"));
    EXPECT_EQ(Value(shown, 2), U("31/02/1980"));

    // Esc closes the box, not the dialog; the reason follows the current line.
    Press(Qt::Key_Escape);
    EXPECT_EQ(OpenBox(shown), nullptr);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(Value(shown, 1), U("bia.example.com"));
    Press(Qt::Key_Down);
    EXPECT_EQ(shown.oReason->text(), badDate);
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    EXPECT_EQ(shown.oReason->text(), QString());
    // While the value is typed again, the reason goes as soon as it is right.
    Press(Qt::Key_Down);
    Press(Qt::Key_F2);
    ASSERT_NE(OpenBox(shown), nullptr);
    OpenBox(shown)->selectAll();
    TypeHere(U("bia@example.co"));
    EXPECT_EQ(shown.oReason->text(), QString());
    EXPECT_EQ(d.oLines->Line(1).cReason, QString());
    TypeHere(U("m"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(shown, 1), U("bia@example.com"));
    // A kind changed judges the value again.
    Commit(shown, 0, TDetailLines::kKindColumn, KindIndex("EMAIL"));
    EXPECT_EQ(d.oLines->Line(0).cReason, badEmail);
    Commit(shown, 0, TDetailLines::kKindColumn, KindIndex("TEL"));
    EXPECT_EQ(d.oLines->Line(0).cReason, QString());

    Commit(shown, 2, TDetailLines::kValueColumn, U("28/02/1980"));
    shown.oButton1->click();
  });
  ASSERT_EQ(d.ShowModal(), 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(d.Details(), (Details{{"TEL", "", "(11) 3333-4444"},
                                  {"EMAIL", "", "bia@example.com"},
                                  {"BDAY", "", "1980-02-28"}}));
  EXPECT_TRUE(table->Cancel());
}

// Tab reaches the list at the first line's value; typing, Enter and F2 open a cell's box,
// whose kind list and lengths are the details table's; a value kept whole opens none.
TEST_F(DetailsEditorTest, TheListIsUsedFromTheKeyboard) {
  Admin({"INSERT INTO contatos (NOME) VALUES ('ANA')"});
  OpenTable();
  // More lines than the list shows at once, some longer than their cells.
  auto dialog = Editor(
      true, {{"TEL", "cell", "(11) 3333-4444"},
             {"NOTE", "", "linha 1\nlinha 2"},
             {"tel", "", "2222-0000"},
             {"ADR", "trabalho, segundo andar",
              ";;Avenida Brigadeiro Faria Lima, 1234, conjunto 56;São Paulo;SP;01452-000;Brasil"},
             {"ORG", "", "Empresa de Nome Bem Comprido Comércio e Representações Ltda."},
             {"TITLE", "", "Diretora"},
             {"URL", "", "https://www.example.com/uma/pagina/com/um/endereco/muito/comprido"}});
  TNovoContato& d = *dialog;
  WhenModalShows<TNovoContato>([&](TNovoContato& shown) {
    // The columns are titled as the details table's.
    const QAbstractItemModel& lines = *shown.oLines;
    EXPECT_EQ(lines.headerData(0, Qt::Horizontal).toString(), U("Tipo"));
    EXPECT_EQ(lines.headerData(1, Qt::Horizontal).toString(), U("Rótulo"));
    EXPECT_EQ(lines.headerData(2, Qt::Horizontal).toString(), U("Valor"));
    EXPECT_EQ(shown.oDetails->accessibleName(), U("Detalhes"));
    // No line has a widget of its own until a cell of it is edited.
    EXPECT_EQ(shown.oDetails->oEditors()->oOpen(), nullptr);
    EXPECT_TRUE(shown.oDetails->viewport()->findChildren<QLineEdit*>().isEmpty());

    SaveShot(shown, "contact-editor-details-long.png");
    EXPECT_EQ(QApplication::focusWidget(), shown.oGetNome);
    for (int i = 0; i < 6 && QApplication::focusWidget() != shown.oDetails; ++i)
      Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), shown.oDetails);
    EXPECT_EQ(shown.oDetails->currentIndex(), Cell(shown, 0, TDetailLines::kValueColumn));
    // Typing replaces the value; Enter keeps it and leaves the focus in the list.
    TypeHere(U("(11) 5555-6666"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(shown, 0), U("(11) 5555-6666"));
    EXPECT_EQ(QApplication::focusWidget(), shown.oDetails);
    EXPECT_TRUE(shown.isVisible());
    // In a box, Tab keeps what was typed and goes on to the next cell's box, as from the
    // label to the value.
    shown.oDetails->setCurrentIndex(Cell(shown, 0, TDetailLines::kLabelColumn));
    TypeHere(U("casa"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(shown.oLines->Line(0).cLabel, U("casa"));
    EXPECT_EQ(shown.oDetails->currentIndex(), Cell(shown, 0, TDetailLines::kValueColumn));
    ASSERT_NE(OpenBox(shown), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), OpenBox(shown));
    Press(Qt::Key_Escape);

    struct Case {
      const char* label;
      int line, column;
      Qt::Key key;  // what opens the box
      QString name;
      int maxLength;  // 0: the list of kinds
    };
    const std::vector<Case> cases = {
        {"a label with F2", 0, TDetailLines::kLabelColumn, Qt::Key_F2, U("Rótulo"),
         contact::kDetailLabel.nLength},
        {"a value with Enter", 2, TDetailLines::kValueColumn, Qt::Key_Return, U("Valor"),
         contact::kDetailValue.nLength},
        {"a kind with F2", 1, TDetailLines::kKindColumn, Qt::Key_F2, U("Tipo"), 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      shown.oDetails->setCurrentIndex(Cell(shown, c.line, c.column));
      Press(c.key);
      QWidget* open = shown.oDetails->oEditors()->oOpen();
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(QApplication::focusWidget(), open);
      EXPECT_EQ(open->accessibleName(), c.name);
      if (c.maxLength > 0) {
        auto* box = qobject_cast<QLineEdit*>(open);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->maxLength(), c.maxLength);
      } else {
        auto* kinds = qobject_cast<QComboBox*>(open);
        ASSERT_NE(kinds, nullptr);
        std::vector<QString> titles;
        for (int i = 0; i < kinds->count(); ++i)
          titles.push_back(kinds->itemText(i));
        EXPECT_EQ(titles,
                  (std::vector<QString>{U("Telefone"), U("E-mail"), U("Endereço"), U("Empresa"),
                                        U("Cargo"), U("Aniversário"), U("Site"), U("Observação")}));
        EXPECT_EQ(kinds->currentText(), U("Observação"));
      }
      Press(Qt::Key_Escape);
      EXPECT_EQ(shown.oDetails->oEditors()->oOpen(), nullptr);
      EXPECT_TRUE(shown.isVisible());
    }
    // A value with line breaks is shown on one line and opens no box; Enter stays in the list.
    const QModelIndex note = Cell(shown, 1, TDetailLines::kValueColumn);
    EXPECT_EQ(note.data().toString(), U("linha 1 \u21B5 linha 2"));
    EXPECT_EQ(note.data(Qt::ToolTipRole).toString(), U("linha 1\nlinha 2"));
    shown.oDetails->setCurrentIndex(note);
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return, Qt::Key_X}) {
      Press(key);
      EXPECT_EQ(shown.oDetails->oEditors()->oOpen(), nullptr) << key;
      EXPECT_EQ(QApplication::focusWidget(), shown.oDetails) << key;
    }
    // Esc outside a box is the dialog's "Cancelar".
    ASSERT_EQ(QApplication::focusWidget(), shown.oDetails);
    Press(Qt::Key_Escape);
  });
  EXPECT_EQ(d.ShowModal(), 2);
  EXPECT_TRUE(table->Cancel());
}

// Editar with nothing to edit opens the editor read-only: nothing in it can be changed,
// lines neither added nor removed.
TEST_F(DetailsEditorTest, ARefusedEditLeavesTheListReadOnly) {
  struct Case {
    const char* label;
    bool lEdita;
    Details read;
  };
  const std::vector<Case> cases = {
      {"Novo", false, {}},
      {"Editar", true, {{"TEL", "", "(11) 3333-4444"}, {"EMAIL", "", "ana@example.com"}}},
  };
  Admin({"INSERT INTO contatos (NOME) VALUES ('ANA')"});
  OpenTable();
  table->lReadOnly = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    recorder.boxes.clear();
    auto dialog = Editor(c.lEdita, c.read);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    TNovoContato& d = *dialog;
    EXPECT_FALSE(d.oAddLine->isEnabled());
    EXPECT_FALSE(d.oRemoveLine->isEnabled());
    ASSERT_EQ(d.LineCount(), c.read.size());
    for (int n = 0; n < static_cast<int>(d.LineCount()); ++n) {
      for (int column = 0; column < TDetailLines::kColumns; ++column)
        EXPECT_FALSE(Cell(d, n, column).flags() & Qt::ItemIsEditable) << n << "," << column;
    }
    WhenModalShows<TNovoContato>([&](TNovoContato& shown) {
      shown.oDetails->setFocus();
      if (shown.LineCount() > 0) {
        shown.oDetails->setCurrentIndex(Cell(shown, 1, TDetailLines::kValueColumn));
        Press(Qt::Key_F2);
        TypeHere(U("x"));
        EXPECT_EQ(shown.oDetails->oEditors()->oOpen(), nullptr);
      }
      shown.oAddLine->click();
      shown.oRemoveLine->click();
      EXPECT_EQ(shown.LineCount(), c.read.size());
      shown.oButton1->click();
    });
    EXPECT_EQ(d.ShowModal(), 1);
    EXPECT_EQ(d.Details(), c.read);
  }
}

TEST_F(DetailsEditorTest, LinesAreAddedAndRemovedAndOtherKindsKeepTheirPlaces) {
  Admin({"INSERT INTO contatos (NOME) VALUES ('LUKASZ ZOLC')"});
  OpenTable();
  const Details read = {
      {"FN", "", "Łukasz Żółć"},
      {"TEL", "cell", "(11) 3333-4444"},
      {"X-SKYPE", "", "lukasz.z"},
      {"EMAIL", "home", "lukasz@example.com"},
      {"item1.URL", "", "https://example.com"},
      {"NOTE", "", "linha 1\nlinha 2"},
  };
  auto dialog = Editor(true, read);
  TNovoContato& d = *dialog;
  // The name as written is shown, the kinds the list edits are its lines, in their order.
  EXPECT_EQ(d.oGetNome->text(), U("Łukasz Żółć"));
  ASSERT_EQ(d.LineCount(), 3u);
  EXPECT_EQ(Shown(d, 0, TDetailLines::kKindColumn), U("Telefone"));
  EXPECT_EQ(Shown(d, 0, TDetailLines::kLabelColumn), U("cell"));
  EXPECT_EQ(Shown(d, 0, TDetailLines::kValueColumn), U("(11) 3333-4444"));
  EXPECT_EQ(Shown(d, 1, TDetailLines::kKindColumn), U("E-mail"));
  EXPECT_EQ(Shown(d, 2, TDetailLines::kKindColumn), U("Observação"));
  // A value with line breaks is kept whole, not edited in a one-line box.
  EXPECT_FALSE(Cell(d, 2, TDetailLines::kValueColumn).flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(Cell(d, 2, TDetailLines::kLabelColumn).flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(d.oLines->setData(Cell(d, 2, TDetailLines::kValueColumn), U("linha 1")));
  EXPECT_EQ(Value(d, 2), U("linha 1\nlinha 2"));
  // Untouched, it is stored as read: nothing to write.
  EXPECT_EQ(d.Details(), read);
  SaveShot(d, "contact-editor-details.png");

  // The phone goes, a site comes; the rest stays where it was.
  d.RemoveLine(0);
  const std::size_t added = d.AddLine({"URL", "", ""});
  EXPECT_EQ(added, 2u);
  EXPECT_EQ(d.oDetails->currentIndex(), Cell(d, 2, TDetailLines::kValueColumn));
  Commit(d, 2, TDetailLines::kValueColumn, U("velmor.example"));
  // A blank line stores nothing.
  static_cast<void>(d.AddLine({"TEL", "", ""}));
  EXPECT_EQ(d.Details(), (Details{
                             {"FN", "", "Łukasz Żółć"},
                             {"EMAIL", "home", "lukasz@example.com"},
                             {"X-SKYPE", "", "lukasz.z"},
                             {"NOTE", "", "linha 1\nlinha 2"},
                             {"item1.URL", "", "https://example.com"},
                             {"URL", "", "velmor.example"},
                         }));
  // "Remover" drops the current line; the next one takes its place.
  d.oDetails->setCurrentIndex(Cell(d, 1, TDetailLines::kLabelColumn));
  d.oRemoveLine->click();
  ASSERT_EQ(d.LineCount(), 3u);
  EXPECT_EQ(Value(d, 1), U("velmor.example"));
  EXPECT_EQ(d.oDetails->currentIndex(), Cell(d, 1, TDetailLines::kValueColumn));
  // The last line gone, there is nothing left to remove.
  for (int i = 0; i < 3; ++i)
    d.oRemoveLine->click();
  EXPECT_EQ(d.LineCount(), 0u);
  EXPECT_FALSE(d.oRemoveLine->isEnabled());
  EXPECT_TRUE(d.oAddLine->isEnabled());
  EXPECT_TRUE(table->Cancel());
}

TEST_F(DetailsEditorTest, ANameWindows1252CannotHoldIsTakenWhenDetailsAreKept) {
  struct Case {
    const char* label;
    bool lDetails;
    const char* typed;
    std::string field;              // what the contact table gets (UTF-8)
    std::optional<std::string> fn;  // the name as written kept as a detail
    int beeps;
  };
  const std::vector<Case> cases = {
      {"Polish", true, "Łukasz Żółć", "LUKASZ ZOLC", "ŁUKASZ ŻÓŁĆ", 0},
      {"Chinese", true, "李小龍", "LI XIAO LONG", "李小龍", 0},
      {"Latin-1 only", true, "José", "JOSÉ", std::nullopt, 0},
      {"without details the box refuses it", false, "Łukasz", "UKASZ", std::nullopt, 1},
  };
  OpenTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    beeps = 0;
    auto dialog = Editor(false, {}, c.lDetails);
    Type(dialog->oGetNome, U(c.typed));
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(Cp1252ToUtf8(dialog->oGetNome->ControlValue().Text()), c.field);
    EXPECT_EQ(Cp1252ToUtf8(table->FieldGetByName("NOME").Text()), c.field);
    const Details details = dialog->Details();
    if (c.fn) {
      EXPECT_EQ(details, (Details{{"FN", "", *c.fn}}));
    } else {
      EXPECT_TRUE(details.empty());
    }
    EXPECT_TRUE(table->Cancel());
  }
  {
    // A control character is refused all the same.
    beeps = 0;
    auto dialog = Editor(false, {});
    dialog->oGetNome->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("ana\tmaria"));
    dialog->oGetNome->paste();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(dialog->oGetNome->text(), QString());
    EXPECT_TRUE(table->Cancel());
  }
  // A name of which nothing can be written in Latin letters is refused with the reason.
  auto dialog = Editor(false, {});
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    recorder.boxes.clear();
    Type(d.oGetNome, U("😀"));
    d.oButton1->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].cText, MsgText(33613));
    d.oButton2->click();
  });
  EXPECT_EQ(dialog->ShowModal(), 2);
  EXPECT_TRUE(table->Cancel());
}

TEST_F(DetailsEditorTest, WithoutDetailsTheEditorIsAsItWas) {
  OpenTable();
  auto dialog = Editor(false, {{"TEL", "", "1"}}, false);
  EXPECT_EQ(dialog->size(), QSize(330, 90));
  EXPECT_EQ(dialog->LineCount(), 0u);
  EXPECT_EQ(dialog->oDetails, nullptr);
  EXPECT_EQ(dialog->oAddLine, nullptr);
  dialog.reset();
  EXPECT_TRUE(table->Cancel());
  auto withDetails = Editor(false, {}, true);
  // The name part keeps its place; the list lies below it.
  EXPECT_EQ(withDetails->oGetNome->geometry(), QRect(68, 52, 90, 20));
  EXPECT_EQ(withDetails->oButton2->geometry(), QRect(180, 52, 134, 25));
  EXPECT_GE(withDetails->oDetails->y(), 90);
  EXPECT_TRUE(table->Cancel());
}

}  // namespace
}  // namespace velmor::testing
