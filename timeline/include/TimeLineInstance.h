#pragma once
// What the editor holds while it runs: one timeline document and the stream
// preview player that plays it in a panel of the editor's window. The
// instance is the player's stream source, keeps the play position, reports
// position, end of play and element changes to the host through one
// NotifyCallback, and records narration through the sound capture library,
// adding each recording to the music track.
//
// Threads. Position and end notices and SeekProc arrive on the player's
// thread and call the host there; frame and audio pulls run there under the
// document's lock. Every other operation belongs to the host's UI thread.
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

#include "StreamPreview.h"
#include "TimeLineDoc.h"
#include "TimeLineTypes.h"
#include "win32/notify.h"

class CWin32TimeLineView;

// The host notices. Every one is NotifyCallback(code, param, value, user).
enum TimeLineEvent : unsigned {
  TimeLineLoadFailed = 2000,       // param: caption; value: list kind of the track
  TimeLineElementAdded = 2001,     // value: timeline length
  TimeLineElementDeleted = 2002,   // value: timeline length
  TimeLineElementMoved = 2004,     // param: TimeLineElementRef; value: timeline length
  TimeLineChanged = 2005,          // param: TimeLineElementRef (index kNoElementIndex: none); value: length
  TimeLineTrackCleared = 2006,     // param: ListType; value: timeline length
  TimeLineElementSelected = 2007,  // param: TimeLineElementRef
  TimeLineSelectionCleared = 2008,
  TimeLinePlayPosition = 2009,     // value: play position
  TimeLinePlayEnd = 2010,          // value: the player's end time
  TimeLineElementClicked = 2011,
  TimeLineElementDblClicked = 2012,
  TimeLineRightButton = 2013,
  TimeLineMediaEditClicked = 2014,
  TimeLineElementLoaded = 2015,    // param: load percentage; value: list kind
  TimeLineBatchLoaded = 2016,      // value: list kind of the track
  TimeLineElementLoading = 2017,   // param: caption; value: list kind
};

// The creation record; the host zero-fills what it does not use.
struct tagTimeLineCreateInfo {
  HWND previewPanel;        // parent of the player's picture; its client size becomes the frame size
  HWND timelinePanel;       // parent of the timeline view window
  NotifyCallback callback;  // may be null
  void* user;               // last argument of every notice
};

class QV_API CTimeLineInstance : public CStreamSource {
 public:
  // The play position before anything was played or sought.
  static constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::min();

  explicit CTimeLineInstance(const tagTimeLineCreateInfo& info);
  // Stops the player, then deletes the player, the view and the document. A
  // recording still running is ended (its file is kept but not added).
  ~CTimeLineInstance() override;
  CTimeLineInstance(const CTimeLineInstance&) = delete;
  CTimeLineInstance& operator=(const CTimeLineInstance&) = delete;

  // ---- stream source (the player's thread) ----
  bool VideoValidate() override { return true; }
  bool AudioValidate() override { return true; }
  int GetFrameRate() override { return 10; }
  bool GetNextVideoFrame(tagVideoFrame& frame) override;
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  void Notify(int code, int64_t value) override;
  int SeekProc(int64_t position) override;

  // ---- the host's operations ----
  void Play();
  void Pause();
  // Stops and goes back to 0 (no seek when already there).
  void Stop();
  // Clamps position into [0, timeline length]; without force nothing happens
  // when that is the play position already.
  void Seek(int64_t position, bool force);
  // After element (index, track) changed: re-seeks at the play position when
  // it lies in the element's span (always with keep) and tells the host
  // TimeLineChanged with the element and the new length.
  void Refresh(int index, ListType track, bool keep);
  // After an edit shortened the timeline to p: the play position is kept
  // within [0, p] and sought again.
  void Limit(int64_t p);
  // Records narration into path from the play position on, playing along.
  // 0, with nothing changed, for a null, empty or over-long (260 characters
  // or more) path or when the recording cannot start; else 1.
  int StartCapture(const WCHAR* path);
  // Ends the recording and adds the file to the music track at the position
  // where it began; false when there was no recording or the file was not
  // accepted. The play position returns to where the recording began.
  bool StopCapture();

  CTimeLineDoc* GetDocument() { return doc_; }
  CStreamPreview* GetPlayer() { return player_; }
  // The timeline view in the host's timeline panel (without a panel window
  // it has no window but still observes the tracks).
  CWin32TimeLineView* GetView() { return view_; }
  // Where the running narration recording began.
  int64_t GetCaptureStart() const { return captureStart_; }
  // The view's edits: they move the play position themselves (follow set)
  // or clear the follow flag before a refresh.
  void SeekTo(int64_t p) { SeekPlayer(p); }
  void SetFollow(bool follow) { follow_ = follow; }
  // The play position; kNoPosition until the first seek or notice.
  int64_t GetPlayPosition() const { return playPosition_.load(); }
  bool IsPlaying() const { return playing_; }
  // Set whenever the instance asks the player to seek; a view follows seeks
  // only while it is set.
  bool GetFollow() const { return follow_.load(); }

 private:
  void Tell(unsigned code, intptr_t param, int64_t value);
  int64_t ClampToTimeLine(int64_t p);
  // Stores p as the play position, sets follow and has the player seek.
  void SeekPlayer(int64_t p);

  CTimeLineDoc* doc_ = nullptr;
  CWin32TimeLineView* view_ = nullptr;
  CStreamPreview* player_ = nullptr;
  std::atomic<int64_t> playPosition_{kNoPosition};
  NotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
  bool playing_ = false;
  // The player pulls frame after frame: from Play to Pause, Stop or the end.
  std::atomic<bool> pulling_{false};
  WCHAR capturePath_[260] = {};
  int64_t captureStart_ = 0;
  std::atomic<bool> follow_{false};
  // Orders the seeks asked of the player: a picture that follows asks for
  // the latest position again, never one a newer seek replaced.
  std::mutex seekMutex_;
  // The position of such a repeat seek, which the host is not told of.
  std::atomic<int64_t> refreshAt_{kNoPosition};
  // A seek of the host's that the player has not served yet: a repeat seek
  // would merge with it and swallow its notice, and it shows the picture
  // anyway.
  std::atomic<bool> hostSeek_{false};
};
