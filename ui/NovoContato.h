#pragma once
// The contact editor: the modal dialog in which one contact is added or changed. It only
// puts the dataset it is given into append or edit mode and lets the user type the name;
// storing or dropping the row is the caller's decision once ShowModal has answered.
//
//   TNovoContato oDlg;
//   oDlg.oDataSet = oDT;            // lEdita = true to change the current row
//   oDlg.New(Application());        // builds it; the dataset appends (or edits)
//   oDlg.oGetCodigo->SetText(PEGACODIGO(oDT->oDataSource()));   // add only
//   if (oDlg.ShowModal() == 1) oDT->Update(); else oDT->Cancel();
//   (or OnGravar saves, and the dialog stays open while that fails)

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset/ContactTable.h"
#include "ui/DetailsList.h"
#include "ui/ProgramDialog.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace velmor {

class TApplication;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBEditBtn;
class TDBMaskEdit;

class TNovoContato : public TProgramDialog {
  Q_OBJECT

 public:
  TNovoContato();
  ~TNovoContato() override;

  // Set by the caller before New.
  TDataSet* oDataSet{nullptr};
  // false: add a new row; true: edit the current one.
  bool lEdita{false};
  // The contact's details are kept: the dialog grows a list of them below the name, and
  // the name box takes names Windows-1252 cannot hold (the contact table then gets their
  // Latin transliteration, and the name as written is kept as a detail).
  bool lDetails{false};
  // The contact's details as read (Editar); the list shows those of the kinds it edits,
  // the name box the name as written, and the others are kept as they came.
  std::vector<contact::Detail> aDetails;

  // Builds the dialog (CreateForm) and runs FormInitialize, before anything is shown. The
  // dialog registers with oParent's list of windows while it exists.
  TNovoContato* New(TApplication& oParent);
  // Window settings and the components in their order.
  TNovoContato* CreateForm(bool lCreate);
  // Shows the dialog modally: 1 after "Gravar", 2 after "Cancelar" (or Esc), 0 after the
  // close box.
  // "Gravar" with a name that is empty or only blanks says a name is needed and keeps the
  // dialog open.
  int ShowModal();
  // True when the name box holds more than blanks; otherwise shows why not (a box) and puts
  // the focus in the name box.
  bool NameGiven();
  // True when every line's value suits its kind (blank values are left out); otherwise each
  // wrong line is marked with its reason, the first becomes the current line with its value
  // open for typing (its reason shown below the list), and false. A cell being edited is
  // taken first.
  bool DetailsValid();
  // The details to store: aDetails with the lines as they stand now in the place of those
  // shown (lines added come last), the other kinds where they were, and the name as
  // written when the name box holds one Windows-1252 cannot (none when it can).
  std::vector<contact::Detail> Details() const;
  // After the program showed the field's value in the name box again: the name as the
  // user typed it is shown once more, when it differs from what the field holds.
  void ShowTypedName();
  int nModalResult{0};
  // While set, "Gravar" runs it and the dialog closes (with 1) only when it answers true:
  // a save that failed keeps the dialog open with what was typed.
  std::function<bool()> OnGravar;

  // OnCreate of both edits: links the sender to oDataSet.
  void AtribuitDataSet(TDBEdit* oSender);
  // OnInitialize: the dataset appends (lEdita false) or edits its current row.
  void FormInitialize(QWidget* oSender);

  TDBMaskEdit* oGetCodigo{nullptr};
  TDBEditBtn* oGetNome{nullptr};
  QLabel* oLabel1{nullptr};
  QLabel* oLabel2{nullptr};
  QPushButton* oButton1{nullptr};
  QPushButton* oButton2{nullptr};

  // The details list: one line per detail of the kinds it shows, each cell edited in place.
  TDetailsView* oDetails{nullptr};
  TDetailLines* oLines{nullptr};
  // Why the current line's value was refused, below the list; empty while it was not.
  QLabel* oReason{nullptr};
  // Add a line, and remove the current one; both disabled while the boxes are read-only.
  QPushButton* oAddLine{nullptr};
  QPushButton* oRemoveLine{nullptr};
  // Adds a line at the end (it becomes the current line, at its value, and the list takes
  // the focus); answers its place.
  std::size_t AddLine(const contact::Detail& oDetail);
  // Drops line n (from 0); the others keep what they hold.
  void RemoveLine(std::size_t n);
  // The lines the list holds (0 without the list).
  std::size_t LineCount() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateDetails();
  // The reason of the current line below the list, and what the buttons may do now.
  void ShowReason();
  void UpdateLineButtons();
  void ShowWrittenName();
  // The name as the box holds it now, when the user typed one Windows-1252 cannot hold.
  std::optional<std::string> TypedWrittenName() const;

  TApplication* application_{nullptr};
  // The user changed the name: the detail that keeps a name as written follows the box.
  bool nameTyped_{false};
  QString typedName_;
};

// What the contact table keeps of a name Windows-1252 cannot hold: its Latin
// transliteration in capitals, in Windows-1252, cut to the column's length; "" when
// nothing of it can be written in Latin letters.
std::string StoredContactName(const QString& cName);

// The code the server will give the next contact of the table `contatos` in oDS's current
// database, formatted with the picture "@E 9,999,999" (7 gives eight blanks and "7").
// "" when the server has no such table or no next value (the code box then stays empty).
// oWindow is not used.
std::string PEGACODIGO(TDataSource* oDS, QWidget* oWindow = nullptr);

}  // namespace velmor
