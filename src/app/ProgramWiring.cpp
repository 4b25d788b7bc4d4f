#include "ProgramWiring.h"

#include "AboutFram.h"
#include "ChannelTreeModel.h"
#include "ChannelTreeView.h"
#include "HandoffFile.h"
#include "MainForm.h"
#include "NewChannelFrm.h"
#include "Paths.h"

void WireProgramDialogs(TVuvEzedMainForm* form) {
  form->NewChannelDialog = [form](const std::string& channelFile, const std::string& nodePath,
                                  const std::string& link) {
    return ShowNewChannelWizard(form, QString::fromStdString(link), QString(), nodePath, channelFile);
  };
  form->AboutDialog = [form] { ShowAboutBox(form); };
  // A page or link handed over from a web browser opens the wizard with its address.
  QObject::connect(form, &TVuvEzedMainForm::HandoffFileReady, form, [form] {
    if (form->IsClosing()) return;
    HandoffRecord record;
    if (!ReadHandoffFile(record)) return;
    form->ActivateFromOutside();
    // The channel goes below the folder selected in the channel tree.
    std::string parent = form->TreeModel()->Tree()->NodePath(TChannelTreeModel::IdOf(form->TreeView()->currentIndex()));
    if (ShowNewChannelWizard(form, QString::fromStdString(FeedLinkToHttp(record.url)),
                             QString::fromStdString(record.title), parent, ChannelsFilePath()))
      form->LoadChannelTree();
  });
}
