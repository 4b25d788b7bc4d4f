// Loading the options dialog from the settings and writing them back on OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "ColorBox.h"
#include "NubraText.h"
#include "OptionFrm.h"
#include "ProxySetup.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelUpdateAll.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/settings/SettingsKeys.h"
#include "core/store/LocalFeedFile.h"

namespace {
const char* const Section = "OptionForm";
QString Main(const SettingKey& key) { return QString::fromStdString(Setting(key)); }
QString List(const SettingKey& key) { return QString::fromStdString(Setting(key)); }
// Writes the values in order and stops at the first that cannot be kept.
Result<> Store(std::initializer_list<std::pair<const SettingKey*, QString>> values) {
  // If the fourth value fails, the first three stay stored and the fifth is not tried, so the
  // order of a list decides what survives an error.
  for (const auto& [key, value] : values)
    if (Result<> stored = StoreSetting(*key, value.toStdString()); !stored) return stored;
  return {};
}
QString YN(const QCheckBox* c) { return c->isChecked() ? "Y" : "N"; }

// A whole number, or fallback when the text is not one.
int ToInt(const QString& text, int fallback) {
  // " 5 " gives 5, while "" and "5x" give the fallback.
  bool ok = false;
  int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// A colour setting: the text read as a floating-point number (0 when it is not
// one), truncated to a colour number.
QColor ColorSetting(const QString& text) {
  bool ok = false;
  double v = text.trimmed().toDouble(&ok);
  // The cast drops the fraction, so "255.9" becomes colour number 255.
  return TColorBox::FromColorNumber(ok ? static_cast<qint64>(v) : 0);
}

// An index outside the list selects nothing: with three entries, 0 to 2 are kept and 3 becomes -1.
void SelectIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }
}  // namespace

void TOptionForm::LoadSettings() {
  {
    // These ticks come from the reader menu entries that exist now, not from a stored setting.
    for (QCheckBox* c : {ADDHtmlCheckBox, SelLinkCheckBox, SearchRSSCheckBox})
      c->setChecked(ReaderMenuEntryExists(c->text().toStdString()));
    // Any value other than "DIRECT", a missing one included, selects the other button.
    DriectRadioButton->setChecked(Main(Key::ShowInfoType) == "DIRECT");
    ShowInfoRadioButton->setChecked(!DriectRadioButton->isChecked());
    QString tray = Main(Key::ShowTrayType);
    (tray == "2" ? TrayAlwayBtn : tray == "3" ? TrayNeverBtn : TrayMiniBtn)->setChecked(true);
    DefaultPageEdit->setText(Main(Key::StarPage));
    UserProxyCheckBox->setChecked(Main(Key::UseProxy) == "Y");
    ProxyPanel->setEnabled(UserProxyCheckBox->isChecked());
    ProxySvrEdit->setText(Main(Key::ProxySvr));
    ProxyPortEdit->setText(Main(Key::ProxyPort));
    UserNameEdit->setText(Main(Key::ProxyUser));
    UserPWDEdit->setText(Main(Key::ProxyPsw));
    SelectIndex(AlterColorComboBox, ToInt(Main(Key::MsgColorType), -1));
    // A font that is not in the list gives -1, which leaves the box without a selection.
    FontNameComBox->setCurrentIndex(FontNameComBox->findText(List(Key::ListFontName), Qt::MatchExactly));
    UnReadColorBox->setColor(ColorSetting(List(Key::ListFontUnreadColor)));
    ReadColorBox->setColor(ColorSetting(List(Key::ListFontReadColor)));
    ShowListHideCheckBox->setChecked(List(Key::ShowHideItem) == "Y");
    DragNeedShitfCheckBox->setChecked(Main(Key::DropNeedShift) == "Y");
    QString threads = Main(Key::ThreadCount);
    // The setting holds a count and the box an index from 0, so "3" selects index 2. Empty or
    // non-numeric text selects index 1, a count of 2. A count beyond the list selects nothing, and
    // WriteSettings then falls back to index 1.
    SelectIndex(ThreadCountComboBox, threads.isEmpty() ? 1 : ToInt(threads, 2) - 1);
    TabTitleLengthEdit->setText(Main(Key::ChannelViewTitleLength));
    DateFormatEdit->setText(Main(Key::DateFormat));
    HistoryDaysSpin->setValue(ToInt(Main(Key::HistoryReadDays), FallbackNumber(Key::HistoryReadDays)));
    HistoryMaxSpin->setValue(ToInt(Main(Key::HistoryReadMax), FallbackNumber(Key::HistoryReadMax)));
    NoneForUpdateCheckBox->setChecked(Main(Key::GetNewWhileNoneFile) == "Y");
    UpdateAtStartCheckBox->setChecked(Main(Key::AutoUpdateAtStart) == "Y");
    CheckNewVerCheckBox->setChecked(Main(Key::AutoCheckNewVersion) == "Y");
    AllNewTimeCheckBox->setChecked(Main(Key::ChangeAllUpdateTime) == "Y");
    QString allTime = Main(Key::AllUpdateTime);
    AllNewComboBox->setCurrentIndex(AllNewComboBox->findText(allTime, Qt::MatchExactly));
    AllNewComboBox->setEnabled(AllNewTimeCheckBox->isChecked());
    // The state at opening, kept so that ChangeAllUpdateTimes can tell whether the user changed
    // anything. The time is taken from the setting's text, not from the box, and -1 stands for
    // text that is not a number.
    openedAllNewTime_ = AllNewTimeCheckBox->isChecked();
    openedAllUpdateTime_ = ToInt(allTime, -1);
    AutoUpdateChannnelCheckBox->setChecked(Main(Key::AutoUpdateChannel) == "Y");
  }
  // Done after the ticks are set, so a freshly loaded dialog has nothing to apply.
  IEApplyBtn->setEnabled(false);
}

void TOptionForm::OkBtnClick() {
  // Accounts are checked before the first write, so a rejected account leaves the settings
  // untouched.
  if (Result<> checked = CheckAccounts(); !checked) {
    ShowFixedMessage(this, ReasonWords(checked.reason()),
                     NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")), QMessageBox::Critical);
    return;
  }
  Result<> written = WriteSettings();
  // Accounts are written only once all settings are stored.
  if (written) written = WriteAccounts();
  if (!written) {
    // The dialog stays open with Tag 2; what was written before the error stays.
    ShowFixedMessage(this, ReasonWords(written.reason()),
                     NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")), QMessageBox::Critical);
    return;
  }
  // Reached only when both writes succeeded, so Tag 1 means the dialog's values were kept.
  Tag = 1;
  accept();
}

// Writes in two batches because the proxy is applied in between. Each failure returns at once and
// leaves the earlier values stored.
Result<> TOptionForm::WriteSettings() {
  Result<> written = Store({
      {&Key::ShowInfoType, ShowInfoRadioButton->isChecked() ? "NODIRECT" : "DIRECT"},
      {&Key::ShowTrayType, TrayAlwayBtn->isChecked()   ? "2"
                           : TrayNeverBtn->isChecked() ? "3"
                                                       : "1"},
      {&Key::StarPage, DefaultPageEdit->text()},
      {&Key::UseProxy, YN(UserProxyCheckBox)},
      {&Key::ProxySvr, ProxySvrEdit->text()},
      {&Key::ProxyPort, ProxyPortEdit->text()},
      {&Key::ProxyUser, UserNameEdit->text()},
      {&Key::ProxyPsw, UserPWDEdit->text()},
  });
  if (!written) return written;
  // This reads the proxy values back from the settings, not from the fields, so it must follow the
  // first batch. A bad server or port only shows a message here; the remaining settings are still
  // written.
  ApplyProxySettings(this);
  // Without a selection the index is -1 and the count below would be stored as "0"; index 1 stores
  // "2".
  if (ThreadCountComboBox->currentIndex() < 0) ThreadCountComboBox->setCurrentIndex(1);
  // An AlterColorComboBox without a selection is stored as "-1", which LoadSettings turns back
  // into no selection.
  written = Store({
      {&Key::MsgColorType, QString::number(AlterColorComboBox->currentIndex())},
      {&Key::ShowHideItem, YN(ShowListHideCheckBox)},
      {&Key::DropNeedShift, YN(DragNeedShitfCheckBox)},
      {&Key::ThreadCount, QString::number(ThreadCountComboBox->currentIndex() + 1)},
      {&Key::ChannelViewTitleLength, TabTitleLengthEdit->text()},
      {&Key::DateFormat, DateFormatEdit->text().trimmed()},
      {&Key::HistoryReadDays, QString::number(HistoryDaysSpin->value())},
      {&Key::HistoryReadMax, QString::number(HistoryMaxSpin->value())},
      {&Key::GetNewWhileNoneFile, YN(NoneForUpdateCheckBox)},
      {&Key::AutoUpdateAtStart, YN(UpdateAtStartCheckBox)},
      {&Key::AutoCheckNewVersion, YN(CheckNewVerCheckBox)},
      {&Key::ChangeAllUpdateTime, YN(AllNewTimeCheckBox)},
      {&Key::AllUpdateTime, AllNewComboBox->currentText()},
  });
  if (!written) return written;
  // If the channel file cannot be changed, the two update-time settings above are already stored
  // and AutoUpdateChannel is not written.
  if (written = ChangeAllUpdateTimes(); !written) return written;
  return Store({{&Key::AutoUpdateChannel, YN(AutoUpdateChannnelCheckBox)}});
}

Result<> TOptionForm::ChangeAllUpdateTimes() {
  // The channel file is left alone when both tick and time are as they were at opening. Opened
  // with "Y" and "30", changing only the tick or only the time is enough to go on.
  if (AllNewTimeCheckBox->isChecked() == openedAllNewTime_ &&
      ToInt(AllNewComboBox->currentText(), -1) == openedAllUpdateTime_)
    return {};
  // Lets pending events, such as repaints, run before the blocking call below.
  QApplication::processEvents();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  bool ok = SetUpdateOfAllChannels(ChannelsFilePath(), AllNewTimeCheckBox->isChecked() ? "Y" : "N",
                                   AllNewComboBox->currentText().toStdString(), error);
  // Restored before the result is looked at, so the wait cursor does not outlast a failure.
  QApplication::restoreOverrideCursor();
  if (!ok) return Fail(error);
  return {};
}
