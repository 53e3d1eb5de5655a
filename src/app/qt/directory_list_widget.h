// The folder list on screen: path items and subfolders drawn with their
// folder pictures and indents; a double-click or Enter changes folder.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>

#include "app/directory_list.h"

namespace ie {

class TDirectoryListWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit TDirectoryListWidget(QWidget* parent);
  TDirectoryListBox& Model() { return fModel; }

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SyncFromModel();

  TDirectoryListBox fModel;
  QElapsedTimer fClock;
};

}  // namespace ie
