// The options dialog's actions that take effect at once, whatever button
// closes the dialog afterwards.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdlib>
#include <exception>

#include "ColorBox.h"
#include "HostWindow.h"
#include "NubraPaths.h"
#include "NubraText.h"
#include "OptionFrm.h"
#include "core/desktop/DesktopEntry.h"
#include "core/desktop/DesktopSettings.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {
// The language-file section this dialog's captions and messages are looked up in. The Chinese text
// passed beside each key is the built-in wording.
const char* const Section = "OptionForm";

// True only when the variable is set to something: PELINOR_NO_DESKTOP_SERVICES= with nothing after
// it counts as not set, while any other value, even 0, turns the services off.
bool NoDesktopServices() {
  const char* no = std::getenv("PELINOR_NO_DESKTOP_SERVICES");
  return no && *no;
}

// "gsettings get schema key", "" when gsettings is missing or fails.
QString Gsettings(const QString& schema, const QString& key) {
  QString program = QStandardPaths::findExecutable("gsettings");
  if (program.isEmpty()) return {};
  QProcess p;
  p.start(program, {"get", schema, key});
  // The call blocks the dialog, so the wait is bounded at three seconds. After a time-out the
  // child may still be running; it is killed and given half a second to end before p is destroyed.
  // After a plain non-zero exit the kill has nothing left to do.
  if (!p.waitForFinished(3000) || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(500);
    return {};
  }
  // gsettings prints strings in quotes, so 'manual' must lose them before GnomeProxy can compare
  // it.
  return QString::fromStdString(UnquoteGsettingsValue(p.readAllStandardOutput().toStdString()));
}

// Host and port count only in mode "manual"; in any other mode the result stays not found and the
// two further gsettings runs are saved.
ProxyAddress GnomeProxy() {
  if (Gsettings("org.gnome.system.proxy", "mode") != "manual") return {};
  ProxyAddress p;
  p.host = Gsettings("org.gnome.system.proxy.http", "host").toStdString();
  p.port = Gsettings("org.gnome.system.proxy.http", "port").toStdString();
  // A port of 0 stands for none given, so the edit shows an empty field instead of "0".
  if (p.port == "0") p.port.clear();
  // The host alone decides: manual mode with an empty host is not found, and the caller goes on to
  // the next source.
  p.found = !p.host.empty();
  return p;
}
}  // namespace

// Brings the reader's menu in line with the three check boxes. The caption of a box is also the
// key of its entry: a checked box writes the entry under that text, an unchecked one removes the
// entry of that text.
void TOptionForm::IEApplyBtnClick() {
  std::string base = "res://" + NubraModuleFile() + "/RT_HTML/";
  struct Entry {
    QCheckBox* box;
    int action;
    int contexts;
  };
  for (const Entry& e :
       {Entry{ADDHtmlCheckBox, MenuExtSavePage, 0}, Entry{SelLinkCheckBox, MenuExtSaveLink, MenuExtContextLinks},
        Entry{SearchRSSCheckBox, MenuExtFindRssLinks, 0}}) {
    std::string caption = e.box->text().toStdString();
    // The entry's address is the base followed by the action number, which tells the three entries
    // apart.
    if (e.box->isChecked())
      WriteReaderMenuEntry({caption, base + std::to_string(e.action), e.contexts});
    else
      RemoveReaderMenuEntry(caption);
  }
  ShowTextMessage(this, Section, "IEApplyMsg", QString::fromUtf8("请关闭IE后再打开IE即可看到效果。"),
                  QString::fromUtf8("提示"), QMessageBox::Information);
  IEApplyBtn->setEnabled(false);
}

void TOptionForm::UseIEPageBtnClick() {
  DefaultPageEdit->setText(QString::fromStdString(DesktopStartPage(QDir::homePath().toStdString())));
}

// Asks the environment first, then GNOME, then KDE, and stops at the first that names a proxy.
// Both edits are overwritten in any case, so what the user typed there is lost even when no source
// has one. Nothing is stored here.
void TOptionForm::GetIEProxyBtnClick() {
  ProxyAddress p = EnvironmentProxy();
  if (!p.found) p = GnomeProxy();
  if (!p.found) p = KdeProxy();
  ProxySvrEdit->setText(QString::fromStdString(p.host));
  ProxyPortEdit->setText(QString::fromStdString(p.port));
}

void TOptionForm::RunInternetOpBtnClick() {
  // The desktop's own network proxy settings.
  const std::pair<const char*, QStringList> candidates[] = {
      {"gnome-control-center", {"network"}},
      {"systemsettings", {"kcm_proxy"}},
      {"systemsettings5", {"proxy"}},
      {"xfce4-settings-manager", {}},
  };
  // Cleared first, so that it stays empty when none of the candidates is installed.
  LastSettingsProgram.clear();
  for (const auto& [name, args] : candidates) {
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) continue;
    // Recorded before the check for disabled services: with PELINOR_NO_DESKTOP_SERVICES set, the
    // choice can still be read although nothing is started.
    LastSettingsProgram = program;
    if (!NoDesktopServices()) QProcess::startDetached(program, args);
    return;
  }
}

// Stores the font name, the unread colour and the read colour in that order. The first failure
// ends the chain: when the unread colour cannot be stored, the read colour is not tried, but the
// font name stays stored.
void TOptionForm::ApplyColorBtnClick() {
  Result<> written = StoreSetting(Key::ListFontName, FontNameComBox->currentText().toStdString());
  if (written)
    written = StoreSetting(Key::ListFontUnreadColor, std::to_string(TColorBox::ToColorNumber(UnReadColorBox->color())));
  if (written)
    written = StoreSetting(Key::ListFontReadColor, std::to_string(TColorBox::ToColorNumber(ReadColorBox->color())));
  if (!written) {
    ShowFixedMessage(this, ReasonWords(written.reason()),
                     NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")), QMessageBox::Critical);
    return;
  }
  // Sent only once all three values are stored, as the early return above skips it.
  PostListColorsChanged();
}

void TOptionForm::CreatFastLinkBtnClick(int tag) {
  LangText app = NubraText("Application", "Caption", "Pelinor",
                           QString::fromUtf8("《Pelinor》给您以最快的速度带来第一手的资讯！"));
  // Silent on success and on failure.
  LastShortcutFile = QString::fromStdString(CreateProgramShortcut(
      tag, app.caption.toStdString(), app.hint.toStdString(), QCoreApplication::applicationFilePath().toStdString()));
}

// Asks for the current handler at each call, so the label and the button always agree with each
// other; the button is enabled only while another program, or none, is the handler.
void TOptionForm::ShowHandlerState() {
  const bool ours = HandoffIsDefaultHandler();
  HandlerStateLabel->setText(
      ours ? NubraCaption(Section, "HandlerIsDefaultMsg",
                          QString::fromUtf8("Pelinor 打开 feed: 链接和 RSS、Atom 文件。"))
           : NubraCaption(Section, "HandlerNotDefaultMsg",
                          QString::fromUtf8("feed: 链接和 RSS、Atom 文件现在不由 Pelinor 打开。")));
  MakeDefaultHandlerBtn->setEnabled(!ours);
}

void TOptionForm::MakeDefaultHandlerBtnClick() {
  // The user's own request: the tool goes first, the other handlers stay after it.
  const std::string tool = FindProgramBesideLibrary("pelinor-handoff");
  Result<> made = tool.empty() ? Result<>(Fail("pelinor-handoff: not found beside the program"))
                               : RegisterHandoffHandler(tool, true);
  if (!made)
    ShowFixedMessage(this, ReasonWords(made.reason()), NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")),
                     QMessageBox::Critical);
  // Runs after success and failure alike, so the dialog shows the state that was really reached.
  ShowHandlerState();
}

// Only checking the box asks for confirmation; unchecking it does not.
void TOptionForm::AllNewTimeCheckBoxClick() {
  if (AllNewTimeCheckBox->isChecked()) {
    QMessageBox::StandardButton answer =
        ShowTextMessage(this, Section, "ChangeAllTimeMsg", QString::fromUtf8("您确认要修改所有的频道的更新时间吗？"),
                        QString::fromUtf8("确认"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    // Anything but Yes, closing the box included, takes the check mark back. The combo box below
    // must therefore read the box again.
    if (answer != QMessageBox::Yes) AllNewTimeCheckBox->setChecked(false);
  }
  AllNewComboBox->setEnabled(AllNewTimeCheckBox->isChecked());
}
