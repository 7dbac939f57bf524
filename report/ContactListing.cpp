#include "report/ContactListing.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Value.h"
#include "data/dataset/DataSet.h"
#include "report/PreviewControl.h"
#include "report/Report.h"

namespace velmor {

namespace {

std::unique_ptr<TRptLine> MakeLine(TReport& oReport, std::vector<TRptLine::TextFn> aTexts,
                                   const char* cKind) {
  auto line = std::make_unique<TRptLine>();
  line->Create(&oReport, std::move(aTexts), std::nullopt, cKind);
  return line;
}

}  // namespace

void ListContacts(TDataSet* oDT) {
  if (oDT == nullptr) return;

  TReport oReport;
  oReport.New();
  oReport.oTitle =
      MakeLine(oReport, {[](TRptLine*) { return std::string("Listagem de Contatos "); }}, "t");
  // An empty list gives one empty text: the header and footer print nothing and take no
  // height.
  oReport.oHeader = MakeLine(oReport, {}, "h");
  oReport.oFooter = MakeLine(oReport, {}, "f");
  oReport.lPreview = true;
  oReport.SetPreviewModal(true);
  oReport.SetDataset(oDT);
  oReport.cJobName = "Lista de Contatos";
  oReport.Create();

  // The run saves the dataset's state, starts at the top and puts it back.
  // The cells read the fields by position on the dataset captured here.
  TRptColumn* code = oReport.AddColumn();
  code->aTitle = {[](TRptColumn*) { return Value(Utf8ToCp1252("Código")); }};
  code->aData = {[oDT](TRptColumn*) { return oDT->FieldGet(1); }};
  code->nCharSize = 8;
  code->nAlignment = taRIGHT;
  code->Create(&oReport);

  TRptColumn* name = oReport.AddColumn();
  name->aTitle = {[](TRptColumn*) { return Value("Nome"); }};
  name->aData = {[oDT](TRptColumn*) { return oDT->FieldGet(2); }};
  name->nCharSize = 50;
  name->Create(&oReport);

  // Lays out every page, then shows them in the modal preview until it is closed. The
  // preview window holds the preview control whether or not start-up has installed it.
  InstallPreviewControl();
  oReport.Run();
}

}  // namespace velmor
