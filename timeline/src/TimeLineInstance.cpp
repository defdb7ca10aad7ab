#include "TimeLineInstance.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "ClipObject.h"
#include "QVSoundCapture.h"
#include "TimeLineView.h"
#include "win32/window.h"
#include "win32/wstring.h"

namespace {
constexpr int64_t kPreviewFrameDuration = 1000000;  // 0.1 s, the player's 10 frames a second
}  // namespace

CTimeLineInstance::CTimeLineInstance(const tagTimeLineCreateInfo& info)
    : doc_(new CTimeLineDoc), callback_(info.callback), user_(info.user) {
  doc_->SetFrameDuration(kPreviewFrameDuration);
  doc_->SetSampleFormat(kPreviewSampleRate, kPreviewChannels, kPreviewBits);
  RECT client{};
  if (info.previewPanel && GetClientRect(info.previewPanel, &client))
    doc_->SetFrameSize(client.right - client.left, client.bottom - client.top);
  // The view's subjects in ListType order: its subject numbers are the
  // track numbers.
  view_ = new CWin32TimeLineView(this, &info);
  CClipList* const tracks[] = {doc_->GetMediaList(), doc_->GetMusicList(), doc_->GetTextList(),
                               doc_->GetDecorateList()};
  for (CClipList* track : tracks) {
    track->AddObserver(view_);
    view_->AddSubject(track);
  }
  player_ = new CStreamPreview(this, info.previewPanel);
  // A paused player showed a placeholder for a picture still decoding: the
  // same place again shows the picture, without telling the host of a seek.
  // A playing one pulls it anyway.
  doc_->SetPictureFollows([this] {
    std::lock_guard<std::mutex> g(seekMutex_);
    const int64_t p = playPosition_.load();
    if (pulling_ || p == kNoPosition || hostSeek_) return;
    refreshAt_ = p;
    player_->Seek(p);
  });
}

CTimeLineInstance::~CTimeLineInstance() {
  doc_->SetPictureFollows(nullptr);
  player_->Stop();
  delete player_;  // no pull or notice runs past this
  if (capturePath_[0]) QVEndSoundCapture();
  delete view_;
  delete doc_;
}

bool CTimeLineInstance::GetNextVideoFrame(tagVideoFrame& frame) { return doc_->GetNextPreviewFrame(frame); }

bool CTimeLineInstance::GetNextAudioFrame(tagAudioFrame& frame) { return doc_->GetNextAudioFrame(frame); }

void CTimeLineInstance::Notify(int code, int64_t value) {
  // The player's thread: the view is only posted to, never waited on.
  if (code == kStreamNoticePosition) {
    playPosition_ = value;
    view_->PlayPositionChanged();
    Tell(TimeLinePlayPosition, 0, value);
  } else if (code == kStreamNoticeEnd) {
    pulling_ = false;
    Tell(TimeLinePlayEnd, 0, value);
    playPosition_ = kNoPosition;
    SeekPlayer(0);
    view_->EnableViewLater(true);
  }
}

int CTimeLineInstance::SeekProc(int64_t position) {
  hostSeek_ = false;
  const bool refresh = refreshAt_.exchange(kNoPosition) == position;
  int64_t p = position;
  doc_->Seek(p);
  playPosition_ = p;
  if (refresh) return 1;
  if (follow_) view_->PlayPositionChanged();
  Tell(TimeLinePlayPosition, 0, p);
  return 1;
}

void CTimeLineInstance::Play() {
  pulling_ = true;
  player_->Play();
  playing_ = true;
  view_->EnableView(false);
}

void CTimeLineInstance::Pause() {
  pulling_ = false;
  player_->Pause();
  playing_ = false;
  view_->EnableView(true);
}

void CTimeLineInstance::Stop() {
  pulling_ = false;
  player_->Stop();
  playing_ = false;
  view_->EnableView(true);
  if (playPosition_ != 0) SeekPlayer(0);
}

void CTimeLineInstance::Seek(int64_t position, bool force) {
  int64_t p = std::max<int64_t>(position, 0);
  if (!force && p == playPosition_) return;
  p = std::min(p, doc_->GetTimeLineLength());
  if (!force && p == playPosition_) return;
  SeekPlayer(p);
}

void CTimeLineInstance::Refresh(int index, ListType track, bool keep) {
  follow_ = false;
  const int64_t position = playPosition_;
  bool seek = keep;
  if (!keep) {
    const int64_t start = doc_->GetStartTime(index, track);
    // A media change moves the next clip's timing too; the last clip has no
    // next one, so its own end bounds the span.
    const bool hasNext = track == ListMedia && index + 1 < doc_->GetMediaCount();
    const int64_t end = hasNext ? doc_->GetEndTime(index + 1, ListMedia) : doc_->GetEndTime(index, track);
    seek = position != kNoPosition && start <= position && position < end;
  }
  if (seek) SeekPlayer(ClampToTimeLine(position));
  view_->SelectAndShow(index, track);
  Tell(TimeLineChanged, intptr_t(MakeTimeLineElementRef(index, track)), doc_->GetTimeLineLength());
}

void CTimeLineInstance::Limit(int64_t p) {
  follow_ = false;
  p = std::max<int64_t>(p, 0);
  if (playPosition_ == kNoPosition) {
    playPosition_ = 0;
    follow_ = true;
  } else if (playPosition_ > p) {
    playPosition_ = p;
    follow_ = true;
  }
  std::lock_guard<std::mutex> g(seekMutex_);
  refreshAt_ = kNoPosition;
  hostSeek_ = true;
  player_->Seek(playPosition_);
}

int CTimeLineInstance::StartCapture(const WCHAR* path) {
  // A path the record cannot hold whole would name another file.
  if (!path || !path[0] || std::char_traits<WCHAR>::length(path) >= std::size(capturePath_)) return 0;
  // The recording starts before the state changes, so a recording that
  // cannot start leaves the preview as it was.
  if (!QVStartSoundCapture(path)) return 0;
  win32::StrCopy(capturePath_, std::size(capturePath_), path);
  captureStart_ = ClampToTimeLine(playPosition_);
  doc_->SetCaptureSound(true);
  view_->SetCaptureState(true);
  SeekPlayer(captureStart_);
  pulling_ = true;
  player_->Play();
  playing_ = true;
  view_->EnableView(false);
  return 1;
}

bool CTimeLineInstance::StopCapture() {
  doc_->SetCaptureSound(false);
  view_->SetCaptureState(false);
  Stop();
  if (!capturePath_[0]) return false;
  QVEndSoundCapture();
  auto clip = std::make_unique<CClipObject>(capturePath_);
  capturePath_[0] = 0;
  bool added = false;
  CClipList* music = doc_->GetMusicList();
  if (clip->Initialize() && music->ObjectValidate(clip.get())) {
    CClipObject* item = clip.release();  // the track owns it from here, added or refused
    const int index = music->AddObject(item, true);
    added = doc_->GetMusicObject(index) == item;
    if (added) doc_->SetElementTrackStart(index, captureStart_, ListMusic);
  }
  SeekPlayer(ClampToTimeLine(captureStart_));
  return added;
}

void CTimeLineInstance::Tell(unsigned code, intptr_t param, int64_t value) {
  if (callback_) callback_(code, param, value, user_);
}

int64_t CTimeLineInstance::ClampToTimeLine(int64_t p) {
  return std::clamp<int64_t>(p, 0, std::max<int64_t>(doc_->GetTimeLineLength(), 0));
}

void CTimeLineInstance::SeekPlayer(int64_t p) {
  std::lock_guard<std::mutex> g(seekMutex_);
  refreshAt_ = kNoPosition;
  hostSeek_ = true;
  playPosition_ = p;
  follow_ = true;
  player_->Seek(p);
}
