/*
 * Collects a title, owner details, a description and a target path, then writes part or all of a
 * channel tree as OPML. Prepare has to run before the dialog is used, because it supplies the tree
 * and the scope that StartNode works from. An export click checks the input, loads folders not yet
 * filled, builds the whole text and writes it atomically. The dialog closes as accepted only when
 * the write succeeded; otherwise it stays open with its fields intact.
 */
#include "ExportChannelFrm.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <ctime>

#include "NubraText.h"
#include "core/base/FileIo.h"
#include "core/channels/OpmlExport.h"

namespace {
const char* const Section = "ExportChannelFrm";

// Loads every folder below id that still waits for its children.
void LoadFolders(ChannelTree* tree, NodeId id) {
  // The placeholder has to be resolved before the children are counted, or the loop would run over
  // the tree as it was before loading. Recursion then reaches placeholders further down.
  if (tree->HasPlaceholder(id)) tree->LoadSubtree(id);
  for (int i = 0; i < tree->ChildCount(id); ++i) LoadFolders(tree, tree->ChildAt(id, i));
}

}  // namespace

TExportChannelForm::TExportChannelForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ExportChannelForm");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMinimumSize(390, 236);

  auto* white = new QWidget(this);
  white->setAutoFillBackground(true);
  QPalette pal = white->palette();
  pal.setColor(QPalette::Window, Qt::white);
  white->setPalette(pal);
  // The name serves twice, as the key of the translated text and as the widget's object name. The
  // text is the default for that key.
  auto label = [white](const char* name, const char* text) {
    auto* l = new QLabel(NubraCaption(Section, name, QString::fromUtf8(text)), white);
    l->setObjectName(name);
    return l;
  };
  TitleEdit = new QLineEdit(white);
  TitleEdit->setObjectName("TitleEdit");
  OPMLFileEdit = new QLineEdit(white);
  OPMLFileEdit->setObjectName("OPMLFileEdit");
  SelOPMLBtn = new QToolButton(white);
  SelOPMLBtn->setObjectName("SelOPMLBtn");
  SelOPMLBtn->setAutoRaise(true);
  SelOPMLBtn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  AuthorEdit = new QLineEdit(white);
  AuthorEdit->setObjectName("AuthorEdit");
  EmailEdit = new QLineEdit(white);
  EmailEdit->setObjectName("EmailEdit");
  DescMemo = new QPlainTextEdit(white);
  DescMemo->setObjectName("DescMemo");
  DescMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DescMemo->setMaximumHeight(70);

  // The grid has three columns. Most edits span the last two, while the path edit leaves the third
  // to its browse button.
  auto* grid = new QGridLayout(white);
  grid->addWidget(label("Label2", "标题："), 0, 0);
  grid->addWidget(TitleEdit, 0, 1, 1, 2);
  grid->addWidget(label("Label3", "导出频道到："), 1, 0);
  grid->addWidget(OPMLFileEdit, 1, 1);
  grid->addWidget(SelOPMLBtn, 1, 2);
  grid->addWidget(label("Label5", "作者："), 2, 0);
  grid->addWidget(AuthorEdit, 2, 1, 1, 2);
  grid->addWidget(label("Label6", "E-Mail："), 3, 0);
  grid->addWidget(EmailEdit, 3, 1, 1, 2);
  grid->addWidget(label("Label4", "频道描述："), 4, 0, Qt::AlignTop);
  grid->addWidget(DescMemo, 4, 1, 1, 2);

  ExportBtn = new QPushButton(NubraCaption(Section, "ExportBtn", QString::fromUtf8("导出频道")), this);
  ExportBtn->setObjectName("ExportBtn");
  ExportBtn->setDefault(true);
  CancelBtn = new QPushButton(NubraCaption(Section, "CancelBtn", QString::fromUtf8("取消")), this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ExportBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(white, 1);
  layout->addLayout(buttons);
  setWindowTitle(NubraCaption(Section, "Caption", QString::fromUtf8("导出频道到OPML文件")));

  connect(SelOPMLBtn, &QToolButton::clicked, this, &TExportChannelForm::SelOPMLBtnClick);
  connect(ExportBtn, &QPushButton::clicked, this, &TExportChannelForm::ExportBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The tree is borrowed, not owned, so it has to outlive the dialog's use of it. A null tree is
// accepted and leaves the title empty.
void TExportChannelForm::Prepare(ChannelTree* tree, int scope) {
  tree_ = tree;
  scope_ = scope;
  NodeId start = StartNode();
  const ChannelNode* n = tree_ ? tree_->Node(start) : nullptr;
  // With no selection there is nothing to name the file after.
  TitleEdit->setText(n ? QString::fromStdString(n->info.text) : QString());
}

// The selection is read on each call, so the export follows what is selected at the click, not
// what was selected in Prepare.
NodeId TExportChannelForm::StartNode() const {
  if (!tree_) return NoNode;
  // Every scope other than 1 means the whole tree, whatever is selected.
  if (scope_ != 1) return tree_->Root();
  NodeId selected = tree_->Selected();
  if (selected == NoNode) return NoNode;
  // A selected node without children stands for its parent: choosing one channel exports the
  // folder that holds it.
  if (tree_->ChildCount(selected) > 0) return selected;
  return tree_->Parent(selected);
}

void TExportChannelForm::SelOPMLBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({NubraCaption(Section, "OpmlFilter", QString::fromUtf8("OPML 文件 (*.opml *.OPML)"))});
  // A name typed without an extension gets this one, so "feeds" becomes "feeds.opml".
  dialog.setDefaultSuffix("opml");
  // Stated as false so that Qt asks before an existing file is chosen.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // Cancelling leaves the path edit as it was.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    OPMLFileEdit->setText(dialog.selectedFiles().first());
}

// Override cursors form a stack in Qt, so each call with true needs exactly one with false, or the
// wait cursor stays on for the whole program.
void TExportChannelForm::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  // The buttons are disabled too, so that a second export or a cancel cannot start while one is
  // running.
  for (QWidget* w : std::initializer_list<QWidget*>{ExportBtn, CancelBtn, SelOPMLBtn}) w->setEnabled(!busy);
}

void TExportChannelForm::ExportBtnClick() {
  if (TitleEdit->text().isEmpty()) {
    ShowTextMessage(this, Section, "NeedTitle", QString::fromUtf8("请输入标题！"), QString::fromUtf8("错误"),
                    QMessageBox::Critical);
    // Focus goes to the field that is missing, so the user can type at once after closing the
    // message.
    TitleEdit->setFocus();
    return;
  }
  if (OPMLFileEdit->text().isEmpty()) {
    ShowTextMessage(this, Section, "NeedSavePath", QString::fromUtf8("请输入要保存的路径或者选择一个文件！"),
                    QString::fromUtf8("错误"), QMessageBox::Critical);
    OPMLFileEdit->setFocus();
    return;
  }
  // The owner is whoever the user typed, or nobody: no name or address is
  // made up for them.
  if (DescMemo->toPlainText().isEmpty()) DescMemo->setPlainText("Create by Torvane studio software.");

  // The fields are filled by position, so their order has to match the struct. The description is
  // read after an empty memo has been given its default text.
  OpmlExportHead head{TitleEdit->text().toStdString(),       Rfc822Date(std::time(nullptr)),
                      AuthorEdit->text().toStdString(),      EmailEdit->text().toStdString(),
                      DescMemo->toPlainText().toStdString(), SettingOr(Key::MakerSiteAddress)};

  NodeId start = StartNode();
  // This return comes before SetBusy(true); placed after it, it would leave the wait cursor on and
  // the buttons disabled.
  if (start == NoNode || (scope_ == 1 && !tree_->Node(start))) return;
  SetBusy(true);
  // Folders still waiting for their children are filled first, so that ExportNodesOf finds their
  // channels in the tree.
  LoadFolders(tree_, start);
  std::string error;
  // The complete text exists before the write begins, and the atomic write keeps a failed export
  // from leaving half a file.
  bool ok = WriteFileAtomic(OPMLFileEdit->text().toStdString(), OpmlExportTreeText(head, ExportNodesOf(*tree_, start)),
                            &error);
  // The busy state ends before the result is examined, so an error message appears with a normal
  // cursor and enabled buttons.
  SetBusy(false);
  if (!ok) {
    ShowFixedMessage(this, ReasonWords(error), NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")),
                     QMessageBox::Critical);
    return;
  }
  accept();
}
