#include "ui/FrmVelmor.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/Quit.h"
#include "core/Shell.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSource.h"
#include "data/mem/MemDataSet.h"
#include "platform/Application.h"
#include "platform/Centre.h"
#include "platform/Fonts.h"
#include "ui/ContactExchange.h"
#include "ui/grid/DBBrowse.h"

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

constexpr const char* kToolbarImages[] = {
    "GroupAdd",   "GroupEdit2", "GroupDelete",        "Search",       "Printer",
    "Calculator", "Calendar",   "SymbolInformation2", "SymbolDelete2"};
constexpr const char* kStatusImages[] = {"Calendar", "Network1Check", "Network1Error", "Time"};

constexpr int kClientWidth = 539;
constexpr int kClientHeight = 470;
constexpr int kStatusHeight = 23;
constexpr int kReBarHeight = 118;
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
      [](QObject*) { RUNAPPLET("timedate.cpl"); },
      [this](QObject* o) { SobreClick(o); },
      [this](QObject*) { close(); },
  };
  for (int i = 0; i < static_cast<int>(std::size(kButtonCaptions)); ++i)
    oToolBar1->AddButton(Utf8ToCp1252(kButtonCaptions[i]), i + 1, handlers[i]);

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
  oDBVelmor->setGeometry(0, 116, 410, 326);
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
  oDBLetra->setGeometry(416, 116, 122, 326);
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
  if (!oDB->Connect()) {
    MSGSTOP("Nao conectou com o BD");
    // The program ends without having done its work: a failure for whoever started it.
    SetErrorLevel(1);
    bQuit();
    return;
  }
  // A table that cannot be opened was reported by the dataset; the window still opens,
  // with an empty grid.
  mark_ = Mark();
  if (oDT != nullptr) oDT->SetOpen(true);
  oDBVelmor->SetDataSet(oDT);
  AddDetailColumns();

  oStatusBarMain->AddItem(DatePanelText(), 120, 1);
  oStatusBarMain->AddItem("Hora: ", 100, 4, /*lClock=*/true);
  oStatusBarMain->AddItem(Utf8ToCp1252("Conexão OK"), 100, 2);
  WatchServer();
  ShowConnection();

  Value rows = Value::NewArray();
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    rows.Append(Value::ArrayOf({Value(std::string(1, letter))}));
  static_cast<void>(oMemLetras->Open(rows, Value::ArrayOf({Value("Letra")})));
}

void frmVelmor::closeEvent(QCloseEvent* event) {
  // NOTE: a close request can arrive while a statement lets painting through; its question
  // waits until the statement has ended, so nothing runs in the middle of it.
  if (oDB != nullptr && oDB->lInStatement()) {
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
// window; the grids keep their bounds.
void frmVelmor::PlaceAtEdges() {
  if (oReBar1 != nullptr) oReBar1->setGeometry(0, 0, width(), kReBarHeight);
  if (oStatusBarMain != nullptr)
    oStatusBarMain->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}

}  // namespace velmor
