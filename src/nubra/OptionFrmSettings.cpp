// Loading the options dialog from the settings and writing them back on OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <stdexcept>

#include "ColorBox.h"
#include "NubraText.h"
#include "OptionFrm.h"
#include "ProxySetup.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelUpdateAll.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/settings/Settings.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

namespace {
QString Main(const char* key) { return QString::fromStdString(ReadSetting(MainSetting, key)); }
QString List(const char* key) { return QString::fromStdString(ReadSetting(ChannelListItemSetting, key)); }
void WriteMain(const char* key, const QString& value) { WriteSetting(MainSetting, key, value.toStdString()); }
void WriteList(const char* key, const QString& value) {
  WriteSetting(ChannelListItemSetting, key, value.toStdString());
}
QString YN(const QCheckBox* c) { return c->isChecked() ? "Y" : "N"; }

// A whole number, or fallback when the text is not one.
int ToInt(const QString& text, int fallback) {
  bool ok = false;
  int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// A colour setting: the text read as a floating-point number (0 when it is not
// one), truncated to a colour number.
QColor ColorSetting(const QString& text) {
  bool ok = false;
  double v = text.trimmed().toDouble(&ok);
  return TColorBox::FromColorNumber(ok ? static_cast<qint64>(v) : 0);
}

void SelectIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }
}  // namespace

void TOptionForm::LoadSettings() {
  try {
    for (QCheckBox* c : {ADDHtmlCheckBox, SelLinkCheckBox, SearchRSSCheckBox})
      c->setChecked(ReaderMenuEntryExists(c->text().toStdString()));
    DriectRadioButton->setChecked(Main("ShowInfoType") == "DIRECT");
    ShowInfoRadioButton->setChecked(!DriectRadioButton->isChecked());
    QString tray = Main("ShowTrayType");
    (tray == "2" ? TrayAlwayBtn : tray == "3" ? TrayNeverBtn : TrayMiniBtn)->setChecked(true);
    DefaultPageEdit->setText(Main("StarPage"));
    UserProxyCheckBox->setChecked(Main("UseProxy") == "Y");
    ProxyPanel->setEnabled(UserProxyCheckBox->isChecked());
    ProxySvrEdit->setText(Main("ProxySvr"));
    ProxyPortEdit->setText(Main("ProxyPort"));
    UserNameEdit->setText(Main("ProxyUser"));
    UserPWDEdit->setText(Main("ProxyPsw"));
    SelectIndex(AlterColorComboBox, ToInt(Main("MsgColorType"), -1));
    FontNameComBox->setCurrentIndex(FontNameComBox->findText(List("ListFontName"), Qt::MatchExactly));
    UnReadColorBox->setColor(ColorSetting(List("ListFontUnreadColor")));
    ReadColorBox->setColor(ColorSetting(List("ListFontReadColor")));
    ShowListHideCheckBox->setChecked(List("ShowHideItem") == "Y");
    DragNeedShitfCheckBox->setChecked(Main("DropNeedShift") == "Y");
    QString threads = Main("ThreadCount");
    SelectIndex(ThreadCountComboBox, threads.isEmpty() ? 1 : ToInt(threads, 2) - 1);
    TabTitleLengthEdit->setText(Main("ChannelViewTitleLength"));
    DateFormatEdit->setText(Main(DateFormatKey));
    HistoryDaysSpin->setValue(ToInt(Main(HistoryReadDaysKey), DefaultHistoryReadDays));
    HistoryMaxSpin->setValue(ToInt(Main(HistoryReadMaxKey), DefaultHistoryReadMax));
    NoneForUpdateCheckBox->setChecked(Main("GetNewWhileNoneFile") == "Y");
    UpdateAtStartCheckBox->setChecked(Main("AutoUpdateAtStart") == "Y");
    CheckNewVerCheckBox->setChecked(Main("AutoCheckNewVersion") == "Y");
    AllNewTimeCheckBox->setChecked(Main("ChangeAllUpdateTime") == "Y");
    QString allTime = Main("AllUpdateTime");
    AllNewComboBox->setCurrentIndex(AllNewComboBox->findText(allTime, Qt::MatchExactly));
    AllNewComboBox->setEnabled(AllNewTimeCheckBox->isChecked());
    openedAllNewTime_ = AllNewTimeCheckBox->isChecked();
    openedAllUpdateTime_ = ToInt(allTime, -1);
    AutoUpdateChannnelCheckBox->setChecked(Main("AutoUpdateChannel") == "Y");
  } catch (const std::exception& e) {
    ShowFixedMessage(this, QString::fromStdString(e.what()), QString::fromUtf8("错误"), QMessageBox::Critical);
  }
  IEApplyBtn->setEnabled(false);
}

void TOptionForm::OkBtnClick() {
  try {
    WriteSettings();
  } catch (const std::exception& e) {
    // The dialog stays open with Tag 2; what was written before the error stays.
    ShowFixedMessage(this, QString::fromStdString(e.what()), QString::fromUtf8("错误"), QMessageBox::Critical);
    return;
  }
  Tag = 1;
  accept();
}

void TOptionForm::WriteSettings() {
  WriteMain("ShowInfoType", ShowInfoRadioButton->isChecked() ? "NODIRECT" : "DIRECT");
  WriteMain("ShowTrayType", TrayAlwayBtn->isChecked() ? "2" : TrayNeverBtn->isChecked() ? "3" : "1");
  WriteMain("StarPage", DefaultPageEdit->text());
  WriteMain("UseProxy", YN(UserProxyCheckBox));
  WriteMain("ProxySvr", ProxySvrEdit->text());
  WriteMain("ProxyPort", ProxyPortEdit->text());
  WriteMain("ProxyUser", UserNameEdit->text());
  WriteMain("ProxyPsw", UserPWDEdit->text());
  ApplyProxySettings(this);
  WriteMain("MsgColorType", QString::number(AlterColorComboBox->currentIndex()));
  WriteList("ShowHideItem", YN(ShowListHideCheckBox));
  WriteMain("DropNeedShift", YN(DragNeedShitfCheckBox));
  if (ThreadCountComboBox->currentIndex() < 0) ThreadCountComboBox->setCurrentIndex(1);
  WriteMain("ThreadCount", QString::number(ThreadCountComboBox->currentIndex() + 1));
  WriteMain("ChannelViewTitleLength", TabTitleLengthEdit->text());
  WriteMain(DateFormatKey, DateFormatEdit->text().trimmed());
  WriteMain(HistoryReadDaysKey, QString::number(HistoryDaysSpin->value()));
  WriteMain(HistoryReadMaxKey, QString::number(HistoryMaxSpin->value()));
  WriteMain("GetNewWhileNoneFile", YN(NoneForUpdateCheckBox));
  WriteMain("AutoUpdateAtStart", YN(UpdateAtStartCheckBox));
  WriteMain("AutoCheckNewVersion", YN(CheckNewVerCheckBox));
  WriteMain("ChangeAllUpdateTime", YN(AllNewTimeCheckBox));
  WriteMain("AllUpdateTime", AllNewComboBox->currentText());
  ChangeAllUpdateTimes();
  WriteMain("AutoUpdateChannel", YN(AutoUpdateChannnelCheckBox));
}

void TOptionForm::ChangeAllUpdateTimes() {
  if (AllNewTimeCheckBox->isChecked() == openedAllNewTime_ &&
      ToInt(AllNewComboBox->currentText(), -1) == openedAllUpdateTime_)
    return;
  QApplication::processEvents();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  bool ok = SetUpdateOfAllChannels(ChannelsFilePath(), AllNewTimeCheckBox->isChecked() ? "Y" : "N",
                                   AllNewComboBox->currentText().toStdString(), error);
  QApplication::restoreOverrideCursor();
  if (!ok) throw std::runtime_error(error);
}
