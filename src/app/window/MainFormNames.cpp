// Names of the window's controls for the keyboard and for assistive tools.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/lists/ListViewFram.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/TabArea.h"
#include "core/settings/Language.h"

namespace {
// The picture-only buttons that show, hide or fold the panes.
constexpr const char* LayoutButtons[] = {"HideLeftTreeBtn", "HideExpolerBtn", "ShowHideTreeBtn", "ShowHideFavTreeBtn"};

void NameListForAccessibility(TListViewFrame* frame) {
  if (QTreeView* list = frame ? frame->ListView() : nullptr)
    list->setAccessibleName(QString::fromStdString(Tr("ReadMain", "ItemListName", "新闻列表")));
}
}  // namespace

void TVuvEzedMainForm::NameControlsForKeyboard() {
  // Buttons of the tool bars take the focus from the Tab key like any other
  // control; what the pointer alone reached before is reachable by keyboard.
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QToolButton* b : bar->findChildren<QToolButton*>())
      if (b->focusPolicy() == Qt::NoFocus) b->setFocusPolicy(Qt::TabFocus);
  for (const char* name : LayoutButtons)
    if (auto* b = findChild<QAbstractButton*>(QLatin1String(name)); b && b->focusPolicy() == Qt::NoFocus)
      b->setFocusPolicy(Qt::TabFocus);
  connect(this, &TVuvEzedMainForm::ListFrameCreated, this, &NameListForAccessibility);
}

void TVuvEzedMainForm::NameControlsForAccessibility() {
  auto plain = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
  // Controls named after the caption shown beside them.
  const std::pair<QWidget*, QLabel*> labelled[] = {
      {tree_->View(), findChild<QLabel*>("Panel_TreeToolCaption")},
      {tree_->ExtendedView(), findChild<QLabel*>("Panel_FavToolCaption")},
      {tabs_->AddressBox(), tabs_->AddressLabel()},
  };
  for (auto [control, label] : labelled)
    if (control && label)
      control->setAccessibleName(plain(label->text()).remove(QLatin1Char(':')).remove(QChar(0xFF1A)));
  if (QComboBox* address = tabs_->AddressBox(); address->lineEdit())
    address->lineEdit()->setAccessibleName(address->accessibleName());
  // Picture-only buttons and the item lists: names of their own.
  const struct {
    const char* control;
    const char* key;
    const char* text;
  } named[] = {
      {"HideLeftTreeBtn", "HideLeftTreeName", "显示或隐藏左侧面板"},
      {"HideExpolerBtn", "HideExplorerName", "显示或隐藏新闻列表"},
      {"ShowHideTreeBtn", "ShowHideTreeName", "展开或收起频道列表"},
      {"ShowHideFavTreeBtn", "ShowHideFavTreeName", "展开或收起扩展功能"},
  };
  for (const auto& n : named)
    if (auto* control = findChild<QAbstractButton*>(QLatin1String(n.control)))
      control->setAccessibleName(QString::fromStdString(Tr("ReadMain", n.key, n.text)));
  for (TListViewFrame* frame : tabs_->ListFrames()) NameListForAccessibility(frame);
  // The button a tool bar shows when its buttons do not all fit.
  for (QToolBar* bar : findChildren<QToolBar*>())
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      more->setAccessibleName(QString::fromStdString(Tr("ReadMain", "ToolBarMoreName", "更多工具按钮")));
  // Buttons by their text, else their action's, else their tool tip.
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    if (!b->property("pelinorNamed").toBool() && !b->accessibleName().isEmpty()) continue;
    QString name = plain(b->text());
    auto* tool = qobject_cast<QToolButton*>(b);
    if (name.isEmpty() && tool && tool->defaultAction()) name = plain(tool->defaultAction()->text());
    if (name.isEmpty()) name = plain(b->toolTip());
    if (name.isEmpty()) continue;
    b->setAccessibleName(name);
    b->setProperty("pelinorNamed", true);
  }
}
