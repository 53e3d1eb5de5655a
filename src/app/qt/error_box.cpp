/*
 * Turns a caught exception into an error box. ShowException unwraps nested errors down to the
 * innermost message and passes it through ErrorBoxText. It then either hands the caption and text
 * to the hook kept in a function-local static or shows a modal critical QMessageBox.
 */
#include "app/qt/error_box.h"

#include <QApplication>
#include <QMessageBox>

#include "app/preview_rules.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

TErrorBoxHook& Hook() {
  static TErrorBoxHook hook;
  return hook;
}

}  // namespace

std::string InnermostMessage(const std::exception& e) {
  try {
    // Recurses while each error wraps another: an outer error nesting one whose message is "x"
    // yields "x".
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    return InnermostMessage(inner);
  } catch (...) {
  }
  return e.what();
}

void SetErrorBoxHook(TErrorBoxHook hook) { Hook() = std::move(hook); }

void ShowException(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    message = InnermostMessage(e);
  } catch (...) {
    message = "Unknown error";
  }
  const QString caption = QApplication::applicationName();
  const QString text = QString::fromStdString(ErrorBoxText(message));
  if (Hook()) {
    Hook()(caption, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace ie
