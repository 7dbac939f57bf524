#pragma once
// Driving modal dialogs and popup menus in widget tests: the code under test blocks in
// exec(), so the test acts from a timer once the dialog or menu is on screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

// Failure messages show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace velmor {

namespace detail {
template <class Dialog>
void WhenModalShows(std::function<void(Dialog&)> act, std::shared_ptr<QElapsedTimer> since,
                    int nWithinMs) {
  QTimer::singleShot(10, [act = std::move(act), since = std::move(since), nWithinMs]() mutable {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || QApplication::activeWindow() != dialog) {
      if (!since->hasExpired(nWithinMs)) {
        detail::WhenModalShows<Dialog>(std::move(act), std::move(since), nWithinMs);
      } else if (dialog != nullptr && dialog->isVisible()) {
        ADD_FAILURE() << "the dialog was shown but never became the active window";
        dialog->done(0);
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

template <class Popup>
void WhenPopupShows(std::function<void(Popup&)> act, std::shared_ptr<QElapsedTimer> since,
                    int nWithinMs) {
  QTimer::singleShot(10, [act = std::move(act), since = std::move(since), nWithinMs]() mutable {
    auto* popup = qobject_cast<Popup*>(QApplication::activePopupWidget());
    if (popup == nullptr || !popup->isVisible()) {
      if (!since->hasExpired(nWithinMs)) {
        detail::WhenPopupShows<Popup>(std::move(act), std::move(since), nWithinMs);
      } else {
        ADD_FAILURE() << "no popup was shown";
      }
      return;
    }
    act(*popup);
  });
}
}  // namespace detail

// Runs act on the modal dialog of type Dialog once it is shown and is the active window,
// so that keys sent go where the user's would (a dialog shown but not yet active on a
// loaded machine has not got the focus). It is looked for until nWithinMs have passed,
// then the test fails. A dialog that act leaves open is closed after ten seconds and the
// test fails, so that no test hangs on it.
template <class Dialog>
void WhenModalShows(std::function<void(Dialog&)> act, int nWithinMs = 30000) {
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  detail::WhenModalShows<Dialog>(std::move(act), std::move(since), nWithinMs);
}

// Runs act on the popup of type Popup (a menu) once it is shown; it is looked for until
// nWithinMs have passed, then the test fails.
template <class Popup>
void WhenPopupShows(std::function<void(Popup&)> act, int nWithinMs = 30000) {
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  detail::WhenPopupShows<Popup>(std::move(act), std::move(since), nWithinMs);
}

// The directory for screenshots a person may look at, "" when none is given.
inline QString ArtifactDir() {
  return qEnvironmentVariable("VELMOR_ARTIFACT_DIR");
}

}  // namespace velmor
