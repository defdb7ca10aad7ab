#pragma once
// The disc preview: plays a DVD document as a player would. It starts on
// the first menu page, moves and activates the highlight on request, plays
// a title from its frame and returns to that title's page when it ends.
// The stream preview player pulls its frames and sound on a thread of its
// own; the player's lock serialises those pulls with the highlight and the
// switches of what plays (lock order: player, document, title list).
#include <atomic>
#include <cstdint>
#include <memory>

#include "StreamPreview.h"
#include "VideoFrame.h"
#include "win32/sync.h"

class CDVDDocument;

class QV_API CDVDPlayInstance : public CStreamSource {
 public:
  // Sets the document to page 0 (every highlight on frame 0), 0.1 s
  // frames, 44100/2/16 and titles of the window's client size (320 x 240
  // without a window) and tells the host what plays; playback is stopped.
  CDVDPlayInstance(HWND window, CDVDDocument* document);
  // Playback ends before the lock goes.
  ~CDVDPlayInstance() override;
  CDVDPlayInstance(const CDVDPlayInstance&) = delete;
  CDVDPlayInstance& operator=(const CDVDPlayInstance&) = delete;

  bool VideoValidate() override { return true; }
  bool AudioValidate() override { return true; }
  int GetFrameRate() override { return 10; }
  bool GetNextVideoFrame(tagVideoFrame& frame) override;
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  void Notify(int code, int64_t value) override;
  int SeekProc(int64_t position) override;

  // False when the playback object could not be made.
  bool IsReady() const { return preview_ != nullptr; }
  int Play();
  void Pause();
  void Stop();
  int Seek(int64_t position);
  void NextSelected();
  void PreSelected();
  int PlaySelected();
  int PlayTitle(int number);
  int PlayMenu(int page);
  int NextMenuValidate();
  int PreMenuValidate();
  // The menu page playing, or the one the title playing returns to.
  int MenuIndex();

 private:
  // Restarts playback from 0 after the play context changed (lock held on
  // entry, released here).
  void Restart();
  void MoveHighlight(bool next);

  std::unique_ptr<CStreamPreview> preview_;
  HWND window_;
  CDVDDocument* doc_;
  int64_t lastSeek_ = 0;
  CRITICAL_SECTION lock_;
  std::atomic<bool> closing_{false};
};
