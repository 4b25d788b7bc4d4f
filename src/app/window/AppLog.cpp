/*
 * Collects messages in one rotating text file. InstallAppLog opens the file and then connects two
 * sources to it, Qt's message handler and the core's log sink, and both end in LogFile::Write. A
 * mutex in LogFile keeps writing, rotating, opening and closing apart. RemoveAppLog disconnects
 * both sources before it closes the file.
 */
#include "app/window/AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <memory>

#include "core/base/Log.h"
#include "core/base/Paths.h"

Q_LOGGING_CATEGORY(lcApp, "pelinor.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "pelinor.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "pelinor.files", QtInfoMsg)

namespace {

class LogFile {
 public:
  bool Open(const QString& path) {
    QMutexLocker lock(&mutex_);
    path_ = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Limits the log's directory, not just the file, to its owner. A path given to InstallAppLog
    // has its parent directory changed in the same way.
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return OpenLocked();
  }

  void Close() {
    QMutexLocker lock(&mutex_);
    file_.close();
  }

  void Write(const char* level, const QString& area, const QString& message) {
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen()) return;
    QString text = message;
    // Keeps a record on one line even when the message has several.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + level + ' ' + area.toUtf8() +
                      ": " + text.toUtf8() + '\n';
    // Checked before writing, so the file passes the limit only when a single line is longer than
    // the limit itself.
    if (file_.size() + line.size() > MaxLogBytes) Rotate();
    file_.write(line);
    file_.flush();
  }

 private:
  // The caller must hold mutex_. It is not recursive, so locking here again would hang.
  bool OpenLocked() {
    file_.setFileName(path_);
    return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
  }

  void Rotate() {
    file_.close();
    QFile::remove(path_ + QStringLiteral(".%1").arg(KeptLogFiles));
    // Goes from the oldest down because QFile::rename does not replace an existing file. With
    // three kept files, .3 is removed, .2 becomes .3, .1 becomes .2, and the current file becomes
    // .1.
    for (int i = KeptLogFiles - 1; i >= 1; --i)
      QFile::rename(path_ + QStringLiteral(".%1").arg(i), path_ + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(path_, path_ + QStringLiteral(".1"));
    OpenLocked();
  }

  QMutex mutex_;
  QString path_;
  QFile file_;
};

LogFile& TheLog() {
  static LogFile log;
  return log;
}

QtMessageHandler previousHandler = nullptr;
bool installed = false;

const char* LevelName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "DEBUG";
    case QtInfoMsg:
      return "INFO";
    case QtWarningMsg:
      return "WARNING";
    case QtCriticalMsg:
      return "ERROR";
    case QtFatalMsg:
      return "FATAL";
  }
  return "INFO";
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString category = QString::fromLatin1(context.category ? context.category : "default");
  // The prefix is 8 characters long, which is what mid(8) below cuts off: "pelinor.update" is
  // logged as "update".
  const bool own = category.startsWith(QLatin1String("pelinor."));
  if ((own && type != QtDebugMsg) || type >= QtWarningMsg)
    TheLog().Write(LevelName(type), own ? category.mid(8) : category, message);
  // The program's own information stays in the file; everything else is shown as before.
  if (previousHandler && (!own || type >= QtWarningMsg)) previousHandler(type, context, message);
}

}  // namespace

bool InstallAppLog(const QString& file) {
  const QString path = file.isEmpty() ? QString::fromStdString(LogFilePath()) : file;
  const bool opened = TheLog().Open(path);
  // Without this test a second call would store HandleMessage as its own previous handler, and
  // forwarding a message would recurse without end.
  if (!installed) {
    previousHandler = qInstallMessageHandler(HandleMessage);
    installed = true;
  }
  SetLogSink([](LogLevel level, const std::string& area, const std::string& message) {
    const char* name = level == LogLevel::Error ? "ERROR" : level == LogLevel::Warning ? "WARNING" : "INFO";
    TheLog().Write(name, QString::fromStdString(area), QString::fromStdString(message));
  });
  // The handlers are in place even when this is false; Write then drops its lines because no file
  // is open.
  return opened;
}

void RemoveAppLog() {
  SetLogSink({});
  if (installed) {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    installed = false;
  }
  TheLog().Close();
}
