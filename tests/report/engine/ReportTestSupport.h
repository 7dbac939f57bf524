#pragma once
// What the engine and printing tests share: the run-wide settings start-up applies, a
// printer object whose current printer is the built-in PDF printer (A4, no unprintable
// strips), a memory dataset of contacts and the contact listing's report built over it.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <memory>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "core/Value.h"
#include "data/mem/MemDataSet.h"
#include "report/Printer.h"
#include "report/Report.h"
#include "tests/report/engine/PageContents.h"

namespace velmor::testing {

// Contacts {code, name}: codes 1..n, names "CONTATO 0001" ... unless given.
inline Value ContactRows(int n) {
  Value rows = Value::NewArray();
  for (int i = 1; i <= n; ++i) {
    std::string name = std::to_string(i);
    name = "CONTATO " + std::string(4 - std::min<std::size_t>(4, name.size()), '0') + name;
    rows.Append(Value::ArrayOf({Value::Integer(i, 10), Value(name)}));
  }
  return rows;
}

// The font the listing prints with at the device resolution, measured independently.
struct Letters {
  explicit Letters(int nDpi) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(static_cast<int>(std::lround(10.0 * nDpi / 72)));
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font);
    b = fm.horizontalAdvance(QStringLiteral("B"));
    height = fm.height();
    ascent = fm.ascent();
  }
  double b{0};
  double height{0};
  double ascent{0};
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    Settings().lFixed = true;
    Settings().nDecimals = 5;
    SetMessageLanguage("pt");
    printer.Create();
    printer.SetPrinterIndex(static_cast<int>(printer.aPrinterNames.size()));
    ASSERT_EQ(printer.cPrinterName, kPdfPrinterName);
    printer.SetPaperSizeType(kPaperA4);
    printer.SetOrientation(poPORTRAIT);
    // The pages stay with the printer object for the test to read.
    printer.OnPreview = [](TPrinter*, int, bool, QWidget*) { return false; };
  }
  void TearDown() override {
    Settings() = saved_;
    SetMessageLanguage("");
  }

  void Open(const Value& rows) {
    ds.Create();
    ASSERT_TRUE(ds.Open(rows, Value::ArrayOf({Value("CODIGO"), Value("NOME")})));
  }

  // The contact listing over ds, with the given column widths in letters "B".
  std::unique_ptr<TReport> Listing(int nCodeSize = 8, int nNameSize = 50) {
    auto r = std::make_unique<TReport>();
    r->New();
    r->oTitle = std::make_unique<TRptLine>();
    r->oTitle->Create(r.get(), std::vector<TRptLine::TextFn>{[](TRptLine*) {
                        return std::string("Listagem de Contatos ");
                      }},
                      std::nullopt, "t");
    r->oHeader = std::make_unique<TRptLine>();
    r->oHeader->Create(r.get(), std::vector<TRptLine::TextFn>{}, std::nullopt, "h");
    r->oFooter = std::make_unique<TRptLine>();
    r->oFooter->Create(r.get(), std::vector<TRptLine::TextFn>{}, std::nullopt, "f");
    r->lPreview = true;
    r->SetDataset(&ds);
    r->cJobName = "Lista de Contatos";
    r->oDevice = &printer;
    r->Create();
    TRptColumn* code = r->AddColumn();
    code->aTitle = {[](TRptColumn*) { return Value(Utf8ToCp1252("Código")); }};
    code->aData = {[this](TRptColumn*) { return ds.FieldGet(1); }};
    code->nCharSize = nCodeSize;
    code->nAlignment = taRIGHT;
    code->Create();
    TRptColumn* name = r->AddColumn();
    name->aTitle = {[](TRptColumn*) { return Value("Nome"); }};
    name->aData = {[this](TRptColumn*) { return ds.FieldGet(2); }};
    name->nCharSize = nNameSize;
    name->Create();
    return r;
  }

  // Every page of the last run, read back (also those a long document keeps outside
  // memory).
  std::vector<PageContents> Pages() const {
    std::vector<PageContents> pages;
    TPreviewDC* dc = printer.oPreviewDC();
    if (dc == nullptr) return pages;
    for (int n = 1; n <= dc->PagesReady(); ++n)
      if (const TEnhMetaFile* emf = dc->Page(n)) pages.push_back(ReadPage(emf->Picture()));
    return pages;
  }

  // The names printed on a page (texts that start with "CONTATO" or were given).
  static std::vector<std::string> Names(const PageContents& page) {
    std::vector<std::string> names;
    for (const DrawnText& t : page.texts)
      if (t.text.startsWith(QStringLiteral("CONTATO"))) names.push_back(t.text.toStdString());
    return names;
  }

  TPrinter printer;
  TMemDataSet ds;

 private:
  RunSettings saved_;
};

}  // namespace velmor::testing
