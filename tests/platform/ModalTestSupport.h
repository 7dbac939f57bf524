#pragma once
// Driving modal dialogs in widget tests: the code under test blocks in exec(), so the test
// acts from a timer once the dialog is on screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <ostream>
#include <utility>

// Failure messages show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace velmor {

// Runs act on the modal dialog of type Dialog once it is shown. A dialog that act leaves
// open is closed after ten seconds and the test fails, so that no test hangs on it.
template <class Dialog>
void WhenModalShows(std::function<void(Dialog&)> act, int nTries = 500) {
  QTimer::singleShot(10, [act = std::move(act), nTries]() mutable {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      if (nTries > 0) {
        WhenModalShows<Dialog>(std::move(act), nTries - 1);
      } else {
        ADD_FAILURE() << "no dialog was shown";
      }
      return;
    }
    QTimer::singleShot(10000, dialog, [dialog] {
      ADD_FAILURE() << "the dialog was left open";
      dialog->done(0);
    });
    act(*dialog);
  });
}

// The directory for screenshots a person may look at, "" when none is given.
inline QString ArtifactDir() {
  return qEnvironmentVariable("VELMOR_ARTIFACT_DIR");
}

}  // namespace velmor
