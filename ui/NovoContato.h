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

#include <functional>
#include <string>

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

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TApplication* application_{nullptr};
};

// The code the server will give the next contact of the table `contatos` in oDS's current
// database, formatted with the picture "@E 9,999,999" (7 gives eight blanks and "7").
// "" when the server has no such table or no next value (the code box then stays empty).
// oWindow is not used.
std::string PEGACODIGO(TDataSource* oDS, QWidget* oWindow = nullptr);

}  // namespace velmor
