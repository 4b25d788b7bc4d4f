// Connects the program's window to the dialogs and outside messages that live in
// other units: the new-channel wizard, the channel properties, the about box, the
// extended tree (news bins and watches, with the watch search after each changed
// download) and the browser hand-off.
#pragma once

class TVuvEzedMainForm;

void WireProgramDialogs(TVuvEzedMainForm* form);
