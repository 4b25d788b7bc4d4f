#include "ProgramWiring.h"

#include "AboutFram.h"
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
    if (ShowNewChannelWizard(form, QString::fromStdString(FeedLinkToHttp(record.url)),
                             QString::fromStdString(record.title), std::string(), ChannelsFilePath()))
      form->LoadChannelTree();
  });
}
