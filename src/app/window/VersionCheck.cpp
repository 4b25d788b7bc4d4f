// The version check against the update server named by setting UpdateServer.
#include "app/window/VersionCheck.h"

#include <QFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>
#include <cmath>

#include "app/window/MainForm.h"
#include "core/base/Paths.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

// Only the whole part counts: "2.7" gives 2 and "1.9" gives 1, which Done does not announce. Text
// that is no plain number, such as "1.2.3" or an empty string, gives 9999 and so passes Done's
// test. The 1e9 bound keeps the conversion to int in range.
int TVersionCheck::ParseVersionNumber(const std::string& text) {
  bool ok = false;
  double v = QString::fromStdString(text).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9) return 9999;
  return int(std::trunc(v));
}

void TVersionCheck::Start() {
  std::string server = Setting(Key::UpdateServer);
  // No address configured: no request is made.
  if (server.empty()) return;
  while (!server.empty() && server.back() == '/') server.pop_back();
  QUrl url(QString::fromStdString(server + "/rss/update/update.info"));
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return;
  QString target = QString::fromStdString(VersionTmpPath());
  // A file left by an earlier check goes first, so a failed request leaves no old version file
  // behind.
  QFile::remove(target);
  auto* manager = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  request.setTransferTimeout(20000);
  QNetworkReply* reply = manager->get(request);
  // With this as context object, the lambda is not called once the TVersionCheck is gone.
  connect(reply, &QNetworkReply::finished, this, [this, reply, manager, target] {
    reply->deleteLater();
    manager->deleteLater();
    if (form_.IsClosing() || reply->error() != QNetworkReply::NoError) return;
    // At most 1 MiB (1048576 bytes) of the answer is taken.
    QByteArray body = reply->read(1 << 20);
    // QSaveFile replaces target only on commit, so Done never reads a half-written file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) return;
    Done(target.toStdString());
  });
}

// Removes file on both ways out, so the caller must not need it afterwards.
void TVersionCheck::Done(const std::string& file) {
  std::string error;
  std::string version = GetItemField(file, "Ver", "Version", &error);
  std::string message = GetItemField(file, "Message", "Message", &error);
  if (!error.empty()) {
    QFile::remove(QString::fromStdString(file));
    return;
  }
  if (ParseVersionNumber(version) > 1 && !message.empty()) {
    const QString title = QString::fromStdString(Tr("ReadMain", "NewVersionTitle", "新版本"));
    auto* box =
        new QMessageBox(QMessageBox::Information, title, QString::fromStdString(message), QMessageBox::Ok, &form_);
    box->setObjectName("NewVersionBox");
    // The box is not modal: show() returns at once and the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  }
  QFile::remove(QString::fromStdString(file));
}
