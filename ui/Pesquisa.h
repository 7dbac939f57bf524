#pragma once
// The search dialog: one line in which the user types the beginning of a name. Leaving the
// box decides the answer and closes the dialog at once: a text means search (1), an empty
// or blank box means cancel (2); Esc and the close box answer 0.
//
//   frmPesquisa oDlg;
//   oDlg.oDataSet = oDT;
//   oDlg.New();
//   if (oDlg.ShowModal() == 1) ... search for oDlg.cSeek ...

#include <string>

#include "ui/ProgramDialog.h"

class QPushButton;
class QWidget;

namespace velmor {

class TDataSet;
class TEditBanner;
class TEditBox;

class frmPesquisa : public TProgramDialog {
  Q_OBJECT

 public:
  frmPesquisa();
  ~frmPesquisa() override;

  // Set by the caller; the dialog itself does not use it.
  TDataSet* oDataSet{nullptr};
  // The text typed (Windows-1252), taken when the focus leaves the box; "" until then.
  std::string cSeek;

  // Builds the dialog (CreateForm); its owner is oParent, or the active window when none
  // is given.
  frmPesquisa* New(QWidget* oParent = nullptr);
  frmPesquisa* CreateForm(bool lCreate);
  // 1: search for cSeek; 2: the box was left empty; 0: Esc or the close box.
  int ShowModal();
  int nModalResult{0};

  // Esc (27) closes the dialog; any other key is processed as usual.
  void EditBanner1Char(TEditBox* oSender, int nKey, int nFlags);
  // Takes the text and clicks "oK" (a text) or "CANCEL" (empty or only blanks).
  void EditBanner1Exit(TEditBox* oSender, QWidget* oNextCtl);

  TEditBanner* oEditBanner1{nullptr};
  // NOTE: the two buttons lie below the one-line client area and are never seen; they are
  // the holders of the two answers, clicked by EditBanner1Exit.
  QPushButton* oButton1{nullptr};
  QPushButton* oButton2{nullptr};
};

}  // namespace velmor
