// What the program does with its data files once at start, before anything
// reads them: leftovers of writes cut short by a crash are removed, and every
// data file that does not load is set aside (BrokenFile.h) with its defaults in
// its place, so that no broken file can stop the program.
#pragma once

#include <string>

// The channel list written in place of a broken one: no channels.
extern const char* const EmptyChannelList;

// Run once at start, after the single-instance check (no other program of
// this user works on the data folder then) and before the window loads
// anything: removes "*.tmp~PID" files of programs that no longer run and
// "*.xml_" feed and "*.ico_" icon downloads from the data folders and the icon
// folder, checks the settings, the channel list, Extended.ext with its bins and
// watches, and the current language file, and removes the icon folder's
// no-icon markers of channels the channel list does not hold.
void PrepareDataFiles();
