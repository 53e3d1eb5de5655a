// The application's error box, and the guard that routes every error raised
// inside a handler to it: no handler catches anything of its own.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QString>

namespace ie {

// The message of the innermost error of a chain of nested errors.
std::string InnermostMessage(const std::exception& e);

// Tests replace the modal box with this seam: it receives the box's caption
// and text instead of a box being shown.
using TErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
void SetErrorBoxHook(TErrorBoxHook hook);

// Shows the error box for the error in flight: critical icon, one OK
// button, the application title, the innermost message with the full-stop
// rule. A silent abort shows nothing.
void ShowException(std::exception_ptr error);

// Runs a handler; whatever it raises ends it and reaches the error box, and
// the program goes on.
template <typename F>
void RunHandler(F&& handler) {
  try {
    handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

}  // namespace ie
