#include "DVDPlayInstance.h"

#include <new>

#include "DVDDocument.h"
#include "win32/window.h"

CDVDPlayInstance::CDVDPlayInstance(HWND window, CDVDDocument* document) : window_(window), doc_(document) {
  doc_->SetPlayContext(DVDPlayMenu, 0);
  doc_->ResetFocus();
  doc_->Perform(DVDNotifyPlaySwitched, DVDPlayMenu, doc_->GetPlayLength());
  doc_->SetFrameDuration(1000000);
  doc_->SetSampleFormat(kPreviewSampleRate, kPreviewChannels, kPreviewBits);
  RECT client{0, 0, 320, 240};
  if (window_ && IsWindow(window_)) GetClientRect(window_, &client);
  doc_->SetFrameSize(client.right - client.left, client.bottom - client.top);
  InitializeCriticalSection(&lock_);
  preview_.reset(new (std::nothrow) CStreamPreview(this, window_));
}

CDVDPlayInstance::~CDVDPlayInstance() {
  // Playback ends first (its thread joined), so no pull is left waiting on
  // the lock once it is gone; notices arriving meanwhile are ignored, and
  // the pointer stays set until the thread has ended.
  closing_ = true;
  delete preview_.get();
  preview_.release();
  DeleteCriticalSection(&lock_);
}

bool CDVDPlayInstance::GetNextVideoFrame(tagVideoFrame& frame) {
  CriticalSectionLock hold(&lock_);
  const bool ok = doc_->GetNextVideoFrame(frame);
  doc_->DrawSelectFrame(frame);
  return ok;
}

bool CDVDPlayInstance::GetNextAudioFrame(tagAudioFrame& frame) {
  CriticalSectionLock hold(&lock_);
  return doc_->GetNextAudioFrame(frame);
}

void CDVDPlayInstance::Notify(int code, int64_t value) {
  if (closing_) return;
  if (code == kStreamNoticePosition) {
    doc_->Perform(DVDNotifyPosition, 0, value);
    return;
  }
  if (code != kStreamNoticeEnd) return;
  EnterCriticalSection(&lock_);
  lastSeek_ = 0;
  // A finished title returns to the page that shows it; a page loops.
  if (doc_->GetPlayType() == DVDPlayTitle)
    doc_->SetPlayContext(DVDPlayMenu, doc_->ConverteToMenuIndex(doc_->GetPlayIndex()));
  doc_->Perform(DVDNotifyPlaySwitched, DVDPlayMenu, doc_->GetPlayLength());
  LeaveCriticalSection(&lock_);
  preview_->Seek(0);
  preview_->Play();
}

int CDVDPlayInstance::SeekProc(int64_t position) {
  doc_->Seek(position);
  return 1;
}

int CDVDPlayInstance::Play() { return preview_->Play() ? 1 : 0; }
void CDVDPlayInstance::Pause() { preview_->Pause(); }
void CDVDPlayInstance::Stop() { preview_->Stop(); }

int CDVDPlayInstance::Seek(int64_t position) {
  lastSeek_ = position;
  preview_->Seek(position);
  return 1;
}

void CDVDPlayInstance::MoveHighlight(bool next) {
  EnterCriticalSection(&lock_);
  const bool moved = next ? doc_->MenuNextSelected() : doc_->MenuPreSelected();
  const int64_t at = lastSeek_;
  LeaveCriticalSection(&lock_);
  if (!moved) return;
  // The page is drawn again with the new highlight.
  preview_->Seek(at);
  preview_->Play();
}

void CDVDPlayInstance::NextSelected() { MoveHighlight(true); }
void CDVDPlayInstance::PreSelected() { MoveHighlight(false); }

void CDVDPlayInstance::Restart() {
  preview_->Stop();
  doc_->Perform(DVDNotifyPlaySwitched, doc_->GetPlayType(), doc_->GetPlayLength());
  lastSeek_ = 0;
  LeaveCriticalSection(&lock_);
  preview_->Seek(0);
  preview_->Play();
}

int CDVDPlayInstance::PlaySelected() {
  EnterCriticalSection(&lock_);
  if (!doc_->SetSelectedPlay()) {
    LeaveCriticalSection(&lock_);
    return 0;
  }
  Restart();
  return 1;
}

int CDVDPlayInstance::PlayTitle(int number) {
  EnterCriticalSection(&lock_);
  if (number < 0 || number >= doc_->GetPlayBaseCount() ||
      !doc_->SetPlayContext(DVDPlayTitle, number + doc_->GetPlayBaseIndex())) {
    LeaveCriticalSection(&lock_);
    return 0;
  }
  Restart();
  return 1;
}

int CDVDPlayInstance::PlayMenu(int page) {
  EnterCriticalSection(&lock_);
  if (page < 0 || page >= doc_->GetMenuCount()) page = 0;
  if (!doc_->SetPlayContext(DVDPlayMenu, page)) {
    LeaveCriticalSection(&lock_);
    return 0;
  }
  Restart();
  return 1;
}

int CDVDPlayInstance::NextMenuValidate() { return doc_->NextMenuValidate(); }
int CDVDPlayInstance::PreMenuValidate() { return doc_->PreMenuValidate(); }

int CDVDPlayInstance::MenuIndex() {
  // Switches happen under the player's lock: type and index agree.
  CriticalSectionLock hold(&lock_);
  const int index = doc_->GetPlayIndex();
  return doc_->GetPlayType() == DVDPlayMenu ? index : doc_->ConverteToMenuIndex(index);
}
