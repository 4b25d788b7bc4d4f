// Connects the program's window to the dialogs and outside messages that live in
// other units: the new-channel wizard, the about box and the browser hand-off.
#pragma once

class TVuvEzedMainForm;

void WireProgramDialogs(TVuvEzedMainForm* form);
