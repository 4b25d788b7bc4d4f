// The address checks of the channel dialogs: one download of the address into
// data/feeds/cache.xml on a worker thread, handed back to the dialog's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class DownloadQueue;
class QObject;
class TInetGetFileThread;

// A queue whose finished downloads are handed back on owner's thread.
std::unique_ptr<DownloadQueue> MakeCheckQueue(QObject* owner);

// Starts the download of url into cache.xml (and the site's icon); done runs on
// the owner's thread when it has ended.
void StartCheckDownload(DownloadQueue& queue, const std::string& url, std::function<void(TInetGetFileThread&)> done);
// The same into a file of the check's own (target), so that checks running at
// once cannot write or remove each other's download.
void StartCheckDownloadTo(DownloadQueue& queue, const std::string& url, const std::string& target,
                          std::function<void(TInetGetFileThread&)> done);
// A fresh file name in the feeds folder for one check.
std::string NewCheckFilePath();
// The file a check downloaded into.
const std::string& CheckTargetFile(const TInetGetFileThread& thread);

int CheckResultCode(const TInetGetFileThread& thread);
// Why the check's download failed, in the user's words ("" when it did not).
std::string CheckFailureText(const TInetGetFileThread& thread);
// The address the download finally came from (after redirects).
std::string CheckFinalUrl(const TInetGetFileThread& thread);

// Removes cache.xml and cache.ico of the feeds folder and the icon the check fetched.
void RemoveCheckFiles(const TInetGetFileThread& thread);
// Removes the check's own download (unless keepFeed) and the icon it fetched.
void RemoveOwnCheckFiles(const TInetGetFileThread& thread, bool keepFeed);
