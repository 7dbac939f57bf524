#include "ui/FrmVelmor.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/Quit.h"
#include "core/Shell.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/mem/MemDataSet.h"
#include "platform/Application.h"
#include "platform/Centre.h"
#include "platform/Fonts.h"
#include "ui/CommandScope.h"
#include "ui/ContactExchange.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/PacedUpdate.h"

namespace velmor {

namespace {
// The toolbar's button captions (UTF-8 here), in the order of kToolbarImages.
constexpr const char* kButtonCaptions[] = {
    "Novo",        "Editar",      "Apagar",      "Pesquisar", "Imprimir",
    "Calculadora", "Ca&lendário", "Informações", "Fechar",
};

// The Control Panel menu: caption (UTF-8 here), the applet file it opens.
struct MenuSpec {
  const char* cCaption;
  const char* cCargo;
};
constexpr MenuSpec kMenu[] = {
    {"Opções de Acessibilidade", "access.cpl"},
    {"Adicionar ou Remover Programas", "appwiz.cpl"},
    {"Propriedades de Vídeo", "desk.cpl"},
    {"Assistente para adicionar ou remover hardware", "hdwwiz.cpl"},
    {"Propriedades de Internet", "inetcpl.cpl"},
    {"Opções regionais", "intl.cpl"},
    {"Opções de jogos", "joy.cpl"},
    {"Propriedades de Sons e Multimídia", "mmsys.cpl"},
    {"Conexões dial-up e de rede", "ncpa.cpl"},
    {"ODBC Data Source Administrator", "odbccp32.cpl"},
    {"Propriedades de Opções de energia", "powercfg.cpl"},
    {"Propriedades de Scanners e Câmeras", "sticpl.cpl"},
    {"Propriedades do sistema", "sysdm.cpl"},
    {"Opções de telefone e modem", "telephon.cpl"},
    {"Propriedades de Data e hora", "timedate.cpl"},
    {"Atualizações automáticas", "wuaucpl.cpl"},
};

// The keys of each button, in the order of kButtonCaptions, as its tooltip names them. The
// calendar's is its caption's access key; the calculator and the about box have none.
struct ButtonKeys {
  std::vector<QKeySequence> aKeys;
  const char* cNames;  // "" for none
};
const ButtonKeys& KeysOfButton(std::size_t nButton) {
  static const ButtonKeys keys[] = {
      {{QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)}, "Ins, Ctrl+N"},
      // Enter belongs to the contacts grid (elsewhere it presses the control with the focus).
      {{QKeySequence(Qt::Key_F2)}, "Enter, F2"},
      {{QKeySequence(Qt::Key_Delete)}, "Del"},
      {{QKeySequence(Qt::CTRL | Qt::Key_F)}, "Ctrl+F"},
      {{QKeySequence(Qt::CTRL | Qt::Key_P)}, "Ctrl+P"},
      {{}, ""},
      {{}, "Alt+L"},
      {{}, ""},
      {{QKeySequence(Qt::CTRL | Qt::Key_Q)}, "Ctrl+Q"},
  };
  return keys[nButton];
}

constexpr const char* kToolbarImages[] = {
    "GroupAdd",   "GroupEdit2", "GroupDelete",        "Search",       "Printer",
    "Calculator", "Calendar",   "SymbolInformation2", "SymbolDelete2"};
constexpr const char* kStatusImages[] = {"Calendar", "Network1Check", "Network1Error", "Time"};

constexpr int kClientWidth = 539;
constexpr int kClientHeight = 470;
constexpr int kStatusHeight = 23;
constexpr int kReBarHeight = 118;
// The grids' bounds in a client area of kClientWidth x kClientHeight.
constexpr int kGridTop = 116;
constexpr int kGridHeight = 326;
constexpr int kContactsWidth = 410;
constexpr int kLettersLeft = 416;
constexpr int kLettersWidth = 122;
}  // namespace

frmVelmor::frmVelmor(TDataSource& oDataSource)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      oDB(&oDataSource) {
  // NOTE: the name is written in lower case so that the table is found whatever the
  // server's lower_case_table_names says.
  oDT = oDB->Table(contact::kTable);
  bQuit = [] { QUIT(); };
  Application().AddForm(this);
  // NOTE: at the program's end the data source is released before the windows are, so
  // the window lets go of it first (exit steps run newest first).
  AddExitProc([self = QPointer<frmVelmor>(this)] {
    if (self) self->ReleaseDataSource();
  });
}

void frmVelmor::ReleaseDataSource() {
  if (oDB == nullptr) return;
  // The contact table belongs to the data source and goes with it.
  if (oDT != nullptr) oDT->OnRowsArrived = nullptr;
  oDB->OnConnected = nullptr;
  oDB->OnDisconnected = nullptr;
  oDB->OnWait = nullptr;
  oDB = nullptr;
}

frmVelmor::~frmVelmor() {
  ReleaseDataSource();
  // The grids unbind before the letter index goes.
  delete oDBVelmor;
  delete oDBLetra;
  oDBVelmor = nullptr;
  oDBLetra = nullptr;
  oMemLetras.reset();
  Application().DelForm(this);
}

frmVelmor* frmVelmor::New() {
  CreateForm(true);
  FormInitialize(this);
  return this;
}

void frmVelmor::Show() {
  if (lCentered) CentreIn(this, ScreenArea(), frameGeometry().size().expandedTo(size()));
  show();
}

frmVelmor* frmVelmor::CreateForm(bool lCreate) {
  if (lCreate) {
    cText = Utf8ToCp1252("Sistema de Velmor de Contatos");
    setWindowTitle(ToUnicode(cText));
    setFont(WindowFont("MS Sans Serif", 8, 400));
    // The outer bounds first, then the client area the components are laid out in.
    setGeometry(741, 156, 555, 508);
    resize(kClientWidth, kClientHeight);
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowMinimizeButtonHint, lMinimizeBox);
    flags.setFlag(Qt::WindowMaximizeButtonHint, lMaximizeBox);
    setWindowFlags(flags);
  }

  oMemLetras = std::make_unique<TMemDataSet>();
  oMemLetras->Create();

  oPopupMenu1 = std::make_unique<TPopupMenu>(this, 2);
  for (const MenuSpec& item : kMenu) {
    oPopupMenu1->AddItem(
        Utf8ToCp1252(item.cCaption), item.cCargo,
        [this](TMenuItem* oSender, TPopupMenu* oMenu) { ExecOpcMenu(oSender, oMenu); });
  }

  CreateGrids();
  InstallUndoKey();

  oReBar1 = new TReBar(this);
  oReBar1->setGeometry(0, 0, kClientWidth, kReBarHeight);

  oToolBar1 = new TToolBar(oReBar1, 60, 70);
  oToolBar1->setGeometry(11, 0, 548, 70);
  oToolBar1->oImageList = std::make_unique<TImageList>(48, 48);
  oToolBar1->oImageListHot = std::make_unique<TImageList>(48, 48);
  oToolBar1->oImageListDis = std::make_unique<TImageList>(48, 48);
  for (const char* name : kToolbarImages) {
    oToolBar1->oImageList->Add(name);
    oToolBar1->oImageListHot->Add(name);
    oToolBar1->oImageListDis->Add(name, /*lGrey=*/true);
  }
  const TToolBar::Handler handlers[] = {
      [this](QObject* o) { oBtNovoClick(o); },
      [this](QObject* o) { oBtEditarClick(o); },
      [this](QObject* o) { oBtApagarClick(o); },
      [this](QObject* o) { oBtPesquisarClick(o); },
      [this](QObject* o) { oBtImprimirClick(o); },
      [this](QObject* o) { ToolBar1Item12Click(o); },
      [this](QObject*) {
        if (const CommandScope command(*this); command) RUNAPPLET("timedate.cpl");
      },
      [this](QObject* o) { SobreClick(o); },
      [this](QObject*) { close(); },
  };
  for (int i = 0; i < static_cast<int>(std::size(kButtonCaptions)); ++i)
    oToolBar1->AddButton(Utf8ToCp1252(kButtonCaptions[i]), i + 1, handlers[i]);
  AddKeys();

  oSplitButton1 = new TSplitButton(oReBar1);
  oSplitButton1->setGeometry(11, 72, 95, 44);
  oSplitButton1->SetCaption("Painel de Controle");
  oSplitButton1->SetMultiLine(true);
  oSplitButton1->SetPopupMenu(oPopupMenu1.get());

  oStatusBarMain = new TStatusBar(this);
  oStatusBarMain->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);
  oStatusBarMain->cText = "StatusBar1";
  oStatusBarMain->oImageList = std::make_unique<TImageList>(20, 20);
  for (const char* name : kStatusImages)
    oStatusBarMain->oImageList->Add(name);
  return this;
}

std::string frmVelmor::DatePanelText() {
  return "Data: " + DToC(Today());
}

void frmVelmor::CreateGrids() {
  oDBVelmor = new TDBBrowse(this);
  oDBVelmor->setGeometry(0, kGridTop, kContactsWidth, kGridHeight);
  // A wider window gives its room to the names.
  oDBVelmor->SetGrowingColumn("NOME", kContactsWidth);
  oDBVelmor->setAccessibleName(QStringLiteral("Contatos"));
  oDBVelmor->SetRecordSelector(true);
  oDBVelmor->SetAutoOrder(true);
  oDBVelmor->OnChange = [this](TDBBrowse* oSender, bool lBookMarkChanged) {
    DBVelmorChange(oSender, lBookMarkChanged);
  };
  oDBVelmor->OnDblClick = [this](TDBBrowse* oSender, int nKeys, int nCol, int nRow) {
    DBVelmorDblClick(oSender, nKeys, nCol, nRow);
  };
  InstallContactMenu(*this);
  oDBVelmor->OnSeek = [this](TDBBrowse* oSender, const std::string& cSeek) {
    return DBVelmorSeek(oSender, cSeek);
  };
  oDBVelmor->OnSeekEnd = [this](TDBBrowse* oSender) { DBVelmorSeekEnd(oSender); };

  oDBLetra = new TDBBrowse(this);
  oDBLetra->setGeometry(kLettersLeft, kGridTop, kLettersWidth, kGridHeight);
  oDBLetra->setAccessibleName(QStringLiteral("Letras"));
  oDBLetra->SetRecordSelector(true);
  oDBLetra->lAllowEdit = false;
  oDBLetra->SetAllowColSwapping(false);
  oDBLetra->SetAllowColSizing(false);
  oDBLetra->lAllowColHiding = false;
  oDBLetra->lAllowRowSizing = false;
  oDBLetra->SetVScroll(true);
  oDBLetra->SetHScroll(false);
  oDBLetra->SetDataSet(oMemLetras.get());
}

void frmVelmor::FormInitialize(QObject*) {
  while (!oDB->Connect()) {
    MSGSTOP("Nao conectou com o BD");
    // Other settings may be given before the program ends.
    if (bConnection && bConnection()) continue;
    // The program ends without having done its work: a failure for whoever started it.
    SetErrorLevel(1);
    bQuit();
    return;
  }
  // A table that cannot be opened was reported by the dataset; the window still opens,
  // with an empty grid.
  mark_ = Mark();
  if (oDT != nullptr) {
    // The first screenful is enough to show the window; the rest arrives while it works.
    oDT->OnRowsArrived = [this](TDataSet*) { FollowRows(); };
    oDT->SetOpen(true);
  }
  oDBVelmor->SetDataSet(oDT);
  // A list that stopped halfway is read again before End goes to its last contact.
  oDBVelmor->OnGoBottom = [this](TDBBrowse*) { return ReadAgainIfOwed() ? Value() : Value(true); };
  AddDetailColumns();

  oStatusBarMain->AddItem(DatePanelText(), 120, 1);
  oStatusBarMain->AddItem("Hora: ", 100, 4, /*lClock=*/true);
  oStatusBarMain->AddItem(Utf8ToCp1252("Conexão OK"), 100, 2);
  WatchServer();
  ShowConnection();
  FollowRows();

  Value rows = Value::NewArray();
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    rows.Append(Value::ArrayOf({Value(std::string(1, letter))}));
  static_cast<void>(oMemLetras->Open(rows, Value::ArrayOf({Value("Letra")})));
}

void frmVelmor::closeEvent(QCloseEvent* event) {
  // NOTE: a close request can arrive while a statement lets painting through; its question
  // waits until the statement has ended, so nothing runs in the middle of it.
  if (oDB != nullptr && oDB->lInStatement() && !oDB->lRowsArriving()) {
    event->ignore();
    QTimer::singleShot(kBusyRetryMs / 10, this, [this] { close(); });
    return;
  }
  if (FormClose(this, true)) {
    event->accept();
  } else {
    event->ignore();
  }
}

void frmVelmor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceAtEdges();
}

// The band stays on the top edge and the status bar on the bottom edge, both as wide as the
// window. The contacts grid keeps its corner and takes what the window gains or loses, and
// the letters grid keeps its distance from the right edge: at the laid-out size both stand
// exactly where they were laid out, and a large window is not left mostly empty.
void frmVelmor::PlaceAtEdges() {
  if (oReBar1 != nullptr) oReBar1->setGeometry(0, 0, width(), kReBarHeight);
  if (oStatusBarMain != nullptr)
    oStatusBarMain->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
  const int gridHeight = std::max(0, height() - (kClientHeight - kGridHeight));
  const int lettersLeft = std::max(0, width() - (kClientWidth - kLettersLeft));
  if (oDBVelmor != nullptr)
    oDBVelmor->setGeometry(0, kGridTop, std::max(0, width() - (kClientWidth - kContactsWidth)),
                           gridHeight);
  if (oDBLetra != nullptr) oDBLetra->setGeometry(lettersLeft, kGridTop, kLettersWidth, gridHeight);
}

void frmVelmor::AddKeys() {
  const std::vector<QToolButton*>& buttons = oToolBar1->aButtons();
  for (std::size_t i = 0; i < buttons.size() && i < std::size(kButtonCaptions); ++i) {
    QToolButton* button = buttons[i];
    const ButtonKeys& keys = KeysOfButton(i);
    QString tip = button->text().remove(QLatin1Char('&'));
    if (*keys.cNames != '\0') tip += QStringLiteral(" (%1)").arg(QString::fromUtf8(keys.cNames));
    button->setToolTip(tip);
    if (keys.aKeys.empty()) continue;
    // A key does what a click on its button does, also while the button is hidden behind
    // the chevron; the window's boxes and dialogs keep their own keys while they are open.
    auto* action = new QAction(tip, this);
    action->setShortcuts(QList<QKeySequence>(keys.aKeys.begin(), keys.aKeys.end()));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
    addAction(action);
  }
  // NOTE: Enter edits the contact only when the contacts grid itself receives it; on a
  // button or the "Painel de Controle" it presses that control, as it always did. A window
  // shortcut would take it from them.
  oDBVelmor->installEventFilter(this);
}

bool frmVelmor::eventFilter(QObject* oWatched, QEvent* oEvent) {
  if (oWatched == oDBVelmor && oEvent->type() == QEvent::KeyPress && oToolBar1 != nullptr &&
      oToolBar1->aButtons().size() > 1) {
    const auto* key = static_cast<QKeyEvent*>(oEvent);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
      oToolBar1->aButtons()[1]->click();
      return true;
    }
  }
  return QWidget::eventFilter(oWatched, oEvent);
}

}  // namespace velmor
