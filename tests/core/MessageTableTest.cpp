#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"

namespace velmor {
namespace {

// The numbers the table may hold: the components' range and the program's own messages.
constexpr int kFirstNumber = 32768;
constexpr int kLastNumber = 33100;

// Forces a language for one test and goes back to the locale's afterwards, so the
// outcome does not depend on the machine running the tests.
class MessageTable : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageLanguage("pt"); }
  void TearDown() override { SetMessageLanguage(""); }
};

std::set<char> Placeholders(const std::string& cText) {
  std::set<char> found;
  for (std::size_t i = 0; i + 1 < cText.size(); ++i) {
    if (cText[i] == '%' && cText[i + 1] >= '1' && cText[i + 1] <= '9') found.insert(cText[i + 1]);
  }
  return found;
}

std::size_t CountOf(const std::string& cText, const std::string& cPart) {
  std::size_t n = 0;
  for (auto at = cText.find(cPart); at != std::string::npos; at = cText.find(cPart, at + 1))
    ++n;
  return n;
}

TEST_F(MessageTable, PortugueseTextsAreWindows1252) {
  // The texts come out as single bytes, not as the UTF-8 the file is written in.
  EXPECT_EQ(MsgText(32874), "J\xE1 aberto");
  EXPECT_EQ(MsgText(32859), "\xDAltima p\xE1gina");
  EXPECT_EQ(MsgText(32869), "&Sele\xE7\xE3o");
}

TEST_F(MessageTable, PortugueseTexts) {
  struct Case {
    int number;
    std::vector<std::string> args;
    std::string text;  // UTF-8
  };
  const std::vector<Case> cases = {
      {32796, {}, "Erro"},
      {32797, {"Erro BASE/1003", "120"}, "Erro BASE/1003 No ERRORSYS, linha: 120"},
      {32798, {" [ 1] = Tipo: N Val: 5"}, "Argumentos: ( [ 1] = Tipo: N Val: 5)"},
      {32799, {"32"}, "(DOS Error 32)"},
      {32800, {}, "&Terminar"},
      {32803, {}, "&Detalhes"},
      {32806, {" 1", "C", "abc"}, "[ 1] = Tipo: C Val: abc"},
      {32807, {}, " Error log file "},
      {32811, {}, " Informação de manejo de erro interno "},
      {32856, {"3", "12"}, "Página 3 de 12"},
      {32883,
       {},
       "Uso invalido do 'Cancelar', Deve estar definido no modo 'Editar' ou 'AdicionarNovo'"},
      {32904,
       {},
       "A linha atual foi alterada desde a última operação 'Editar', 'Actualização' cancelada"},
      {32906, {}, "Parar Impressão"},
      {32914, {}, "Gerar arquivo PDF"},
      {33001,
       {"notepad.exe", "gedit, kate"},
       "Não foi possível iniciar \"notepad.exe\": nenhum destes programas foi encontrado: gedit, "
       "kate"},
      // Multi-line blocks of the error log: lines joined by CR LF, none after the last.
      {32808,
       {"01/02/2024", "10:20:30", "2048", "1"},
       "            Data: 01/02/2024\r\n"
       "            Hora: 10:20:30\r\n"
       "Memória Disponível: 2048\r\n"
       "    Área Atual: 1"},
      {32812,
       {"BASE", "1003", ".F.", "Argument error", "+", " [ 1] = Tipo: U Val: NIL", "", "0"},
       "  Chamada Subsistema: BASE\r\n"
       "     Código Sistema: 1003\r\n"
       "  Status por Defeito: .F.\r\n"
       "     Descrição: Argument error\r\n"
       "       Operação: +\r\n"
       "       Argumentos:  [ 1] = Tipo: U Val: NIL\r\n"
       "   Ficheiros envolvidos: \r\n"
       "  Dos Error Code: 0\r\n"
       "\r\n"
       "Trace Through:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::string text;
    switch (c.args.size()) {
      case 0:
        text = MsgText(c.number);
        break;
      case 1:
        text = MsgText(c.number, {c.args[0]});
        break;
      case 2:
        text = MsgText(c.number, {c.args[0], c.args[1]});
        break;
      case 3:
        text = MsgText(c.number, {c.args[0], c.args[1], c.args[2]});
        break;
      case 4:
        text = MsgText(c.number, {c.args[0], c.args[1], c.args[2], c.args[3]});
        break;
      case 8:
        text = MsgText(c.number, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5],
                                  c.args[6], c.args[7]});
        break;
      default:
        FAIL() << "no call for " << c.args.size() << " arguments";
    }
    EXPECT_EQ(Cp1252ToUtf8(text), c.text);
  }
}

TEST_F(MessageTable, EnglishTexts) {
  SetMessageLanguage("en");
  struct Case {
    int number;
    std::string text;
  };
  const std::vector<Case> cases = {
      {32800, "&Abort"},
      {32801, "&Retry"},
      {32802, "&Ignore"},
      {32803, "&Details"},
      {32807, " Error log file "},
      {32874, "Already open"},
      {32808,
       "            Date: %1\r\n"
       "            Time: %2\r\n"
       "Available memory: %3\r\n"
       "    Current area: %4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(MsgText(c.number), c.text);
  }
}

TEST_F(MessageTable, MissingLanguageFallsBackToEnglish) {
  SetMessageLanguage("xx");
  EXPECT_EQ(MsgTextIn("xx", 32874), "");
  EXPECT_EQ(MsgText(32874), "Already open");
  EXPECT_EQ(MsgText(32856, {"1", "2"}), "Page 1 of 2");
  // Unknown in every language.
  EXPECT_EQ(MsgText(32767), "");
}

TEST(MessageTableContent, EveryNumberHasMatchingPortugueseAndEnglishTexts) {
  int numbers = 0;
  for (int n = kFirstNumber; n <= kLastNumber; ++n) {
    const std::string pt = MsgTextIn("pt", n);
    const std::string en = MsgTextIn("en", n);
    if (pt.empty() && en.empty()) continue;
    ++numbers;
    SCOPED_TRACE(n);
    EXPECT_FALSE(pt.empty()) << "English text without a Portuguese one";
    EXPECT_FALSE(en.empty()) << "Portuguese text without an English one";
    // A translation that drops or adds a placeholder loses or garbles an argument.
    EXPECT_EQ(Placeholders(pt), Placeholders(en));
    // The log blocks are written line by line; a translation must keep the line count
    // and every line break must be CR LF.
    EXPECT_EQ(CountOf(pt, "\r\n"), CountOf(en, "\r\n"));
    for (const std::string* text : {&pt, &en}) {
      EXPECT_EQ(CountOf(*text, "\r"), CountOf(*text, "\r\n")) << "bare CR";
      EXPECT_EQ(CountOf(*text, "\n"), CountOf(*text, "\r\n")) << "bare LF";
      EXPECT_EQ(text->find('\t'), std::string::npos);
    }
  }
  EXPECT_GT(numbers, 0) << "the table was not loaded";
}

}  // namespace
}  // namespace velmor
