#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppTitle.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "core/Value.h"
#include "platform/DesktopServices.h"
#include "platform/QtMessageBox.h"
#include "platform/ScriptedMessageBoxes.h"
#include "tests/platform/ModalTestSupport.h"

namespace velmor {
namespace {

using namespace idbutton;
using Icon = MessageBoxIcon;
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

class TProbe final : public TObject {
 public:
  std::string ClassName() const override { return "TPROBE"; }
};

// The title every box falls back to, as start-up sets it.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTitle_ = AppTitle();
    SetAppTitle("velmor");
  }
  void TearDown() override { SetAppTitle(savedTitle_); }

 private:
  std::string savedTitle_;
};

// ---------------------------------------------------------------------------------------
// The message-box functions, answered by the scripted responder.

// The names of buttons, separated by blanks: "Yes No".
std::string Names(const std::vector<int>& aButtons) {
  static const char* const kNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  std::string names;
  for (const int n : aButtons) {
    if (!names.empty()) names += ' ';
    names += n >= 1 && n <= 7 ? kNames[n] : "?";
  }
  return names;
}

enum class Fn { kInfo, kAlert, kStop, kNoYes, kRetryCancel, kMessageBox };

// Calls the function with the text "Texto"; logical answers come back as 1 and 0.
int Call(Fn fn, const Value& cCaption, const Value& nFlags) {
  switch (fn) {
    case Fn::kInfo:
      return MSGINFO("Texto", cCaption);
    case Fn::kAlert:
      return MSGALERT("Texto", cCaption);
    case Fn::kStop:
      return MSGSTOP("Texto", cCaption);
    case Fn::kNoYes:
      return MSGNOYES("Texto", cCaption) ? 1 : 0;
    case Fn::kRetryCancel:
      return MSGRETRYCANCEL("Texto", cCaption) ? 1 : 0;
    case Fn::kMessageBox:
      return MESSAGEBOX(0, "Texto", cCaption, nFlags);
  }
  return -1;
}

TEST_F(MessageBoxTest, FunctionsShowTheirStyleAndAnswer) {
  struct Case {
    const char* name;
    Fn fn;
    Value cCaption;  // NIL: not given
    Value nFlags;    // MESSAGEBOX only; NIL: not given
    int nScripted;   // 0: the responder answers the default button, as Enter would
    Icon icon;
    std::string buttons;
    std::string defaultButton;
    std::string escapeButton;  // "" when Esc does nothing
    std::string cCaptionShown;
    int nResult;
  };
  const Value none;
  const std::vector<Case> cases = {
      {"MSGINFO", Fn::kInfo, none, none, 0, Icon::kInformation, "OK", "OK", "OK", "velmor", kOk},
      {"MSGALERT with caption", Fn::kAlert, "Alerta", none, 0, Icon::kWarning, "OK", "OK", "OK",
       "Alerta", kOk},
      {"MSGSTOP with empty caption", Fn::kStop, "", none, 0, Icon::kStop, "OK", "OK", "OK",
       "velmor", kOk},
      {"MSGSTOP with a number as caption", Fn::kStop, 42, none, 0, Icon::kStop, "OK", "OK", "OK",
       "velmor", kOk},
      {"MSGNOYES answered Yes", Fn::kNoYes, "Sair", none, kYes, Icon::kQuestion, "Yes No", "No",
       "No", "Sair", 1},
      {"MSGNOYES answered No", Fn::kNoYes, "Sair", none, kNo, Icon::kQuestion, "Yes No", "No", "No",
       "Sair", 0},
      {"MSGNOYES with Enter", Fn::kNoYes, "Sair", none, 0, Icon::kQuestion, "Yes No", "No", "No",
       "Sair", 0},
      {"MSGRETRYCANCEL answered Retry", Fn::kRetryCancel, none, none, kRetry, Icon::kQuestion,
       "Retry Cancel", "Retry", "Cancel", "velmor", 1},
      {"MSGRETRYCANCEL answered Cancel", Fn::kRetryCancel, none, none, kCancel, Icon::kQuestion,
       "Retry Cancel", "Retry", "Cancel", "velmor", 0},
      {"MSGRETRYCANCEL with Enter", Fn::kRetryCancel, none, none, 0, Icon::kQuestion,
       "Retry Cancel", "Retry", "Cancel", "velmor", 1},
      {"MESSAGEBOX without flags", Fn::kMessageBox, "T", none, 0, Icon::kInformation, "OK", "OK",
       "OK", "T", kOk},
      {"MESSAGEBOX with flags 0", Fn::kMessageBox, "T", 0, 0, Icon::kInformation, "OK", "OK", "OK",
       "T", kOk},
      {"MESSAGEBOX OK/Cancel", Fn::kMessageBox, "T",
       mb::kOkCancel | mb::kIconQuestion | mb::kDefButton2, 0, Icon::kQuestion, "OK Cancel",
       "Cancel", "Cancel", "T", kCancel},
      {"MESSAGEBOX Abort/Retry/Ignore", Fn::kMessageBox, none,
       mb::kAbortRetryIgnore | mb::kIconStop | mb::kDefButton3, kAbort, Icon::kStop,
       "Abort Retry Ignore", "Ignore", "", "velmor", kAbort},
      {"MESSAGEBOX Yes/No/Cancel", Fn::kMessageBox, "T",
       mb::kYesNoCancel | mb::kIconWarning | mb::kDefButton2, kCancel, Icon::kWarning,
       "Yes No Cancel", "No", "Cancel", "T", kCancel},
      {"MESSAGEBOX default beyond the buttons", Fn::kMessageBox, "T", mb::kYesNo | mb::kDefButton3,
       0, Icon::kNone, "Yes No", "Yes", "No", "T", kYes},
      {"MESSAGEBOX Retry/Cancel", Fn::kMessageBox, "T", mb::kRetryCancel | mb::kIconInformation,
       kCancel, Icon::kInformation, "Retry Cancel", "Retry", "Cancel", "T", kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    if (c.nScripted != 0) boxes.Answer(c.nScripted);
    EXPECT_EQ(Call(c.fn, c.cCaption, c.nFlags), c.nResult);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const ShownMessageBox& box = boxes.Shown()[0];
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(Names(box.aButtons), c.buttons);
    EXPECT_EQ(Names({box.nDefault}), c.defaultButton);
    EXPECT_EQ(box.nEscape == 0 ? "" : Names({box.nEscape}), c.escapeButton);
    EXPECT_EQ(box.cCaption, c.cCaptionShown);
    EXPECT_EQ(box.cText, "Texto");
    EXPECT_EQ(box.hOwner, WindowHandle{0});
    EXPECT_EQ(box.lScripted, c.nScripted != 0);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
  }
}

TEST_F(MessageBoxTest, TextOfEveryKindOfValue) {
  const RunSettings saved = Settings();
  Settings().lFixed = true;
  Settings().nDecimals = 5;
  TProbe probe;
  const std::vector<std::pair<Value, std::string>> cases = {
      {"Linha 1\r\nLinha 2", "Linha 1\r\nLinha 2"},
      {"Ol\xE1 \x80", "Ol\xE1 \x80"},
      {Value::Object(&probe), "{ TPROBE }"},
      {Value::ArrayOf({1, "a"}), "{ ... }"},
      {7, "         7.00000"},
      {Value(), "NIL"},
      {true, ".T."},
  };
  for (const auto& [xText, cText] : cases) {
    SCOPED_TRACE(cText);
    ScriptedMessageBoxes boxes;
    MSGALERT(xText);
    MESSAGEBOX(0, xText);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].cText, cText);
    EXPECT_EQ(boxes.Shown()[1].cText, cText);
  }
  Settings() = saved;

  ScriptedMessageBoxes boxes;
  MSGINFO();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, "");
}

TEST_F(MessageBoxTest, OwnerIsPassedOnlyByMessageBox) {
  ScriptedMessageBoxes boxes;
  MESSAGEBOX(1234, "Texto");
  MESSAGEBOX("not a number", "Texto");
  MSGINFO("Texto");
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].hOwner, WindowHandle{1234});
  EXPECT_EQ(boxes.Shown()[1].hOwner, WindowHandle{0});
  EXPECT_EQ(boxes.Shown()[2].hOwner, WindowHandle{0});
}

TEST_F(MessageBoxTest, BoxThatCannotBeShownAnswersZero) {
  // Nothing installed the desktop here: the default hook cannot show a box.
  EXPECT_EQ(MSGINFO("Texto"), 0);
  EXPECT_EQ(MSGSTOP("Texto"), 0);
  EXPECT_FALSE(MSGNOYES("Texto"));
  EXPECT_FALSE(MSGRETRYCANCEL("Texto"));
  EXPECT_EQ(MESSAGEBOX(0, "Texto", "T", mb::kYesNo), 0);
  {
    HookOverride<MessageBoxHook> empty(Platform().messageBox, MessageBoxHook());
    EXPECT_EQ(MSGINFO("Texto"), 0);
    EXPECT_FALSE(MSGNOYES("Texto"));
  }
  // Button bits that name no set of buttons: no box, 0, and no scripted answer used up.
  ScriptedMessageBoxes boxes;
  boxes.Answer(kOk);
  EXPECT_EQ(MESSAGEBOX(0, "Texto", "T", 0x6), 0);
  EXPECT_EQ(boxes.PendingAnswers(), 1u);
  EXPECT_EQ(boxes.UnscriptedCount(), 0u);
}

TEST_F(MessageBoxTest, ResponderAnswersInOrderAndPutsTheHookBack) {
  ScriptedMessageBoxes outer;
  {
    ScriptedMessageBoxes inner;
    inner.Answer(kYes).Answer(kCancel).Answer(kOk);
    EXPECT_TRUE(MSGNOYES("Apagar?"));
    EXPECT_FALSE(MSGRETRYCANCEL("De novo?"));
    EXPECT_EQ(inner.Shown().size(), 2u);
    EXPECT_EQ(inner.PendingAnswers(), 1u);
    // An unexpected box, with answers left over for another one, still takes the next
    // answer; once the queue is empty, boxes get their default button.
    EXPECT_EQ(MSGALERT("Aviso"), kOk);
    EXPECT_EQ(MESSAGEBOX(0, "Texto", "T", mb::kOkCancel | mb::kDefButton2), kCancel);
    ASSERT_EQ(inner.Shown().size(), 4u);
    EXPECT_TRUE(inner.Shown()[2].lScripted);
    EXPECT_FALSE(inner.Shown()[3].lScripted);
    EXPECT_EQ(inner.UnscriptedCount(), 1u);
    inner.Clear();
    EXPECT_TRUE(inner.Shown().empty());
  }
  EXPECT_TRUE(outer.Shown().empty());
  EXPECT_FALSE(MSGNOYES("Sair?"));
  ASSERT_EQ(outer.Shown().size(), 1u);
  EXPECT_EQ(outer.Shown()[0].cText, "Sair?");
}

// ---------------------------------------------------------------------------------------
// The desktop's box itself, under the offscreen platform.

void WhenBoxShows(std::function<void(QMessageBox&)> act) {
  WhenModalShows<QMessageBox>(std::move(act));
}

// Keys go where the user's keys go: to the widget with the focus.
QWidget* KeyTarget(QMessageBox& box) {
  QWidget* focus = box.focusWidget();
  return focus != nullptr ? focus : &box;
}

// The buttons from left to right.
QList<QAbstractButton*> ButtonsLeftToRight(QMessageBox& box) {
  QList<QAbstractButton*> buttons = box.buttons();
  std::sort(buttons.begin(), buttons.end(), [&box](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
  });
  return buttons;
}

// Their captions without access-key marks, separated by blanks.
QString Captions(const QList<QAbstractButton*>& buttons) {
  QStringList captions;
  for (QAbstractButton* button : buttons)
    captions << button->text().remove(QLatin1Char('&'));
  return captions.join(QLatin1Char(' '));
}

int ShowBox(unsigned nFlags, WindowHandle hOwner = 0) {
  MessageBoxRequest request;
  request.hOwner = hOwner;
  request.cText = "Texto";
  request.cCaption = "velmor";
  request.nFlags = nFlags;
  return ShowQtMessageBox(request);
}

TEST_F(MessageBoxTest, DesktopBoxKeysAndButtonOrder) {
  enum class Action { kEnter, kEsc, kCloseBox };
  struct Case {
    const char* name;
    unsigned nFlags;
    Action action;
    QString buttons;  // left to right
    bool lStaysOpen;  // then the leftmost button is clicked
    int nAnswer;
  };
  const std::vector<Case> cases = {
      {"Enter presses the default No", mb::kYesNo | mb::kIconQuestion | mb::kDefButton2,
       Action::kEnter, "Sim Não", false, kNo},
      {"Enter presses the third button", mb::kAbortRetryIgnore | mb::kDefButton3, Action::kEnter,
       "Anular Repetir Ignorar", false, kIgnore},
      {"Enter presses the first button by default", mb::kYesNoCancel, Action::kEnter,
       "Sim Não Cancelar", false, kYes},
      {"Esc on OK answers OK", mb::kOk | mb::kIconInformation, Action::kEsc, "OK", false, kOk},
      {"Esc on OK/Cancel answers Cancel", mb::kOkCancel, Action::kEsc, "OK Cancelar", false,
       kCancel},
      {"Esc on Retry/Cancel answers Cancel", mb::kRetryCancel, Action::kEsc, "Repetir Cancelar",
       false, kCancel},
      {"Esc on Yes/No/Cancel answers Cancel", mb::kYesNoCancel | mb::kDefButton2, Action::kEsc,
       "Sim Não Cancelar", false, kCancel},
      {"Esc on Yes/No answers No", mb::kYesNo | mb::kDefButton2, Action::kEsc, "Sim Não", false,
       kNo},
      // Esc is never the default button: with Yes the default it still answers No.
      {"Esc on Yes/No with Yes as default answers No", mb::kYesNo, Action::kEsc, "Sim Não", false,
       kNo},
      {"Esc on Abort/Retry/Ignore does nothing", mb::kAbortRetryIgnore, Action::kEsc,
       "Anular Repetir Ignorar", true, kAbort},
      {"close box on Yes/No answers No", mb::kYesNo, Action::kCloseBox, "Sim Não", false, kNo},
      {"close box on Abort/Retry/Ignore does nothing", mb::kAbortRetryIgnore, Action::kCloseBox,
       "Anular Repetir Ignorar", true, kAbort},
      {"close box on OK/Cancel answers Cancel", mb::kOkCancel, Action::kCloseBox, "OK Cancelar",
       false, kCancel},
      {"close box on OK answers OK", mb::kOk, Action::kCloseBox, "OK", false, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString buttons;
    bool stayedOpen = false;
    WhenBoxShows([&](QMessageBox& box) {
      buttons = Captions(ButtonsLeftToRight(box));
      switch (c.action) {
        case Action::kEnter:
          QTest::keyClick(KeyTarget(box), Qt::Key_Return);
          break;
        case Action::kEsc:
          QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
          break;
        case Action::kCloseBox:
          box.close();
          break;
      }
      QApplication::processEvents();
      stayedOpen = box.isVisible();
      if (stayedOpen) ButtonsLeftToRight(box).first()->click();
    });
    EXPECT_EQ(ShowBox(c.nFlags), c.nAnswer);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(stayedOpen, c.lStaysOpen);
  }
}

// The window manager's close box (and Alt+F4, which sends the same request) is offered
// exactly where closing has an answer.
TEST_F(MessageBoxTest, DesktopBoxOffersTheCloseBoxWhereClosingAnswers) {
  struct Case {
    const char* name;
    unsigned nFlags;
    bool lCloseBox;
  };
  const std::vector<Case> cases = {
      {"Yes/No", mb::kYesNo | mb::kIconQuestion | mb::kDefButton2, true},
      {"OK", mb::kOk, true},
      {"Abort/Retry/Ignore", mb::kAbortRetryIgnore, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool offered = !c.lCloseBox;
    WhenBoxShows([&](QMessageBox& box) {
      const Qt::WindowFlags flags = box.windowFlags();
      offered =
          !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
      ButtonsLeftToRight(box).first()->click();
    });
    static_cast<void>(ShowBox(c.nFlags));
    EXPECT_EQ(offered, c.lCloseBox);
  }
}

TEST_F(MessageBoxTest, DesktopBoxShowsCaptionPlainTextAndIcon) {
  HookOverride<MessageBoxHook> desktop(Platform().messageBox, ShowQtMessageBox);
  QString shownTitle, text, label, focused, defaultButton;
  Qt::TextFormat labelFormat = Qt::RichText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenBoxShows([&](QMessageBox& box) {
    shownTitle = box.windowHandle() != nullptr ? box.windowHandle()->title() : QString();
    text = box.text();
    if (auto* textLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label = textLabel->text();
      labelFormat = textLabel->textFormat();
    }
    icon = box.icon();
    if (QWidget* focus = box.focusWidget()) {
      if (auto* button = qobject_cast<QAbstractButton*>(focus)) focused = button->text();
    }
    if (box.defaultButton() != nullptr) defaultButton = box.defaultButton()->text();
    if (!ArtifactDir().isEmpty())
      box.grab().save(ArtifactDir() + QStringLiteral("/messagebox.png"));
    QTest::keyClick(KeyTarget(box), Qt::Key_Enter);
  });
  // Enter at once answers No, the default button.
  EXPECT_FALSE(MSGNOYES("Apagar <b>Ana</b> & cia?\r\nConfirme.", "Sair [*] \xC9"));
  EXPECT_EQ(shownTitle, QStringLiteral("Sair [*] \u00C9"));
  EXPECT_EQ(text, QStringLiteral("Apagar <b>Ana</b> & cia?\nConfirme."));
  EXPECT_EQ(label, text);
  EXPECT_EQ(labelFormat, Qt::PlainText);
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(defaultButton, QStringLiteral("&Não"));
  EXPECT_EQ(focused, defaultButton);
}

TEST_F(MessageBoxTest, DesktopBoxRetryCancelClosedWithEscIsFalse) {
  HookOverride<MessageBoxHook> desktop(Platform().messageBox, ShowQtMessageBox);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenBoxShows([&](QMessageBox& box) {
    icon = box.icon();
    QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
  });
  EXPECT_FALSE(MSGRETRYCANCEL("Tentar de novo?\rOu n\xE3o?"));
  EXPECT_EQ(icon, QMessageBox::Question);
}

TEST_F(MessageBoxTest, DesktopBoxOwnerAndModality) {
  QWidget window;
  auto* child = new QPushButton(QStringLiteral("x"), &window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Case {
    const char* name;
    WindowHandle hOwner;
    unsigned nFlags;
    QWidget* parent;
    Qt::WindowModality modality;
  };
  const std::vector<Case> cases = {
      {"owner given", HandleOfWindow(&window), mb::kOk, &window, Qt::WindowModal},
      {"a child control as owner", HandleOfWindow(child), mb::kOk, &window, Qt::WindowModal},
      {"no owner: the active window", 0, mb::kOk, &window, Qt::WindowModal},
      {"an unknown handle: the active window", 12345, mb::kOk, &window, Qt::WindowModal},
      {"task-modal: no owner", HandleOfWindow(&window), mb::kOk | mb::kTaskModal, nullptr,
       Qt::ApplicationModal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* parent = &window;
    Qt::WindowModality modality = Qt::NonModal;
    WhenBoxShows([&](QMessageBox& box) {
      parent = box.parentWidget();
      modality = box.windowModality();
      QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
    });
    EXPECT_EQ(ShowBox(c.nFlags, c.hOwner), kOk);
    EXPECT_EQ(parent, c.parent);
    EXPECT_EQ(modality, c.modality);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
}

TEST_F(MessageBoxTest, DesktopBoxWhoseOwnerGoesAwayAnswersZero) {
  auto owner = std::make_unique<QWidget>();
  owner->show();
  WhenBoxShows([&owner](QMessageBox&) { owner.reset(); });
  EXPECT_EQ(ShowBox(mb::kYesNo, HandleOfWindow(owner.get())), 0);
}

TEST_F(MessageBoxTest, DesktopBoxWithUnknownButtonsIsNotShown) {
  bool shown = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = true;
      box->done(0);
    }
  });
  guard.start(10);
  EXPECT_EQ(ShowBox(0x6 | mb::kIconStop), 0);
  EXPECT_EQ(ShowBox(0xF), 0);
  EXPECT_FALSE(shown);
}

// The boxes' buttons are the program's Portuguese whatever the table's language, while
// Qt's own texts (its dialogs' buttons, the edit boxes' menus) follow the table: its
// Portuguese, or English for English and for a language the table lacks, even where Qt
// has a translation for that language.
TEST_F(MessageBoxTest, ButtonsFollowTheBoxAndQtFollowsTheTable) {
  HookOverride<MessageBoxHook> desktop(Platform().messageBox, ShowQtMessageBox);
  struct Case {
    const char* language;
    QString qtCancel;  // Qt's own caption of a Cancel button
  };
  const std::vector<Case> cases = {
      {"pt", QStringLiteral("Cancelar")},
      {"en", QStringLiteral("Cancel")},
      {"de", QStringLiteral("Cancel")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetMessageLanguage(c.language);
    FollowMessageLanguage();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.qtCancel);
    QString buttons;
    WhenBoxShows([&](QMessageBox& box) {
      buttons = Captions(ButtonsLeftToRight(box));
      QTest::keyClick(KeyTarget(box), Qt::Key_Return);
    });
    EXPECT_FALSE(MSGNOYES("Deseja sair?", "Sair"));
    EXPECT_EQ(buttons, QStringLiteral("Sim Não"));
  }
  SetMessageLanguage("");
  FollowMessageLanguage();
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
