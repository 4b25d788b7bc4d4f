/*
 * Builds the left pane, a splitter with the channel tree above the extended tree, plus their two
 * context menus, and handles folding the upper tree away. The constructor makes the widgets and
 * menus but leaves the channel view without a model; AttachModel supplies one and then ConnectView
 * wires the signals. From then on selection, expansion, renames and drops flow from view and model
 * into the command methods, and the selection is copied into the ChannelTree as well. No fold flag
 * is kept: the channel view's own visibility is the state.
 */
#include "app/tree/TreePane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/NamedAction.h"
#include "core/base/Paths.h"
#include "nubra/PaletteColours.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A panel header that reports clicks (Panel_TreeTool, Panel_FavTool). Its
// colours follow the desktop's: light blue on a light desktop, dark blue on a
// dark one, the caption always in contrast.
class THeaderPanel : public QFrame {
 public:
  THeaderPanel(const char* name, QWidget* parent, std::function<void()> onClick)
      : QFrame(parent), onClick_(std::move(onClick)) {
    // The name has to be set before PaintForPalette, which builds its style sheet selector from
    // objectName().
    setObjectName(name);
    setFixedHeight(20);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    PaintForPalette();
  }

 protected:
  // A press on the caption lands here too, because a plain QLabel ignores mouse presses and they
  // pass to the parent. The fold button takes its own left presses, so one click does not toggle
  // twice.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
  }
  void changeEvent(QEvent* e) override {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) PaintForPalette();
  }

 private:
  void PaintForPalette() {
    const int dark = IsDarkPalette(QApplication::palette()) ? 1 : 0;
    // Nothing is done while the shade stays the same. painted_ is set before setStyleSheet, so a
    // change event raised by the new style sheet finds the shade current and starts no second
    // round.
    if (dark == painted_) return;
    painted_ = dark;
    const char* top = dark ? "#33404f" : "#f4f7fb";
    const char* bottom = dark ? "#26303c" : "#dde5f0";
    const char* line = dark ? "#47566a" : "#b9c6d8";
    const char* text = dark ? "#dbe6f3" : "#24364f";
    // The id selector limits the gradient and border to this panel. A bare QFrame selector would
    // also match the caption, since QLabel derives from QFrame.
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 %2, "
                       "stop:1 %3); border-bottom: 1px solid %4; } QLabel { color: %5; }")
            .arg(objectName(), QLatin1String(top), QLatin1String(bottom), QLatin1String(line), QLatin1String(text)));
  }
  std::function<void()> onClick_;
  // 0 is light and 1 is dark; -1 matches neither, so the call in the constructor paints.
  int painted_ = -1;
};

// A header with its caption and its fold button.
QToolButton* AddHeader(QFrame* header, const QString& caption, const char* captionName, const char* buttonName) {
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(0, 0, 2, 0);
  auto* label = new QLabel(caption, header);
  label->setObjectName(QLatin1String(captionName));
  // The stretch of 1 gives the caption the spare width and keeps the button at the right edge.
  layout->addWidget(label, 1);
  auto* button = new QToolButton(header);
  button->setObjectName(QLatin1String(buttonName));
  button->setAutoRaise(true);
  button->setFixedSize(21, 19);
  button->setIcon(AppImages::LayoutImage("COLLAPSE"));
  layout->addWidget(button);
  return button;
}
}  // namespace

// panel_ is owned by parent and the menus by the window. The pane object itself gets no QObject
// parent, so its creator has to end its life.
TTreePane::TTreePane(TVuvEzedMainForm& form, QWidget* parent)
    : form_(form), channelFile_(ChannelsFilePath()), iconFolder_(GetIconFolder()) {
  BuildMenus();
  panel_ = new QWidget(parent);
  panel_->setObjectName("Panel_LeftTool");
  panel_->setMinimumWidth(120);
  auto* left = new QVBoxLayout(panel_);
  left->setContentsMargins(2, 2, 0, 2);
  left->setSpacing(0);
  splitter_ = new QSplitter(Qt::Vertical, panel_);
  splitter_->setObjectName("Splitter3");
  splitter_->setHandleWidth(3);
  splitter_->setChildrenCollapsible(false);
  left->addWidget(splitter_);

  auto* treeArea = new QWidget(splitter_);
  treeArea->setObjectName("TreeArea");
  auto* treeLayout = new QVBoxLayout(treeArea);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  // Both headers and both fold buttons end in the same call, so a click on the lower header folds
  // the channel tree, not the extended one.
  auto toggle = [this] { ShowHideTreeBtnClick(); };
  treeHeader_ = new THeaderPanel("Panel_TreeTool", treeArea, toggle);
  showHideTree_ = AddHeader(treeHeader_, U("  频道列表"), "Panel_TreeToolCaption", "ShowHideTreeBtn");
  treeLayout->addWidget(treeHeader_);
  view_ = new TChannelTreeView(treeArea);
  view_->setObjectName("TreeView1");
  treeLayout->addWidget(view_, 1);

  auto* fav = new QWidget(splitter_);
  fav->setObjectName("Panel_Fav");
  fav->setMinimumHeight(70);
  auto* favLayout = new QVBoxLayout(fav);
  favLayout->setContentsMargins(0, 0, 0, 0);
  favLayout->setSpacing(0);
  auto* favHeader = new THeaderPanel("Panel_FavTool", fav, toggle);
  showHideFav_ = AddHeader(favHeader, U("  扩展功能"), "Panel_FavToolCaption", "ShowHideFavTreeBtn");
  favLayout->addWidget(favHeader);
  extendedView_ = new QTreeView(fav);
  extendedView_->setObjectName("ExtendedTreeView");
  extendedView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  extendedView_->setHeaderHidden(true);
  extendedView_->setIndentation(19);
  extendedView_->setProperty("TreeKind", 1);
  extendedView_->setContextMenuPolicy(Qt::CustomContextMenu);
  favLayout->addWidget(extendedView_, 1);
  // Index 0 must be the channel tree and index 1 the extended tree: the stretch factors and the
  // setSizes lists here and in ShowHideTreeBtnClick count on this order.
  splitter_->addWidget(treeArea);
  splitter_->addWidget(fav);
  // Extra height from a window resize goes to the channel tree, while the extended tree keeps its
  // own.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  // These act as shares of the real height: a splitter 335 pixels high gives about 240 and 95.
  splitter_->setSizes({480, 190});

  connect(showHideTree_, &QToolButton::clicked, this, &TTreePane::ShowHideTreeBtnClick);
  connect(showHideFav_, &QToolButton::clicked, this, &TTreePane::ShowHideTreeBtnClick);
  // A scroll area reports this position in viewport coordinates, so it is mapped through the
  // viewport; mapping through the view itself could shift the menu by the frame.
  connect(extendedView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (!form_.IsClosing()) extendedMenu_->popup(extendedView_->viewport()->mapToGlobal(pos));
  });
}

void TTreePane::BuildMenus() {
  popupMenu_ = new QMenu(&form_);
  popupMenu_->setObjectName("TreePopupMenu");
  // The object name is more than a label: TExtendedTree picks its popup entries out of the menu by
  // name, so renaming one here breaks that lookup.
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = MakeNamedAction(name, caption, &form_);
    menu->addAction(a);
    return a;
  };
  item(popupMenu_, "UpdateSelChannelMenu", U("更新所选频道"));
  item(popupMenu_, "UpdateSelTypeAllChannelMenu", U("更新所选目录中的所有频道"));
  item(popupMenu_, "UpdateAllChannelMenu", U("更新所有频道"));
  item(popupMenu_, "StopFreshThreadMenu", U("停止更新"));
  popupMenu_->addSeparator();
  QMenu* add = popupMenu_->addMenu(U("新增"));
  // The submenu and the entry that opens it carry the same name, so a search by name among menus
  // or among actions finds it.
  add->setObjectName("AddChannelMneu");
  add->menuAction()->setObjectName("AddChannelMneu");
  QAction* newChannel = item(add, "NewChannelMenu", U("新增频道"));
  newChannel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  QAction* newDir = item(add, "NewChannelDirMenu", U("新增频道目录"));
  newDir->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
  // A shortcut works only through a widget that holds the action. The popup is normally closed, so
  // the window holds these two as well.
  form_.addAction(newChannel);
  form_.addAction(newDir);
  item(popupMenu_, "DelChannelMenu", U("删除"));
  item(popupMenu_, "ReNameChannelMenu", U("重命名"));
  item(popupMenu_, "FullExpandChannelMenu", U("展开所有频道"));
  item(popupMenu_, "FullCollapseChannelMenu", U("收起所有频道"));
  popupMenu_->addSeparator();
  item(popupMenu_, "ChannelPropertyMenu", U("所选频道属性"));
  item(popupMenu_, "ChannelSourcrMenu", U("所选频道源码"));
  popupMenu_->addSeparator();
  item(popupMenu_, "RefreshChannelMenu", U("刷新列表"));
  item(popupMenu_, "ImportOPMLMenu", U("导入OPML文件"));
  exportMenu_ = popupMenu_->addMenu(U("导出到OPML文件"));
  exportMenu_->setObjectName("ToOPMLMenu");
  exportMenu_->menuAction()->setObjectName("ToOPMLMenu");
  // The data tells the export ranges apart: 1 for the selected folder, 0 for all channels.
  item(exportMenu_, "ExportSelectedMenu", U("导出所选目录"))->setData(1);
  item(exportMenu_, "ExportAllChannelMenu", U("导出所有频道"))->setData(0);

  extendedMenu_ = new QMenu(&form_);
  extendedMenu_->setObjectName("ExtendedPopupMenu");
  item(extendedMenu_, "NewStuffMenu", U("新增加剪报"));
  item(extendedMenu_, "AddWatchMenu", U("新增加监视"));
  item(extendedMenu_, "WatchProtMenu", U("监视室属性"));
  extendedMenu_->addSeparator();
  item(extendedMenu_, "DeleteNewsBinMenu", U("删除剪报室"));
  item(extendedMenu_, "DelWatchMenu", U("删除监视室"));
  item(extendedMenu_, "ReSearchWatchMenu", U("重新检索监视室"));
}

// setModel has to come before ConnectView because it gives the view a new selection model, the one
// ConnectView connects to. Call this once: a second call would connect the view's own signals
// again. The view does not take ownership of the model.
void TTreePane::AttachModel(TChannelTreeModel* model) {
  model_ = model;
  view_->setModel(model);
  ConnectView();
}

void TTreePane::ConnectView() {
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TreeView1Change(current); });
  // Keeps the tree's copy of the selection in step with the view, with the current node passed
  // separately from the selected ones.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (form_.IsClosing()) return;
    std::vector<NodeId> ids;
    for (auto id : view_->SelectedIds()) ids.push_back(id);
    model_->Tree()->SetSelection(TChannelTreeModel::IdOf(view_->currentIndex()), ids);
  });
  connect(view_, &QTreeView::expanded, this, &TTreePane::TreeView1Expanded);
  connect(model_, &TChannelTreeModel::RenameRequested, this,
          [this](NodeId id, const QString& text) { RenameNode(model_->IndexOf(id), text); });
  connect(view_, &TChannelTreeView::PopupRequested, this, [this](const QPoint& pos) {
    if (!form_.IsClosing()) popupMenu_->popup(pos);
  });
  connect(view_, &TChannelTreeView::NodesDropped, this, &TTreePane::DropNodes);
}

quint64 TTreePane::SelectedNodeId() const { return TChannelTreeModel::IdOf(view_->currentIndex()); }

// isVisible is also false while the window itself is hidden, so this toggles properly only once
// the pane is on screen.
void TTreePane::ShowHideTreeBtnClick() {
  bool show = !view_->isVisible();
  // The view is hidden before the sizes are set; while shown, its minimum height would stop the
  // upper area from shrinking to its header.
  view_->setVisible(show);
  int total = splitter_->height();
  if (show) {
    // The extended panel folds back to its smallest height.
    splitter_->setSizes({std::max(total - 70, 0), 70});
    showHideTree_->setIcon(AppImages::LayoutImage("COLLAPSE"));
    showHideFav_->setIcon(AppImages::LayoutImage("COLLAPSE"));
  } else {
    // With a total of 600 and the header at 20, folding gives 20 and 580, and unfolding gives 530
    // and 70. The 70 matches the minimum height of the extended panel.
    splitter_->setSizes({treeHeader_->height(), std::max(total - treeHeader_->height(), 70)});
    showHideTree_->setIcon(AppImages::LayoutImage("EXPAND"));
    showHideFav_->setIcon(AppImages::LayoutImage("EXPAND"));
  }
}
