// Answers the print dialogs a test brings up: each is driven once it has
// loaded its controls, and cancelled when still open after that.
#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/qt/prn_form2.h"

namespace ie::test {

// Runs `open`, which brings up print dialogs, and `drive` on each once it
// has loaded its controls (not again while it runs: it may wait in loops
// of its own); a dialog still open after it is cancelled, one never ready
// within 10 s fails the test and is closed. Answers how many were driven.
inline int DriveDialogs(const std::function<void()>& open, const std::function<void(TfiePrnForm2&)>& drive) {
  int dialogs = 0, waited = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = qobject_cast<TfiePrnForm2*>(QApplication::activeModalWidget());
    if (form && form->isVisible() && form->ComboBox1->currentIndex() >= 0) {
      poll.stop();
      ++dialogs;
      drive(*form);
      if (form->isVisible()) form->reject();
      poll.start();
    } else if (++waited > 500) {
      poll.stop();
      ADD_FAILURE() << "the dialog did not become ready";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
  });
  poll.start(20);
  open();
  return dialogs;
}

}  // namespace ie::test
