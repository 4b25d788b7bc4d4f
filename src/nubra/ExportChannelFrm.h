// The OPML export dialog: writes the channels of the program's channel tree,
// or of one folder of it, to an OPML file other feed readers can import.
#pragma once

#include <QDialog>

#include "core/channels/ChannelTree.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TExportChannelForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExportChannelForm(QWidget* parent = nullptr);

  // Remembers the tree and the scope (1: the selected folder, else all) and
  // fills the title with the start node's name.
  void Prepare(ChannelTree* tree, int scope);
  // The node whose channels are exported; NoNode when there is none.
  NodeId StartNode() const;

  QLineEdit* TitleEdit = nullptr;
  QLineEdit* OPMLFileEdit = nullptr;
  QToolButton* SelOPMLBtn = nullptr;
  QLineEdit* AuthorEdit = nullptr;
  QLineEdit* EmailEdit = nullptr;
  QPlainTextEdit* DescMemo = nullptr;
  QPushButton* ExportBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 public slots:
  void SelOPMLBtnClick();
  void ExportBtnClick();

 private:
  void SetBusy(bool busy);

  ChannelTree* tree_ = nullptr;
  int scope_ = 0;
};
