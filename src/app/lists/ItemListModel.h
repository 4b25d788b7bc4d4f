// The rows of an item list: each row owns its item record. Columns: 0 the read
// icon, 1 title, 2 date text, 3 author. Unread rows are bold on a tinted
// background in the unread colour, read rows in the read colour.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <vector>

#include "app/lists/ListRows.h"

class TItemListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TItemListModel(QObject* parent = nullptr);

  // The tint of unread rows: 0xFBF2EA as blue-green-red.
  static inline const QColor UnreadBackground{0xEA, 0xF2, 0xFB};

  void SetRows(std::vector<ListRow> rows);
  // One row without a record: the downloading notice.
  void ShowDownloading(const QString& text);
  void Clear();
  bool IsDownloadingRow(int row) const { return downloading_ && row == 0; }
  const ListRow* RowAt(int row) const;
  ListRow* MutableRowAt(int row);
  int RowCount() const { return downloading_ ? 0 : int(rows_.size()); }
  // Repaints one row after its record changed.
  void RowChanged(int row);
  void SetLook(const QFont& font, const QColor& unread, const QColor& read);
  // The backgrounds of unread and read rows.
  void SetRowBackgrounds(const QColor& unread, const QColor& read);
  void SetHeaderTexts(const QStringList& texts);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  std::vector<ListRow> rows_;
  bool downloading_ = false;
  QString downloadingText_;
  QFont font_;
  QFont boldFont_;
  QColor unreadColor_ = Qt::black;
  QColor readColor_ = Qt::black;
  QColor unreadBackground_ = UnreadBackground;
  QColor readBackground_ = Qt::white;
  QStringList headers_;
};
