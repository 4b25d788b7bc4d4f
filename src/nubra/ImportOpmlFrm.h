// The OPML import dialog: the chosen OPML file on the left, the channel list on
// the right; channels are added to a working copy of the channel list, and only
// OK puts the working copy in place.
#pragma once

#include <QDialog>
#include <QSet>
#include <memory>

#include "core/channels/OpmlImport.h"

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TImportOpmlForm : public QDialog {
  Q_OBJECT
 public:
  explicit TImportOpmlForm(QWidget* parent = nullptr);
  ~TImportOpmlForm() override;

  // 2 from construction; 1 once OK replaced the channel list.
  int Tag = 2;

  QTreeWidget* SourceTreeView = nullptr;
  QTreeWidget* DestTreeView = nullptr;
  QToolButton* OpenOpmlBtn = nullptr;
  QToolButton* SingleBtn = nullptr;
  QToolButton* AllBtn = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Loads an OPML file into the source tree; false (tree unchanged, message
  // shown) when it cannot be loaded.
  bool LoadSourceFile(const QString& path);
  // True when a channel of that name is in the working copy (letter case ignored).
  bool IsPresent(const QString& name) const;

  // Placeholder caption of a folder not loaded yet.
  static constexpr const char* PlaceholderCaption = "tempchild";

 public slots:
  void OpenOpmlBtnClick();
  void SingleBtnClick();
  void AllBtnClick();
  void OKBtnClick();
  void TreeViewExpanded(QTreeWidgetItem* item);

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* AddItem(QTreeWidget* tree, QTreeWidgetItem* parent, pugi::xml_node outline);
  QTreeWidgetItem* AddRoot(QTreeWidget* tree, pugi::xml_node body);
  void AddChannel(QTreeWidgetItem* dest, QTreeWidgetItem* source);
  void ExpandAll(QTreeWidgetItem* item);
  bool SaveWorkingCopy();

  pugi::xml_document source_;
  std::unique_ptr<OpmlWorkingCopy> copy_;
  QSet<QString> names_;  // case-folded names of the working copy
};
