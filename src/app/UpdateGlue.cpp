/*
 * Holds a stop flag that RequestStop sets and ClearStopRequest clears, and hands out a running
 * count that starts at zero. The form given to the constructor is also the QObject parent, so it
 * deletes this object.
 */
#include "UpdateGlue.h"

#include "MainForm.h"

TUpdateGlue::TUpdateGlue(TVuvEzedMainForm* form) : QObject(form), form_(form) {}
TUpdateGlue::~TUpdateGlue() = default;
int TUpdateGlue::RunningUpdates() const { return running_; }
bool TUpdateGlue::StopRequested() const { return stop_; }
void TUpdateGlue::RequestStop() { stop_ = true; }
void TUpdateGlue::ClearStopRequest() { stop_ = false; }
bool TUpdateGlue::BatchRunning() const { return false; }
void TUpdateGlue::ResetAutoWalk() {}
void TUpdateGlue::ClearAutoWalk() {}
void TUpdateGlue::TreeReloading() {}
void TUpdateGlue::NodeRemoving(std::uint64_t) {}
void TUpdateGlue::StartChannelUpdate(std::uint64_t) {}
void TUpdateGlue::StartBatch(int) {}
void TUpdateGlue::ThreadCheckTick() {}
void TUpdateGlue::AutoUpdateTick() {}
void TUpdateGlue::Drain() {}
