// Reading with the keyboard: next and previous unread item across channels,
// Space to read on, and marking a channel, a folder or everything read, with
// undo of the last such mark. Its keys belong to the channel tree and the item
// lists: typing in the address box, the filter or a web page keeps them.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QAction;
class QWidget;
class TVuvEzedMainForm;

class TReadingCommands : public QObject {
  Q_OBJECT
 public:
  // Makes the commands (they belong to the window), with their keys on the
  // given panels, and puts the mark commands in the channel tree's menu.
  TReadingCommands(TVuvEzedMainForm& form, const std::vector<QWidget*>& keyPanels);

  // Selects the next (previous) unread item: further down (up) the open list,
  // then in the following (preceding) channels in tree order, wrapping around.
  // False when no channel has an unread item.
  bool NextUnread(bool forward);
  // Space: scrolls the open item page one screen; at its end, the next unread item.
  void ReadOn();
  // The selected channel, or every channel of the selected folder, marked read.
  void MarkChannelReadMenuClick();
  // Every channel marked read.
  void MarkAllReadMenuClick();
  // Takes back the last mark-all: its items are unread again.
  void UndoMarkReadMenuClick();
  bool CanUndoMarkRead() const { return !lastMarkRead_.empty(); }
  // StarItemAction follows the active list's selected item: enabled for an
  // online account's item, checked while it is starred.
  void ShowStarState();
  // The commands by name (NextUnreadAction, PrevUnreadAction, ReadOnAction,
  // MarkChannelReadMenu, MarkAllReadMenu, UndoMarkReadMenu, StarItemAction).
  QAction* Action(const char* name) const;

 private:
  std::vector<quint64> ChannelsBelow(quint64 nodeId) const;
  void MarkChannelsRead(const std::vector<quint64>& channels);
  void SetUnreadFromFile(quint64 nodeId, const std::string& feed);

  TVuvEzedMainForm& form_;
  struct MarkReadEntry {
    quint64 node;
    std::string feed;
    std::vector<std::string> titles;  // the items the mark changed
  };
  std::vector<MarkReadEntry> lastMarkRead_;
};
