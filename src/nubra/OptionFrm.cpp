/*
 * Builds the options dialog and wires its controls to their handlers, with three delegates that
 * draw its lists. The constructor runs in a fixed order: BuildPages creates the widgets with their
 * design texts, ApplyTexts swaps those texts for the current language, the stored values are
 * loaded, and the signals are connected last. Object names tie the steps together, since each
 * doubles as the control's key in the language file. The row of the page list is also the index of
 * the notebook page, so names and pages must be added in the same order.
 */
#include "OptionFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "ColorBox.h"
#include "GradientTable.h"
#include "NubraText.h"
#include "PaletteColours.h"
#include "core/formats/FeedDate.h"
#include "core/settings/SettingsKeys.h"

namespace {
// Section of the language file that holds every caption of this dialog; the keys are object names
// plus a few fixed ones.
const char* const Section = "OptionForm";

// Draws each font name in its own font.
class FontNameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class's paint is not called, so the background and the selection colours have to be
  // drawn here as well. The item's text serves both as the font family and as the words drawn.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QFont font(index.data().toString());
    // pointSize() is -1 for a font whose size was set in pixels, and setPointSize accepts only
    // positive sizes, hence the fixed 9 for that case.
    font.setPointSize(option.font.pointSize() > 0 ? option.font.pointSize() : 9);
    painter->setFont(font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The height is fixed because the fonts differ in line height; only the width comes from the
    // base class.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 18);
  }
};

// Paints each item of the notice colour list with its gradient, without text.
class GradientDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The row number is the colour type, so the items must stay in the order in which the
  // constructor adds them, from 0 to ColorTypeCount - 1. Sorting or inserting items would show one
  // gradient and select another.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    PaintGradient(painter, option.rect, index.row());
    // The gradient covers the whole item, so selection is shown as a frame. The rectangle is moved
    // in by one pixel because a 2-pixel pen is centred on its line: in an item spanning 0 to 100
    // the line runs at 1 and 99, and the stroke just reaches both edges without spilling into the
    // neighbours.
    if (option.state & QStyle::State_Selected) {
      painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
      painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
  }
};

// The list of pages: a picture and the page's name, 40 pixels per item.
class PageListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The 32-pixel picture starts 4 pixels down, which leaves 4 below it in the 40-pixel item that
    // sizeHint asks for. The two numbers have to change together.
    icon.paint(painter, QRect(option.rect.left() + 2, option.rect.top() + 4, 32, 32));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text starts at 38, past the picture (2 + 32) and a gap of 4. Its width is the item's
    // less 40, so it ends 2 pixels before the right edge. ApplyTexts counts on the same 38 when it
    // sizes the list.
    painter->drawText(
        QRect(option.rect.left() + 32 + 6, option.rect.top(), option.rect.width() - 40, option.rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 40);
  }
};

// Names a new widget, gives it its design text and returns the same pointer, so that creating and
// storing it fit in one expression. The name must match the language file's key, as ApplyTexts
// looks the caption up by it. A null text leaves the widget as it is.
template <typename W>
W* Named(W* w, const char* name, const QString& text = QString()) {
  w->setObjectName(name);
  // Decided at compile time, because W may be a plain QWidget or a list, which has no setText.
  // Push buttons, check boxes and radio buttons match through their common base. For a type in
  // neither branch, such as QLineEdit, a text passed in is ignored.
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>) {
    if (!text.isNull()) w->setText(text);
  }
  // Group boxes have a title instead of a text.
  if constexpr (std::is_same_v<W, QGroupBox>) {
    if (!text.isNull()) w->setTitle(text);
  }
  return w;
}

// The design texts are UTF-8 literals and are decoded as such, whatever the locale.
QString U(const char* text) { return QString::fromUtf8(text); }

// A label with its design text, which ApplyTexts later uses as the default caption.
QLabel* Label(QWidget* parent, const char* name, const char* text) { return Named(new QLabel(parent), name, U(text)); }
}  // namespace

TOptionForm::TOptionForm(QWidget* parent) : QDialog(parent) {
  setObjectName("OptionForm");
  setWindowTitle(U("配置"));
  // Asks for a title bar with just the system menu and the close button; naming these hints leaves
  // out the minimise and maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(465, 302);
  // Every widget pointer is null until this returns, so nothing that touches a control may come
  // before it.
  BuildPages();
  ApplyTexts();
  // Closing or cancelling leaves this value, and ShowOptionForm returns it. It is also what that
  // export returns after an exception, so the caller sees both cases as "nothing was saved".
  Tag = 2;

  // Creation: fonts, the 11 gradient items, then the settings.
  FontNameComBox->addItems(QFontDatabase::families());
  // The position of the item is what counts, as GradientDelegate paints by row. The text is just
  // the same number.
  for (int i = 0; i < ColorTypeCount; ++i) AlterColorComboBox->addItem(QString::number(i));
  // The font and gradient lists are filled before this, since a combo box can select only entries
  // it already has.
  LoadSettings();
  LoadAccountList();
  ShowHandlerState();
  // Both the row and the page are set by hand: the signal that makes the notebook follow the list
  // is not connected yet.
  OptionListBox->setCurrentRow(0);
  Notebook1->setCurrentIndex(0);

  // Connected after loading, so that filling the controls sets off none of the handlers; the
  // account list, for one, can change its current row above without its signal reaching
  // ShowAccount.
  connect(OkBtn, &QPushButton::clicked, this, &TOptionForm::OkBtnClick);
  // Goes straight to reject, so no setting is written and Tag stays 2. What the immediate-action
  // buttons have already done is not taken back.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(IEApplyBtn, &QPushButton::clicked, this, &TOptionForm::IEApplyBtnClick);
  connect(UseIEPageBtn, &QPushButton::clicked, this, &TOptionForm::UseIEPageBtnClick);
  connect(GetIEProxyBtn, &QPushButton::clicked, this, &TOptionForm::GetIEProxyBtnClick);
  connect(RunInternetOpBtn, &QPushButton::clicked, this, &TOptionForm::RunInternetOpBtnClick);
  connect(ApplyColorBtn, &QPushButton::clicked, this, &TOptionForm::ApplyColorBtnClick);
  // The four buttons share one slot, and the number BuildPages stored on each tells it which place
  // is meant: a click on Button3 calls CreatFastLinkBtnClick(3).
  for (QPushButton* b : {CreatFastLinkBtn, Button2, Button3, Button4})
    connect(b, &QPushButton::clicked, this, [this, b] { CreatFastLinkBtnClick(b->property("Tag").toInt()); });
  connect(MakeDefaultHandlerBtn, &QPushButton::clicked, this, &TOptionForm::MakeDefaultHandlerBtnClick);
  // clicked is emitted for the user's clicks only, so loading asks nothing.
  connect(AllNewTimeCheckBox, &QCheckBox::clicked, this, &TOptionForm::AllNewTimeCheckBoxClick);
  connect(UserProxyCheckBox, &QCheckBox::clicked, this, &TOptionForm::UserProxyCheckBoxClick);
  for (QCheckBox* c : {SelLinkCheckBox, ADDHtmlCheckBox, SearchRSSCheckBox})
    connect(c, &QCheckBox::clicked, this, &TOptionForm::SelLinkCheckBoxClick);
  // currentRowChanged also follows the keyboard, which a click signal would miss. The slot takes
  // no argument and asks the list for the row itself.
  connect(OptionListBox, &QListWidget::currentRowChanged, this, &TOptionForm::OptionListBoxClick);
  connect(AddAccountBtn, &QPushButton::clicked, this, &TOptionForm::AddAccountBtnClick);
  connect(RemoveAccountBtn, &QPushButton::clicked, this, &TOptionForm::RemoveAccountBtnClick);
  connect(TestLoginBtn, &QPushButton::clicked, this, &TOptionForm::TestLoginBtnClick);
  // The row is passed on and is -1 when the list has no current item, for instance after the last
  // account is removed.
  connect(AccountListBox, &QListWidget::currentRowChanged, this, &TOptionForm::ShowAccount);
  // textEdited comes from the user's typing alone. With textChanged, each setText that shows
  // another account would count as an edit of it.
  for (QLineEdit* e : {AccountTitleEdit, AccountUrlEdit, AccountUserEdit, AccountPasswordEdit})
    connect(e, &QLineEdit::textEdited, this, &TOptionForm::AccountEdited);
}

// Creates all widgets and layouts, page by page. Each widget gets a Qt parent, directly or when
// its page joins the notebook, and is deleted with it, so nothing here needs a delete. The texts
// given are the defaults for a language file that lacks the key.
void TOptionForm::BuildPages() {
  OptionListBox = Named(new QListWidget(this), "OptionListBox");
  // A view does not own its delegate, so the list is made the delegate's parent to have it freed.
  OptionListBox->setItemDelegate(new PageListDelegate(OptionListBox));
  // A starting width; ApplyTexts widens the list when the language's page names need more.
  OptionListBox->setFixedWidth(130);
  Notebook1 = Named(new QStackedWidget(this), "Notebook1");
  OkBtn = Named(new QPushButton(this), "OkBtn", U("确定"));
  CancelBtn = Named(new QPushButton(this), "CancelBtn", U("取消"));
  // Enter pressed in an edit field then acts as OK.
  OkBtn->setDefault(true);

  // Page 0 "IESetup".
  auto* page0 = Named(new QWidget, "IESetup");
  GroupBox8 = Named(new QGroupBox(page0), "GroupBox8", U("IE弹出菜单："));
  SelLinkCheckBox = Named(new QCheckBox(GroupBox8), "SelLinkCheckBox", U("保存所选链接到《Pelinor》"));
  ADDHtmlCheckBox = Named(new QCheckBox(GroupBox8), "ADDHtmlCheckBox", U("保存当前页面到《Pelinor》"));
  SearchRSSCheckBox = Named(new QCheckBox(GroupBox8), "SearchRSSCheckBox", U("查找当前页的RSS地址"));
  IEApplyBtn = Named(new QPushButton(GroupBox8), "IEApplyBtn", U("应用"));
  auto* g8 = new QVBoxLayout(GroupBox8);
  for (QWidget* w : std::initializer_list<QWidget*>{SelLinkCheckBox, ADDHtmlCheckBox, SearchRSSCheckBox})
    g8->addWidget(w);
  g8->addWidget(IEApplyBtn, 0, Qt::AlignRight);
  GroupBox9 = Named(new QGroupBox(page0), "GroupBox9", U("默认首页："));
  DefaultPageEdit = Named(new QLineEdit(GroupBox9), "DefaultPageEdit");
  UseIEPageBtn = Named(new QPushButton(GroupBox9), "UseIEPageBtn", U("使用IE首页"));
  auto* g9 = new QVBoxLayout(GroupBox9);
  g9->addWidget(DefaultPageEdit);
  g9->addWidget(UseIEPageBtn, 0, Qt::AlignRight);
  auto* l0 = new QVBoxLayout(page0);
  l0->addWidget(GroupBox8);
  l0->addWidget(GroupBox9);
  l0->addStretch(1);

  // Page 1 "ProxySetup".
  auto* page1 = Named(new QWidget, "ProxySetup");
  GroupBox2 = Named(new QGroupBox(page1), "GroupBox2", U("代理服务器设置："));
  UserProxyCheckBox = Named(new QCheckBox(GroupBox2), "UserProxyCheckBox", U("使用代理"));
  // The four labels and fields sit in a panel of their own so that UserProxyCheckBoxClick can
  // switch them with one call. The two buttons and the note stay outside it and remain usable
  // without a proxy.
  ProxyPanel = Named(new QWidget(GroupBox2), "ProxyPanel");
  Label1 = Label(ProxyPanel, "Label1", "代理服务器地址：");
  Label2 = Label(ProxyPanel, "Label2", "代理服务器端口：");
  Label3 = Label(ProxyPanel, "Label3", "登录用户名称：");
  Label4 = Label(ProxyPanel, "Label4", "登录用户密码：");
  ProxySvrEdit = Named(new QLineEdit(ProxyPanel), "ProxySvrEdit");
  ProxyPortEdit = Named(new QLineEdit(ProxyPanel), "ProxyPortEdit");
  UserNameEdit = Named(new QLineEdit(ProxyPanel), "UserNameEdit");
  UserPWDEdit = Named(new QLineEdit(ProxyPanel), "UserPWDEdit");
  // Hides the characters on screen only; text() still returns the password as typed.
  UserPWDEdit->setEchoMode(QLineEdit::Password);
  auto* grid = new QGridLayout(ProxyPanel);
  grid->setContentsMargins(0, 0, 0, 0);
  QLabel* labels[] = {Label1, Label2, Label3, Label4};
  QLineEdit* edits[] = {ProxySvrEdit, ProxyPortEdit, UserNameEdit, UserPWDEdit};
  // The two arrays run in parallel, and the index is also the grid row: 1 puts Label2 beside
  // ProxyPortEdit. With the buddy set, a shortcut letter in a label's text moves the focus to its
  // field.
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(labels[i], i, 0);
    grid->addWidget(edits[i], i, 1);
    labels[i]->setBuddy(edits[i]);
  }
  GetIEProxyBtn = Named(new QPushButton(GroupBox2), "GetIEProxyBtn", U("取IE代理设置"));
  RunInternetOpBtn = Named(new QPushButton(GroupBox2), "RunInternetOpBtn", U("打开IE选项"));
  Label5 = Label(GroupBox2, "Label5", "（本选项在打开新窗口时才生效。）");
  Label5->setStyleSheet("font-weight: bold; " + TextColourSheet(DesignBlue(Label5->palette())));
  auto* buttons1 = new QHBoxLayout;
  buttons1->addWidget(GetIEProxyBtn);
  buttons1->addWidget(RunInternetOpBtn);
  buttons1->addStretch(1);
  auto* g2 = new QVBoxLayout(GroupBox2);
  g2->addWidget(UserProxyCheckBox);
  g2->addWidget(ProxyPanel);
  g2->addLayout(buttons1);
  g2->addWidget(Label5);
  auto* l1 = new QVBoxLayout(page1);
  l1->addWidget(GroupBox2);
  l1->addStretch(1);

  // Page 2 "OptionSet".
  auto* page2 = Named(new QWidget, "OptionSet");
  GroupBox7 = Named(new QGroupBox(page2), "GroupBox7", U("频道内容显示："));
  ShowInfoRadioButton =
      Named(new QRadioButton(GroupBox7), "ShowInfoRadioButton", U("点击直接显示提要，无则显示详细内容。"));
  DriectRadioButton = Named(new QRadioButton(GroupBox7), "DriectRadioButton", U("点击直接显示详细内容。"));
  // Radio buttons exclude each other among those with the same parent, so this pair and the tray
  // buttons below are independent choices. One of each is checked here so that a group is never
  // without an answer.
  ShowInfoRadioButton->setChecked(true);
  auto* g7 = new QVBoxLayout(GroupBox7);
  g7->addWidget(ShowInfoRadioButton);
  g7->addWidget(DriectRadioButton);
  TrayRadioGroup = Named(new QGroupBox(page2), "TrayRadioGroup", U("在系统托盘显示图标："));
  TrayMiniBtn = Named(new QRadioButton(TrayRadioGroup), "TrayMiniBtn", U("最小化时"));
  TrayAlwayBtn = Named(new QRadioButton(TrayRadioGroup), "TrayAlwayBtn", U("总是显示"));
  TrayNeverBtn = Named(new QRadioButton(TrayRadioGroup), "TrayNeverBtn", U("总不显示"));
  TrayMiniBtn->setChecked(true);
  auto* tray = new QHBoxLayout(TrayRadioGroup);
  tray->addWidget(TrayMiniBtn);
  tray->addWidget(TrayAlwayBtn);
  tray->addWidget(TrayNeverBtn);
  ShowListHideCheckBox = Named(new QCheckBox(page2), "ShowListHideCheckBox", U("是否显示频道中被隐藏的信息。"));
  DragNeedShitfCheckBox = Named(new QCheckBox(page2), "DragNeedShitfCheckBox", U("拖放频道时是否需要按下Shift键。"));
  Label10 = Label(page2, "Label10", "同时更新的线程个数：");
  ThreadCountComboBox = Named(new QComboBox(page2), "ThreadCountComboBox");
  // Row n stands for n + 1 threads. The second entry carries a word after its digit, so its text
  // is not a plain number.
  ThreadCountComboBox->addItems({"1", "2(recommend)", "3", "4", "5"});
  Label11 = Label(page2, "Label11", "标签页的标题长度：");
  TabTitleLengthEdit = Named(new QLineEdit(page2), "TabTitleLengthEdit");
  TabTitleLengthEdit->setMaxLength(2);
  // Admits at most two digits, thus 0 to 99. The empty string passes too, so code reading the
  // field must be ready for no number at all.
  TabTitleLengthEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), TabTitleLengthEdit));
  DateFormatLabel = Label(page2, "DateFormatLabel", "日期显示格式：");
  DateFormatEdit = Named(new QLineEdit(page2), "DateFormatEdit");
  // Shown in the empty field as a hint to the default format; text() stays empty, so the hint is
  // never taken for an entry.
  DateFormatEdit->setPlaceholderText(QString::fromLatin1(Key::DateFormat.fallback));
  DateFormatEdit->setMaxLength(40);
  HistoryDaysLabel = Label(page2, "HistoryDaysLabel", "离开频道的已读新闻保留天数：");
  HistoryDaysSpin = Named(new QSpinBox(page2), "HistoryDaysSpin");
  // The spin box forces whatever it is given into its range: a stored 5000 would show as 3650.
  HistoryDaysSpin->setRange(0, 3650);
  HistoryMaxLabel = Label(page2, "HistoryMaxLabel", "每个频道最多保留的已读旧新闻：");
  HistoryMaxSpin = Named(new QSpinBox(page2), "HistoryMaxSpin");
  HistoryMaxSpin->setRange(0, 100000);
  auto* numbers = new QGridLayout;
  numbers->addWidget(Label10, 0, 0);
  numbers->addWidget(ThreadCountComboBox, 0, 1);
  numbers->addWidget(Label11, 1, 0);
  numbers->addWidget(TabTitleLengthEdit, 1, 1);
  numbers->addWidget(DateFormatLabel, 2, 0);
  numbers->addWidget(DateFormatEdit, 2, 1);
  numbers->addWidget(HistoryDaysLabel, 3, 0);
  numbers->addWidget(HistoryDaysSpin, 3, 1);
  numbers->addWidget(HistoryMaxLabel, 4, 0);
  numbers->addWidget(HistoryMaxSpin, 4, 1);
  auto* l2 = new QVBoxLayout(page2);
  l2->addWidget(GroupBox7);
  l2->addWidget(TrayRadioGroup);
  l2->addWidget(ShowListHideCheckBox);
  l2->addWidget(DragNeedShitfCheckBox);
  l2->addLayout(numbers);
  l2->addStretch(1);

  // Page 3 "FontSet".
  auto* page3 = Named(new QWidget, "FontSet");
  GroupBox4 = Named(new QGroupBox(page3), "GroupBox4", U("设置颜色与字体："));
  GroupBox10 = Named(new QGroupBox(GroupBox4), "GroupBox10", U("频道列表："));
  Label6 = Label(GroupBox10, "Label6", "已读信息颜色：");
  ReadColorBox = Named(new TColorBox(GroupBox10), "ReadColorBox");
  Label7 = Label(GroupBox10, "Label7", "未读信息颜色：");
  UnReadColorBox = Named(new TColorBox(GroupBox10), "UnReadColorBox");
  Label8 = Label(GroupBox10, "Label8", "信息字体：");
  FontNameComBox = Named(new QComboBox(GroupBox10), "FontNameComBox");
  FontNameComBox->setItemDelegate(new FontNameDelegate(FontNameComBox));
  ApplyColorBtn = Named(new QPushButton(GroupBox10), "ApplyColorBtn", U("应用"));
  auto* g10 = new QGridLayout(GroupBox10);
  g10->addWidget(Label6, 0, 0);
  g10->addWidget(ReadColorBox, 0, 1);
  g10->addWidget(Label7, 1, 0);
  g10->addWidget(UnReadColorBox, 1, 1);
  g10->addWidget(Label8, 2, 0);
  g10->addWidget(FontNameComBox, 2, 1);
  g10->addWidget(ApplyColorBtn, 3, 1, Qt::AlignRight);
  auto* g4 = new QVBoxLayout(GroupBox4);
  g4->addWidget(GroupBox10);
  GroupBox11 = Named(new QGroupBox(page3), "GroupBox11", U("提示窗口的颜色："));
  Label9 = Label(GroupBox11, "Label9", "提示窗口的颜色：");
  AlterColorComboBox = Named(new QComboBox(GroupBox11), "AlterColorComboBox");
  AlterColorComboBox->setItemDelegate(new GradientDelegate(AlterColorComboBox));
  auto* g11 = new QHBoxLayout(GroupBox11);
  g11->addWidget(Label9);
  g11->addWidget(AlterColorComboBox, 1);
  auto* l3 = new QVBoxLayout(page3);
  l3->addWidget(GroupBox4);
  l3->addWidget(GroupBox11);
  l3->addStretch(1);

  // Page 4 "LinkSetup".
  auto* page4 = Named(new QWidget, "LinkSetup");
  GroupBox5 = Named(new QGroupBox(page4), "GroupBox5", U("建立快捷方式："));
  CreatFastLinkBtn = Named(new QPushButton(GroupBox5), "CreatFastLinkBtn", U("建立桌面快捷方式"));
  Button2 = Named(new QPushButton(GroupBox5), "Button2", U("建立程序菜单快捷方式"));
  Button3 = Named(new QPushButton(GroupBox5), "Button3", U("建立开始菜单快捷方式"));
  Button4 = Named(new QPushButton(GroupBox5), "Button4", U("建立启动菜单快捷方式"));
  auto* g5 = new QVBoxLayout(GroupBox5);
  // Numbers the buttons 1 to 4 in list order, so Button2 gets 2 and Button4 gets 4. Reordering the
  // list changes the place each button stands for. This is a dynamic property of the button,
  // unrelated to the dialog's own Tag.
  int tag = 1;
  for (QPushButton* b : {CreatFastLinkBtn, Button2, Button3, Button4}) {
    b->setProperty("Tag", tag++);
    g5->addWidget(b);
  }
  HandlerGroupBox = Named(new QGroupBox(page4), "HandlerGroupBox", U("订阅链接和 RSS 文件："));
  // Created without a text, so ApplyTexts passes it by; ShowHandlerState runs after that. Word
  // wrap lets a long message grow downwards instead of widening the page.
  HandlerStateLabel = Named(new QLabel(HandlerGroupBox), "HandlerStateLabel");
  HandlerStateLabel->setWordWrap(true);
  MakeDefaultHandlerBtn = Named(new QPushButton(HandlerGroupBox), "MakeDefaultHandlerBtn", U("设为默认程序"));
  auto* handler = new QVBoxLayout(HandlerGroupBox);
  handler->addWidget(HandlerStateLabel);
  handler->addWidget(MakeDefaultHandlerBtn, 0, Qt::AlignRight);
  auto* l4 = new QVBoxLayout(page4);
  l4->addWidget(GroupBox5);
  l4->addWidget(HandlerGroupBox);
  l4->addStretch(1);

  // Page 5 "UpdateSet".
  auto* page5 = Named(new QWidget, "UpdateSet");
  GroupBox6 = Named(new QGroupBox(page5), "GroupBox6", U("更新："));
  CheckNewVerCheckBox = Named(new QCheckBox(GroupBox6), "CheckNewVerCheckBox", U("允许程序自动检查新版本。"));
  UpdateAtStartCheckBox = Named(new QCheckBox(GroupBox6), "UpdateAtStartCheckBox", U("程序启动时自动更新所有的频道。"));
  AutoUpdateChannnelCheckBox = Named(new QCheckBox(GroupBox6), "AutoUpdateChannnelCheckBox", U("自动更新指定的频道。"));
  NoneForUpdateCheckBox =
      Named(new QCheckBox(GroupBox6), "NoneForUpdateCheckBox", U("点击频道时，如无历史内容则自动更新下载。"));
  AllNewTimeCheckBox = Named(new QCheckBox(GroupBox6), "AllNewTimeCheckBox", U("修改所有频道的自动更新时间"));
  Panel1 = Named(new QWidget(GroupBox6), "Panel1");
  Label12 = Label(Panel1, "Label12", "修改为新的                分钟");
  AllNewComboBox = Named(new QComboBox(Panel1), "AllNewComboBox");
  // The first entry is blank, for no interval chosen. The steps are uneven (row 6 is 60, row 7 is
  // 90), so the minutes have to come from the text, not from the row.
  AllNewComboBox->addItems({"", "10", "20", "30", "40", "50", "60", "90", "120", "180", "240"});
  // Matches AllNewTimeCheckBox, which starts unticked.
  AllNewComboBox->setEnabled(false);
  auto* p1 = new QHBoxLayout(Panel1);
  p1->addWidget(Label12);
  p1->addWidget(AllNewComboBox);
  p1->addStretch(1);
  auto* g6 = new QVBoxLayout(GroupBox6);
  // The list type is spelled out because check boxes and a plain QWidget are mixed, and a bare
  // braced list has no single type to deduce.
  for (QWidget* w :
       std::initializer_list<QWidget*>{CheckNewVerCheckBox, UpdateAtStartCheckBox, AutoUpdateChannnelCheckBox,
                                       NoneForUpdateCheckBox, AllNewTimeCheckBox, Panel1})
    g6->addWidget(w);
  auto* l5 = new QVBoxLayout(page5);
  l5->addWidget(GroupBox6);
  l5->addStretch(1);

  // The order here fixes the page numbers, with the accounts page last as 6; it must agree with
  // the names ApplyTexts puts in the list. The pages have had no parent so far, and addWidget
  // hands them to the notebook.
  for (QWidget* page : {page0, page1, page2, page3, page4, page5, BuildAccountPage()}) Notebook1->addWidget(page);

  auto* right = new QVBoxLayout;
  right->addWidget(Notebook1, 1);
  auto* body = new QHBoxLayout;
  body->addWidget(OptionListBox);
  body->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(OkBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(bottom);
}

// Takes the text each control shows now as the default for its caption. It therefore relies on
// BuildPages having just run: on a second call, the captions already translated would serve as the
// defaults. The search goes through all levels, so the accounts page is covered too.
void TOptionForm::ApplyTexts() {
  setWindowTitle(NubraCaption(Section, "Caption", U("配置")));
  // Each named control's caption comes from the language file, its design text
  // being the default; hints are not used here. A control without a design text
  // (an answer line) is filled while the dialog runs and has no entry.
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    // The name test skips unnamed widgets, which have no key to look up. The temporary UTF-8 copy
    // of the name lives until the whole statement ends, so the pointer stays valid during the
    // call.
    if (!b->objectName().isEmpty() && !b->text().isEmpty())
      b->setText(NubraCaption(Section, b->objectName().toUtf8().constData(), b->text()));
  }
  for (QLabel* l : findChildren<QLabel*>()) {
    if (!l->objectName().isEmpty() && !l->text().isEmpty())
      l->setText(NubraCaption(Section, l->objectName().toUtf8().constData(), l->text()));
  }
  for (QGroupBox* g : findChildren<QGroupBox*>()) {
    if (!g->objectName().isEmpty() && !g->title().isEmpty())
      g->setTitle(NubraCaption(Section, g->objectName().toUtf8().constData(), g->title()));
  }
  // One entry holds all six names, split at the commas, so a name cannot contain a comma itself.
  // The count matters: the accounts row is added after them and has to be row 6 to open page 6.
  QString pages = NubraCaption(Section, "OptionListBox", U("浏览器设置,代理服务器,选项,颜色与字体,快捷方式,更新设置"));
  const QStyle::StandardPixmap pictures[] = {
      QStyle::SP_DesktopIcon,        QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogDetailedView,
      QStyle::SP_FileDialogInfoView, QStyle::SP_FileLinkIcon, QStyle::SP_BrowserReload};
  OptionListBox->clear();
  QStringList names = pages.split(',');
  // The remainder keeps the index inside the six pictures however many names the language file
  // lists; a seventh would get the first picture again.
  for (int i = 0; i < names.size(); ++i)
    OptionListBox->addItem(new QListWidgetItem(style()->standardIcon(pictures[i % 6]), names[i]));
  // The accounts page has a name of its own, so a language file listing the
  // six older pages still names it.
  OptionListBox->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_DirLinkIcon),
                                             NubraCaption(Section, "AccountsPage", U("在线账户"))));
  // Wide enough for the longest page name of the language (the picture and
  // its gap take 38 pixels).
  int widest = 0;
  for (int i = 0; i < OptionListBox->count(); ++i)
    widest = std::max(widest, OptionListBox->fontMetrics().horizontalAdvance(OptionListBox->item(i)->text()));
  // Beyond the 38 pixels and the text come 12 to spare and the frame on both sides. With a frame
  // of 1, a widest name of 60 needs 112 and the list keeps 130, while one of 120 makes it 172.
  OptionListBox->setFixedWidth(std::max(130, 38 + widest + 12 + 2 * OptionListBox->frameWidth()));
}

// The row is used as the page index unchanged. A row of -1 (no current item) or one without a page
// behind it leaves the page as it is.
void TOptionForm::OptionListBoxClick() {
  int row = OptionListBox->currentRow();
  if (row >= 0 && row < Notebook1->count()) Notebook1->setCurrentIndex(row);
}

// Disabling the panel disables all the fields in it but keeps their contents, so unticking the box
// and ticking it again loses nothing.
void TOptionForm::UserProxyCheckBoxClick() { ProxyPanel->setEnabled(UserProxyCheckBox->isChecked()); }

// Shared by the three menu check boxes: a click on one of them changes nothing outside the dialog,
// it just makes the apply button available.
void TOptionForm::SelLinkCheckBoxClick() { IEApplyBtn->setEnabled(true); }
