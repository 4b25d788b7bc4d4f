// The options dialog's "change every channel's update time": sets autoupdate
// and updateinterval on every channel outline of a channel list file.
#pragma once

#include <string>

// Every outline under body, at any depth, that has an xmlUrl attribute gets
// autoupdate = autoupdate and updateinterval = interval (attributes added at the
// end when missing). The file is loaded and saved once, atomically, in its
// declared encoding. False with error when it cannot be loaded or saved; the
// file is then left as it was. count receives the number of channels changed.
bool SetUpdateOfAllChannels(const std::string& file, const std::string& autoupdate, const std::string& interval,
                            std::string& error, int* count = nullptr);
