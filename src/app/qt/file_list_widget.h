// The file list on screen: draws the model's items and its choice, and hands
// clicks (Ctrl and Shift among them), keys and typing to it, each as one
// handler run.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>

#include "app/file_list.h"

namespace ie {

class TFileListWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit TFileListWidget(QWidget* parent);
  TFileListBox& Model() { return fModel; }

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SyncFromModel();
  int PageRows() const;

  TFileListBox fModel;
  QElapsedTimer fClock;
};

}  // namespace ie
