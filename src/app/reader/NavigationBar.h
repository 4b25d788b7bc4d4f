// The navigation bar above the reader tabs: browser buttons working on the
// active reader, the address box with web searches and history, the search
// help, full view, new tab and the favourites menu. It attaches to the
// window's controls by their design names.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "app/reader/ReaderWindowLinks.h"
#include "core/reader/WebSearch.h"

class QAction;
class QComboBox;
class QMenu;

class QWidget;

class TNavigationBar : public QObject {
  Q_OBJECT
 public:
  TNavigationBar(QWidget* window, ReaderWindowLinks links);

  void BackBtnClick();
  void ForwordBtnClick();
  void StopBtnClick();
  void RefreshBtnClick();
  void SaveBtnClick();
  void FullViewBtnClick();
  void PropertiesBtnClick();
  void PrintBtnClick();
  void AddToFavBtnClick();
  void SearchWebClick();
  void NewTabBtnClick();
  // The Enter key in the address box.
  void UrlComboBoxEnter();

  // Back, Forward and Stop follow the active reader (call when it changes).
  void ActiveReaderChanged();
  // Follows a reader's back, forward and loading state.
  void WatchReader(TExploreFrame* frame);

  const AddressHistory& History() const { return history_; }
  // The favourites drop-down of AddToFavBtn, filled when it opens.
  QMenu* FavoritesMenu() const { return favoritesMenu_; }
  void FillFavoritesMenu();
  // Title and text of the search help box.
  QPair<QString, QString> SearchHelpTexts() const;
  QMessageBox* SearchHelpBox() const { return helpBox_; }

 private:
  QAction* Action(const char* name) const;
  void Connect(const char* name, void (TNavigationBar::*handler)());
  QString Text(const char* key, const char* defaultCaption) const;

  QWidget* window_;
  ReaderWindowLinks links_;
  QComboBox* urlBox_ = nullptr;
  QMenu* favoritesMenu_ = nullptr;
  QPointer<QMessageBox> helpBox_;
  AddressHistory history_;
};
