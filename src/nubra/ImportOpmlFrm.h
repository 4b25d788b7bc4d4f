// The OPML import dialog: the chosen OPML file on the left, the channel list on
// the right; channels and folders are added to a working copy of the channel
// list, and OK makes the same additions on the channel list as it is then.
#pragma once

#include <QDialog>
#include <QSet>
#include <memory>

#include "core/channels/OpmlImport.h"
#include "core/channels/OpmlMerge.h"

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
  // True when a feed of that address is in the working copy (addresses
  // compared as FeedAddressKey does).
  bool IsSubscribed(const QString& address) const;
  // The outcome of the last add (single or all), as shown to the user.
  ImportSummary LastSummary;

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
  // Imports source (or, whole, every outline inside it) below dest; shows the
  // summary when asked or when something was not added.
  void Import(QTreeWidgetItem* dest, QTreeWidgetItem* source, bool whole, bool alwaysReport);
  void ShowSummary(const ImportSummary& summary);
  bool SaveWorkingCopy();

  pugi::xml_document source_;
  std::unique_ptr<OpmlWorkingCopy> copy_;
  std::vector<PendingImport> imports_;
};
