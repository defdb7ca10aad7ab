#pragma once
// Ground of the DVD tests: a menu page of our own (a coloured canvas with
// its buttons drawn, silent), and a player of the finished disc through
// libdvdnav that presses menu buttons as a viewer would.
#include <filesystem>
#include <string>
#include <vector>

#include "DiscPlan.h"

namespace enginetest {

// A page source: a solid canvas of the given colour, length 1 s.
class FlatPage : public outputengine::FrameSource {
 public:
  FlatPage(unsigned argb, int64_t length) : argb_(argb), length_(length) {}
  int64_t Length() override { return length_; }
  void Begin(int, int, int64_t frameDuration, int, int) override;
  bool NextVideo(tagVideoFrame& frame) override;
  bool NextAudio(tagAudioFrame& audio) override;
  void End() override {}

 private:
  unsigned argb_;
  int64_t length_, position_ = 0, duration_ = 0;
};

// Where a scripted visit of the disc ended.
struct NavVisit {
  int title = 0;    // the title that started after the last press; 0 none
  int menuPgc = 0;  // the menu shown when that title ended (with playThrough)
  std::string log;  // what happened, for failure messages
};

// From first play, presses buttons[i] on the i-th menu shown; then reports
// the title that starts and, with playThrough, plays it to its end and
// reports the menu it returns to.
NavVisit VisitDisc(const std::filesystem::path& disc, const std::vector<int>& buttons, bool playThrough);

// lsdvd's view of a disc: titles with their chapter counts and lengths.
struct DiscListing {
  bool ok = false;
  struct Title {
    int chapters = 0;
    double seconds = 0;
    int width = 0, height = 0;
    std::string aspect, format;
    std::vector<std::string> audioLanguages;  // lsdvd's language codes
  };
  std::vector<Title> titles;
};
DiscListing ListDisc(const std::filesystem::path& disc);

// The two titles every DVD test makes: 3 chapters in 3 s, 2 in 2 s, each
// within half a second. Returns the listing for further checks.
DiscListing ExpectThreeAndTwoChapters(const std::filesystem::path& disc);

}  // namespace enginetest
