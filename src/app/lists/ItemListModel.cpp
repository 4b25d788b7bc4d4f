/*
 * Holds the rows of an item list and gives a Qt view their text, pictures, fonts and colours.
 * SetRows and ShowDownloading replace the contents inside a model reset, and the downloading_ flag
 * decides whether the view sees the records or a single notice row. Code that needs a record goes
 * through RowAt, which answers null for the notice row. Sorting reorders the records themselves
 * and moves the view's persistent indexes along with them.
 */
#include "app/lists/ItemListModel.h"

#include <algorithm>

#include "app/window/AppImages.h"
#include "core/formats/HtmlText.h"

namespace {

// Case-insensitive ASCII comparison of two byte strings.
int CompareText(const std::string& a, const std::string& b) {
  // Bytes are compared unsigned and just a-z is folded, so UTF-8 text outside ASCII sorts by byte
  // value. When one string is the start of the other, the shorter comes first: "ab" before "ABC".
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

TItemListModel::TItemListModel(QObject* parent) : QAbstractTableModel(parent) {
  headers_ = {QString(), QString::fromUtf8("文章标题"), QString::fromUtf8("发表时间"), QString::fromUtf8("作者")};
}

// The reset invalidates the persistent indexes and pointers into the old rows. It also ends a
// downloading notice.
void TItemListModel::SetRows(std::vector<ListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  downloading_ = false;
  endResetModel();
}

void TItemListModel::ShowDownloading(const QString& text) {
  beginResetModel();
  rows_.clear();
  downloading_ = true;
  downloadingText_ = text;
  endResetModel();
}

void TItemListModel::Clear() { SetRows({}); }

// Null for a row out of range and for the downloading notice. The pointer holds until the rows are
// replaced or sorted.
const ListRow* TItemListModel::RowAt(int row) const {
  if (downloading_ || row < 0 || row >= int(rows_.size())) return nullptr;
  return &rows_[size_t(row)];
}

ListRow* TItemListModel::MutableRowAt(int row) {
  return const_cast<ListRow*>(static_cast<const TItemListModel*>(this)->RowAt(row));
}

void TItemListModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 3)); }

void TItemListModel::SetLook(const QFont& font, const QColor& unread, const QColor& read) {
  font_ = font;
  boldFont_ = font;
  boldFont_.setBold(true);
  unreadColor_ = unread;
  readColor_ = read;
  // With no rows the last index would be row -1, so nothing is sent.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

void TItemListModel::SetRowBackgrounds(const QColor& unread, const QColor& read) {
  unreadBackground_ = unread;
  readBackground_ = read;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

void TItemListModel::SetHeaderTexts(const QStringList& texts) {
  // Texts start at column 1, because column 0 shows a picture: texts[0] goes to headers_[1].
  // Surplus texts are ignored.
  for (int i = 0; i < texts.size() && i + 1 < headers_.size(); ++i) headers_[i + 1] = texts[i];
  emit headerDataChanged(Qt::Horizontal, 0, 3);
}

int TItemListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows have no children here; a tree view asks for them.
  if (parent.isValid()) return 0;
  return downloading_ ? 1 : int(rows_.size());
}

int TItemListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (downloading_) {
    if (role == Qt::DisplayRole && index.column() == 1) return downloadingText_;
    if (role == Qt::DecorationRole && index.column() == 0) return AppImages::ListImage(12);
    if (role == Qt::FontRole) return font_;
    return {};
  }
  const ListRow* r = RowAt(index.row());
  if (!r) return {};
  // Just "N" counts as unread; an empty mark shows as read.
  bool unread = r->item.read == "N";
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 1:
          // A starred item (of an online account) is marked in front of its title.
          return (r->item.starred == "Y" ? QStringLiteral("\u2605 ") : QString()) +
                 QString::fromStdString(ItemTitleText(r->item.title));
        case 2:
          return QString::fromStdString(r->item.pubDate);
        case 3:
          return QString::fromStdString(r->item.author);
        default:
          return {};
      }
    case Qt::DecorationRole:
      // A read row always shows the read picture.
      return index.column() == 0 ? QVariant(AppImages::ListImage(unread ? r->icon : 1)) : QVariant();
    case Qt::FontRole:
      return unread ? boldFont_ : font_;
    case Qt::ForegroundRole:
      return unread ? unreadColor_ : readColor_;
    case Qt::BackgroundRole:
      return unread ? unreadBackground_ : readBackground_;
    case Qt::ToolTipRole:
      return index.column() == 1 ? QString::fromStdString(ItemTitleText(r->item.title)) : QVariant();
    default:
      return {};
  }
}

QVariant TItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return headers_.value(section);
  if (role == Qt::DecorationRole) {
    if (section == 0) return AppImages::ListImage(0);
  }
  return {};
}

void TItemListModel::sort(int column, Qt::SortOrder order) {
  if (downloading_ || column < 0 || column > 3) return;
  bool descending = order == Qt::DescendingOrder;
  // This signal must go out before the persistent indexes are collected, since views save their
  // own state as such indexes when they receive it.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  QModelIndexList before = persistentIndexList();
  std::vector<int> perm(rows_.size());
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = int(i);
  auto key = [&](int i) -> const std::string& {
    const ListRow& r = rows_[size_t(i)];
    switch (column) {
      case 0:
        return r.item.read;
      case 1:
        return r.item.title;
      case 2:
        return r.item.pubDate;
      default:
        return r.item.author;
    }
  };
  // Descending order tests c > 0 instead of reversing the result, so rows that compare equal keep
  // their previous order in both directions.
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    // Dates sort by their absolute time, whatever zone each feed wrote.
    int c = column == 2 ? (rows_[size_t(a)].instant > rows_[size_t(b)].instant) -
                              (rows_[size_t(a)].instant < rows_[size_t(b)].instant)
                        : CompareText(key(a), key(b));
    return descending ? c > 0 : c < 0;
  });
  std::vector<ListRow> sorted;
  sorted.reserve(rows_.size());
  // The inverse of perm, from old row to new row. With perm {2, 0, 1}, old row 2 becomes row 0 and
  // newRowOf is {1, 2, 0}.
  std::vector<int> newRowOf(rows_.size());
  for (size_t i = 0; i < perm.size(); ++i) {
    newRowOf[size_t(perm[i])] = int(i);
    // Records may be moved out now that sorting, which reads them through rows_, has finished.
    sorted.push_back(std::move(rows_[size_t(perm[i])]));
  }
  rows_ = std::move(sorted);
  QModelIndexList after;
  for (const QModelIndex& i : before) after << index(newRowOf[size_t(i.row())], i.column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
