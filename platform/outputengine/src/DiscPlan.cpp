/*
 * Turns the standard, aspect and sound choices of a plan into picture sizes and encoder settings,
 * and makes a disc title from a slideshow document. Titles render with square pixels at the disc's
 * height, and the stream is 720 wide with a pixel shape that stretches it back to the chosen
 * aspect.
 */
#include "DiscPlan.h"

namespace outputengine {

int DiscHeight(const DiscPlan& plan) { return plan.pal ? 576 : 480; }

// PAL gives 1024 x 576 or 768 x 576; NTSC gives 854 x 480 or 640 x 480, since 480 * 16 / 9 is cut
// to 853 and then made even.
void TitleRenderSize(const DiscPlan& plan, int& width, int& height) {
  height = DiscHeight(plan);
  // The width a square-pixel picture of the display aspect has, even.
  width = plan.wide ? (height * 16 / 9 + 1) & ~1 : height * 4 / 3;
}

WriterSettings DiscWriterSettings(const DiscPlan& plan, int sourceWidth, int sourceHeight) {
  WriterSettings s;
  s.muxer = "dvd";
  s.videoEncoder = "mpeg2video";
  s.audioEncoder = plan.ac3 ? "ac3" : "mp2";
  s.width = 720;
  s.height = DiscHeight(plan);
  s.sourceWidth = sourceWidth;
  s.sourceHeight = sourceHeight;
  s.rateNum = plan.pal ? 25 : 30000;
  s.rateDen = plan.pal ? 1 : 1001;
  // Pixel shapes of 720-wide pictures shown at 16:9 or 4:3.
  if (plan.pal) {
    s.sarNum = plan.wide ? 64 : 16;
    s.sarDen = plan.wide ? 45 : 15;
  } else {
    s.sarNum = plan.wide ? 32 : 8;
    s.sarDen = plan.wide ? 27 : 9;
  }
  s.videoBitrate = 6000000;
  s.maxRate = 9000000;
  s.bufferSize = 1835008;
  s.gopSize = 15;
  s.maxBFrames = 2;
  s.copyCpbSideData = true;
  s.sampleRate = 48000;
  s.channels = 2;
  s.audioBitrate = plan.ac3 ? 192000 : 224000;
  s.muxerOptions = {{"packetsize", "2048"}, {"muxrate", "10080000"}, {"preload", "500000"}};
  return s;
}

}  // namespace outputengine

#include "TimeLineDoc.h"

namespace outputengine {

DiscTitle MakeTimelineTitle(CTimeLineDoc* document, int page) {
  DiscTitle title;
  title.source = std::make_unique<TimelineSource>(document);
  title.page = page;
  const int64_t length = document->GetTimeLineLength();
  for (int i = 0; i < document->GetMediaCount(); ++i) {
    // A start becomes a chapter only inside the timeline and after the last one kept, so starts of
    // 0, 5, 5 s give two chapters.
    const int64_t start = document->GetStartTime(i, ListMedia);
    if (start >= 0 && start < length && (title.chapters.empty() || start > title.chapters.back()))
      title.chapters.push_back(start);
  }
  // Players enter a title at its beginning, so a first clip that starts later gets a chapter at 0
  // before it.
  if (title.chapters.empty() || title.chapters.front() != 0) title.chapters.insert(title.chapters.begin(), 0);
  return title;
}

}  // namespace outputengine
