// A preview pulls frames and sound through the document on its own thread
// while the window thread adds and deletes titles and changes the aspect.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

class DocumentThreads : public MenuLibrary {};

TEST_F(DocumentThreads, PullsWhileTitlesAndAspectChange) {
  fixtures::VideoSpec spec;
  spec.width = 64, spec.height = 48, spec.seconds = 1.0;
  fixtures::WriteVideo(dir_ / "clip.mkv", spec);
  const std::u16string clip = fixtures::U16(dir_ / "clip.mkv");
  CDVDDocument doc(nullptr, nullptr);
  doc.GetTitles()->AddFile(clip.c_str(), nullptr, true);
  std::atomic<bool> stop{false};
  std::atomic<int> pulled{0};
  std::thread preview([&] {
    fixtures::OwnedFrame frame(180, 120);
    auto audio = std::make_unique<tagAudioFrame>();
    while (!stop) {
      doc.SetPlayContext(DVDPlayMenu, 0);
      if (!doc.GetNextVideoFrame(frame.frame)) doc.Seek(0);
      doc.DrawSelectFrame(frame.frame);
      audio->valid = 0;
      doc.GetNextAudioFrame(*audio);
      doc.MenuNextSelected();
      ++pulled;
    }
  });
  for (int round = 0; round < 6; ++round) {
    std::u16string paths[3] = {clip, clip, clip};
    WCHAR* batch[3] = {paths[0].data(), paths[1].data(), paths[2].data()};
    doc.GetTitles()->ResetCompleteLoad();
    doc.AddTitles(batch, 3);
    doc.GetTitles()->WaitForCompleteLoad();
    doc.DelTitle(0);
    doc.SetDVDAspect(round % 2 ? 1 : 2);
    doc.GetTitles()->SetSelected(0, true);
    doc.DelSelTitle();
  }
  // Let the preview draw at least once after the last change.
  const int seen = pulled;
  while (pulled < seen + 2) std::this_thread::yield();
  stop = true;
  preview.join();
  EXPECT_EQ(doc.GetTitleCount(), 7);
  int frames = 0;
  for (int i = 0; i < doc.GetMenuCount(); ++i) frames += doc.GetMenuDocument(i)->GetTitleCount();
  EXPECT_EQ(frames, 7);
}

}  // namespace
