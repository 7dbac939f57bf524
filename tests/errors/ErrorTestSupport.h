#pragma once
// What the error tests share: a private working directory with fixed log facts, and a
// responder that answers the error dialogs as they open.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "errors/ErrorLog.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/ErrorForm.h"

// Geometry in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace velmor::errtest {

// Facts that make the log the same on every machine and at every moment.
inline ErrorLogFacts FixedFacts() {
  ErrorLogFacts f;
  f.cExecutable = "/opt/velmor/bin/velmor";
  f.cVersion = "1.2.3";
  f.nBuild = 0;
  f.cUserName = "ana";
  f.cComputerName = "estacao1";
  f.cDate = "24/12/2025";
  f.cTime = "13:05:09";
  f.nMemoryKB = 123456;
  f.nArea = 1;
  f.cToolkit = "Qt 6.4.2";
  f.cRuntime = "GNU C Library 2.36";
  f.cCompiler = "GCC 12.2.0";
  f.cOperatingSystem = "Debian GNU/Linux 12 (bookworm)";
  return f;
}

// The whole content of a file, "" when it cannot be read.
inline std::string FileBytes(const std::string& cPath) {
  std::ifstream in(cPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text as a text pane shows it: CR LF becomes a line feed.
inline std::string AsShown(const std::string& cText) {
  std::string shown;
  for (std::size_t i = 0; i < cText.size(); ++i) {
    if (!(cText[i] == '\r' && i + 1 < cText.size() && cText[i + 1] == '\n')) shown += cText[i];
  }
  return shown;
}

inline bool IsRegularFile(const std::string& cPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(cPath, ec);
}

// Each test runs in a fresh working directory (Error.log lands there), with Portuguese
// messages, the fixed facts and a clean exit code.
class ErrorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    savedCwd_ = buf;
    ASSERT_EQ(::chdir(dir_.path().toLocal8Bit().constData()), 0);
    SetMessageLanguage("pt");
    SetErrorLevel(0);
    SetNetErr(false);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(savedCwd_.c_str()), 0);
    SetMessageLanguage("");
    SetErrorLevel(0);
    SetNetErr(false);
  }

  std::string Dir() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
  std::string savedCwd_;
  HookOverride<std::function<ErrorLogFacts()>> facts_{LogFactsSource(), &FixedFacts};
};

// Answers the error dialogs that open while it lives, in order, and records what each
// one showed. A dialog beyond the answers given is closed with its first button so a
// faulty test cannot hang.
class DialogAnswers {
 public:
  using Answer = std::function<void(TErrorForm&)>;

  struct Seen {
    std::string cMessage;
    std::vector<std::string> aOptions;
    std::string cMemo2;  // the details pane, Windows-1252
  };

  explicit DialogAnswers(std::vector<Answer> aAnswers) : answers_(std::move(aAnswers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  const std::vector<Seen>& seen() const { return seen_; }

 private:
  void Poll() {
    auto* form = qobject_cast<TErrorForm*>(QApplication::activeModalWidget());
    if (form == nullptr || form->property("answered").toBool()) return;
    // A modal dialog is shown before the window system hands it the focus; answers that
    // type keys must wait for that, or they go nowhere on a loaded machine.
    if (!form->isActiveWindow()) return;
    form->setProperty("answered", true);
    seen_.push_back({form->cMessage, form->aOptions, FromUnicode(form->oMemo2->toPlainText())});
    if (next_ < answers_.size()) {
      answers_[next_++](*form);
    } else {
      ADD_FAILURE() << "an error dialog nobody expected: " << form->cMessage;
      form->aButtons().front()->click();
    }
  }

  std::vector<Answer> answers_;
  std::size_t next_{0};
  std::vector<Seen> seen_;
  QTimer timer_;
};

// Presses the button with this caption (as the user would, with the mouse).
inline DialogAnswers::Answer Press(std::string cCaption) {
  return [cCaption](TErrorForm& form) {
    for (QPushButton* button : form.aButtons()) {
      if (FromUnicode(button->text()) == cCaption) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no button " << cCaption;
    form.aButtons().front()->click();
  };
}

// Closes the dialog with its close box.
inline DialogAnswers::Answer CloseBox() {
  return [](TErrorForm& form) { form.close(); };
}

}  // namespace velmor::errtest
