#pragma once
// Contacts in and out of the main window: a context menu on the contacts grid (right click
// or the Menu key) with "Importar contatos…" and "Exportar contatos…" (and, when the window
// can change its server, "Conexão com o banco de dados…"). Import reads the
// file, shows what cannot be taken and what exists already and lets the user choose before
// anything is written, then writes everything in one transaction with a progress window
// and reloads the grid on the first contact added. Export writes the grid's contacts in
// its current order and filter.

#include <QString>

namespace velmor {

class frmVelmor;

// Installs the menu on the form's contacts grid; the grid itself is not changed.
void InstallContactMenu(frmVelmor& oForm);

// The two commands, with the file already chosen (the menu asks for it).
void ImportContactFile(frmVelmor& oForm, const QString& cPath);
void ExportContactFile(frmVelmor& oForm, const QString& cPath);

}  // namespace velmor
