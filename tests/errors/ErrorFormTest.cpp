// The error dialog on its own: layout, keys, the details pane and the caption double-click.

#include <QFontInfo>
#include <QMouseEvent>

#include "ErrorTestSupport.h"
#include "errors/dialog/ErrorForm.h"

namespace velmor {
namespace {

using errtest::DialogAnswers;
using errtest::ErrorFixture;

const std::vector<std::string> kAllOptions = {"&Terminar", "&Repetir", "&Ignorar"};
const std::string kLog = "*** log ***\r\nTrace Through:\r\n  main (3)\r\n\r\n";
// How long the window system may take to show a change of the window's state.
constexpr int kDeadlineMs = 5000;

class ErrorDialog : public ErrorFixture {
 protected:
  std::vector<std::string> clipboard_;
  HookOverride<std::function<void(std::string_view)>> clip_{
      Platform().setClipboardText,
      [this](std::string_view cText) { clipboard_.emplace_back(cText); }};
};

TEST_F(ErrorDialog, LayoutAsDesigned) {
  TErrorForm form("velmor::Main(12) \r\nErro DATASET/1003  Campo inexistente", kAllOptions, kLog);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  EXPECT_EQ(form.windowTitle(), "Erro");
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form.size(), QSize(594, 107));

  struct Place {
    QWidget* widget;
    QRect rect;
  };
  const std::vector<Place> places = {
      {form.oMemo1, {6, 8, 582, 60}},         {form.aButtons()[0], {5, 75, 75, 25}},
      {form.aButtons()[1], {85, 75, 75, 25}}, {form.aButtons()[2], {165, 75, 75, 25}},
      {form.oDetails, {512, 75, 75, 25}},     {form.oMemo2, {6, 110, 582, 150}},
  };
  for (const Place& p : places) {
    EXPECT_EQ(p.widget->geometry(), p.rect) << p.widget->objectName().toStdString();
  }
  for (std::size_t i = 0; i < kAllOptions.size(); ++i) {
    EXPECT_EQ(FromUnicode(form.aButtons()[i]->text()), kAllOptions[i]);
  }
  EXPECT_EQ(form.oDetails->text(), "&Detalhes >>>");

  EXPECT_EQ(form.oMemo1->toPlainText(), "velmor::Main(12) \nErro DATASET/1003  Campo inexistente");
  EXPECT_TRUE(form.oMemo1->isReadOnly());
  EXPECT_EQ(form.oMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  EXPECT_FALSE(form.oMemo2->isVisible());
  EXPECT_TRUE(form.oMemo2->isReadOnly());
  EXPECT_EQ(form.oMemo2->toPlainText(), QString::fromStdString(errtest::AsShown(kLog)));
  EXPECT_EQ(form.oMemo2->font().family(), "Courier New");
  EXPECT_TRUE(QFontInfo(form.oMemo2->font()).fixedPitch()) << "a stand-in of the same kind";

  // Wider: the message follows the width, the details button keeps its distance to the
  // right edge, the option buttons stay.
  form.resize(800, 107);
  EXPECT_EQ(form.oMemo1->geometry(), QRect(6, 8, 788, 60));
  EXPECT_EQ(form.oDetails->geometry(), QRect(718, 75, 75, 25));
  EXPECT_EQ(form.aButtons()[0]->geometry(), QRect(5, 75, 75, 25));
}

TEST_F(ErrorDialog, AnswersTheButtonNumberAndOneWhenClosed) {
  struct Case {
    const char* name;
    DialogAnswers::Answer answer;
    int result;
  };
  const std::vector<Case> cases = {
      {"second button", errtest::Press("&Repetir"), 2},
      {"third button", errtest::Press("&Ignorar"), 3},
      {"close box", errtest::CloseBox(), 1},
      {"Enter presses the first button, which has the focus",
       [](TErrorForm& form) {
         EXPECT_EQ(QApplication::focusWidget(), form.aButtons()[0]);
         EXPECT_TRUE(form.aButtons()[0]->isDefault());
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       1},
      {"Esc leaves the dialog open",
       [](TErrorForm& form) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         EXPECT_TRUE(form.isVisible());
         form.aButtons()[2]->click();
       },
       3},
  };
  for (const Case& c : cases) {
    DialogAnswers dialogs({c.answer});
    TErrorForm form("x", kAllOptions, kLog);
    EXPECT_EQ(form.Run(), c.result) << c.name;
    EXPECT_EQ(dialogs.seen().size(), 1u) << c.name;
  }
}

TEST_F(ErrorDialog, DetailsToggle) {
  TErrorForm form("x", {"&Terminar"}, kLog);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  QTest::mouseClick(form.oDetails, Qt::LeftButton);
  EXPECT_EQ(form.oDetails->text(), "<<< &Detalhes");
  EXPECT_EQ(form.height(), 265);
  EXPECT_TRUE(form.oMemo2->isVisible());
  EXPECT_EQ(clipboard_, std::vector<std::string>{kLog}) << "the whole log, CR LF and all";

  QTest::mouseClick(form.oDetails, Qt::LeftButton);
  EXPECT_EQ(form.oDetails->text(), "&Detalhes >>>");
  EXPECT_EQ(form.height(), 107);
  EXPECT_FALSE(form.oMemo2->isVisible());
  EXPECT_EQ(clipboard_.size(), 1u) << "hiding copies nothing";
}

TEST_F(ErrorDialog, CaptionDoubleClickMaximisesAndRestores) {
  TErrorForm form("x", {"&Terminar"}, kLog);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect normal = form.geometry();

  const auto memo2FillsTheWindow = [&form] {
    EXPECT_EQ(form.oMemo2->geometry(), QRect(6, 110, form.width() - 13, form.height() - 116));
  };

  // The platform's caption double-click, as a platform that reports one delivers it.
  QMouseEvent dblClick(QEvent::NonClientAreaMouseButtonDblClick, QPointF(10, -10), QPointF(10, -10),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &dblClick);
  // The window system answers with the new size in its own time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isMaximized() && form.width() > normal.width(); },
                              kDeadlineMs));
  EXPECT_TRUE(form.oMemo2->isVisible()) << "the details come with the maximised dialog";
  EXPECT_EQ(form.oDetails->text(), "<<< &Detalhes");
  EXPECT_FALSE(form.oDetails->isEnabled());
  EXPECT_EQ(clipboard_.size(), 1u);
  memo2FillsTheWindow();

  form.WMNCLButtonDblClk();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !form.isMaximized() && form.height() == 265; }, kDeadlineMs))
      << form.height();
  EXPECT_TRUE(form.oDetails->isEnabled());
  EXPECT_TRUE(form.oMemo2->isVisible());
  memo2FillsTheWindow();
}

}  // namespace
}  // namespace velmor
