// The contact editor's list of details: each value checked for its kind and refused in
// place with the reason, lines added and removed, the kinds it does not show kept where
// they were, and a name Windows-1252 cannot hold taken as written.

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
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
};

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

TEST_F(DetailsEditorTest, AWrongValueIsRefusedBesideItAndTheRestIsKept) {
  OpenTable();
  auto dialog = Editor(false, {});
  TNovoContato& d = *dialog;
  int saves = 0;
  d.OnGravar = [&] {
    ++saves;
    return true;
  };
  WhenModalShows<TNovoContato>([&](TNovoContato& shown) {
    Type(shown.oGetNome, "bia");
    shown.oAddLine->click();
    shown.aLines[0].oValue->setText(U("(11) 3333-4444"));
    shown.oAddLine->click();
    shown.aLines[1].oKind->setCurrentIndex(KindIndex("EMAIL"));
    Type(shown.aLines[1].oValue, "bia.example.com");
    shown.oAddLine->click();
    shown.aLines[2].oKind->setCurrentIndex(KindIndex("BDAY"));
    shown.aLines[2].oValue->setText(U("31/02/1980"));
    SaveShot(shown, "contact-editor-details-refused.png");

    shown.oButton1->click();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(recorder.boxes.empty());
    // Each wrong value says why beside it; the focus is on the first.
    EXPECT_FALSE(shown.aLines[0].oReason->isVisibleTo(&shown));
    EXPECT_TRUE(shown.aLines[1].oReason->isVisibleTo(&shown));
    EXPECT_EQ(shown.aLines[1].oReason->text(), ToUnicode(MsgText(33610)));
    EXPECT_EQ(shown.aLines[2].oReason->text(), ToUnicode(MsgText(33612)));
    EXPECT_EQ(QApplication::focusWidget(), shown.aLines[1].oValue);
    // Nothing typed is lost.
    EXPECT_EQ(shown.oGetNome->cText(), "BIA");
    EXPECT_EQ(shown.aLines[0].oValue->text(), U("(11) 3333-4444"));
    EXPECT_EQ(shown.aLines[1].oValue->text(), U("bia.example.com"));

    shown.aLines[1].oValue->setText(U("bia@example.com"));
    shown.aLines[2].oValue->setText(U("28/02/1980"));
    shown.oButton1->click();
  });
  ASSERT_EQ(d.ShowModal(), 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(d.Details(), (Details{{"TEL", "", "(11) 3333-4444"},
                                  {"EMAIL", "", "bia@example.com"},
                                  {"BDAY", "", "1980-02-28"}}));
  EXPECT_TRUE(table->Cancel());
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
  ASSERT_EQ(d.aLines.size(), 3u);
  EXPECT_EQ(d.aLines[0].oKind->currentText(), U("Telefone"));
  EXPECT_EQ(d.aLines[0].oLabel->text(), U("cell"));
  EXPECT_EQ(d.aLines[1].oKind->currentText(), U("E-mail"));
  EXPECT_EQ(d.aLines[2].oKind->currentText(), U("Observação"));
  // A value with line breaks is kept whole, not edited in a one-line box.
  EXPECT_TRUE(d.aLines[2].oValue->isReadOnly());
  EXPECT_EQ(d.aLines[2].oValue->text(), U("linha 1\nlinha 2"));
  // Untouched, it is stored as read: nothing to write.
  EXPECT_EQ(d.Details(), read);
  SaveShot(d, "contact-editor-details.png");

  // The phone goes, a site comes; the rest stays where it was.
  d.RemoveLine(0);
  const std::size_t added = d.AddLine({"URL", "", ""});
  EXPECT_EQ(added, 2u);
  d.aLines[2].oValue->setText(U("velmor.example"));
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
  // The remove button of a line drops that line.
  d.aLines[1].oRemove->click();
  ASSERT_EQ(d.aLines.size(), 3u);
  EXPECT_EQ(d.aLines[1].oValue->text(), U("velmor.example"));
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
  EXPECT_TRUE(dialog->aLines.empty());
  EXPECT_EQ(dialog->oAddLine, nullptr);
  dialog.reset();
  EXPECT_TRUE(table->Cancel());
  auto withDetails = Editor(false, {}, true);
  // The name part keeps its place; the list lies below it.
  EXPECT_EQ(withDetails->oGetNome->geometry(), QRect(68, 52, 90, 20));
  EXPECT_EQ(withDetails->oButton2->geometry(), QRect(180, 52, 134, 25));
  EXPECT_GE(withDetails->oDetailsArea->y(), 90);
  EXPECT_TRUE(table->Cancel());
}

}  // namespace
}  // namespace velmor::testing
