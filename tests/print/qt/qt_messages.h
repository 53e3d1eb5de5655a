// What Qt logs while a test runs: its warnings and errors, collected, so
// that a test can say Qt kept quiet.
#pragma once

#include <string>
#include <vector>

#include <QtGlobal>

namespace ie::test {

inline std::vector<std::string>& QtMessages() {
  static std::vector<std::string> messages;
  return messages;
}

inline void CollectQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) QtMessages().push_back(text.toStdString());
}

// Collects Qt's messages while the object lives, from none.
class CollectedQtMessages {
 public:
  CollectedQtMessages() : fPrevious(qInstallMessageHandler(&CollectQtMessage)) { QtMessages().clear(); }
  ~CollectedQtMessages() { qInstallMessageHandler(fPrevious); }
  CollectedQtMessages(const CollectedQtMessages&) = delete;
  CollectedQtMessages& operator=(const CollectedQtMessages&) = delete;

  const std::vector<std::string>& Messages() const { return QtMessages(); }

 private:
  QtMessageHandler fPrevious;
};

}  // namespace ie::test
