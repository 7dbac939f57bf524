#include "report/ContactListing.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Cp1252.h"
#include "core/Value.h"
#include "data/dataset/ContactTable.h"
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

  // The run saves the dataset's state, starts at the top and puts it back. One column per
  // column of the contact: its title, its length in letters, its field read by position on
  // the dataset captured here (looked up once, not per row).
  for (const contact::Column& column : contact::kColumns) {
    const int field = oDT->FieldPos(column.cField);
    const std::string title = Utf8ToCp1252(column.cTitle);
    TRptColumn* printed = oReport.AddColumn();
    printed->aTitle = {[title](TRptColumn*) { return Value(title); }};
    printed->aData = {[oDT, field](TRptColumn*) { return oDT->FieldGet(field); }};
    const bool code = std::string_view(column.cName) == contact::kCode.cName;
    // The code's column is as wide as its printed value ("@E 9,999,999" and blanks).
    printed->nCharSize = code ? 8 : column.nLength;
    if (code) printed->nAlignment = taRIGHT;
    printed->Create(&oReport);
  }

  // Lays out every page, then shows them in the modal preview until it is closed. The
  // preview window holds the preview control whether or not start-up has installed it.
  InstallPreviewControl();
  oReport.Run();
}

}  // namespace velmor
