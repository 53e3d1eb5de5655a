// The floor of the first-paint benchmark: the least a Qt Widgets program
// does before its first paint on this machine (a window with a label,
// nothing else loaded), saying so on standard error as the program does.
#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>

namespace {

class TLabel final : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    if (fTold) return;
    fTold = true;
    // Once the paint is handled, as the program tells its own.
    QTimer::singleShot(0, [] { std::fputs("first preview painted\n", stderr); });
  }

 private:
  bool fTold = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TLabel label(QStringLiteral("first paint"));
  label.resize(662, 354);
  label.show();
  return app.exec();
}
