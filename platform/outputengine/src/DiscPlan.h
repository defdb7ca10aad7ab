#pragma once
// A disc as the DVD job makes it: settings, titles and menu pages, each
// with the source its pictures and sound come from and, for pages, the
// buttons in DVD pixels. Built from a DVD document; tests build their own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EncodeRun.h"

namespace outputengine {

struct DiscRect {
  int x = 0, y = 0, width = 0, height = 0;
};

enum class DiscButtonKind { Title, Play, Previous, Next };

struct DiscButton {
  DiscButtonKind kind = DiscButtonKind::Title;
  DiscRect rect;  // DVD pixels
  int target = 0; // Title, Play: a title index; Previous, Next: a page index
};

struct DiscPage {
  std::unique_ptr<FrameSource> source;  // renders at the canvas size
  int canvasWidth = 0, canvasHeight = 0;
  std::vector<DiscButton> buttons;
};

struct DiscTitle {
  std::unique_ptr<FrameSource> source;
  std::vector<int64_t> chapters;  // chapter starts (100 ns), the first at 0
  int page = 0;                   // the page that shows it
};

struct DiscPlan {
  bool pal = true;   // 720 x 576 at 25; else 720 x 480 at 30000/1001
  bool wide = true;  // 16:9; else 4:3
  bool ac3 = true;   // else MP2
  bool safeMode = false;  // 4:3 PAL pages drawn into 720 x 540 at the top
  std::string language;   // two-letter code of the sound and menus; empty: none
  std::filesystem::path folder;      // gets VIDEO_TS and AUDIO_TS; empty: none
  std::filesystem::path tempFolder;  // empty: the system's
  std::filesystem::path isoPath;     // empty: no image (unless burning)
  std::u16string label;
  bool burn = false;
  int burnerIndex = -1;
  std::vector<DiscTitle> titles;
  std::vector<DiscPage> pages;
};

// Picture geometry of a disc.
int DiscHeight(const DiscPlan& plan);
// Square-pixel size titles render at before the scaling to 720 wide.
void TitleRenderSize(const DiscPlan& plan, int& width, int& height);
// Encoder and muxer settings for the disc's MPEG-2 program streams.
WriterSettings DiscWriterSettings(const DiscPlan& plan, int sourceWidth, int sourceHeight);

}  // namespace outputengine

namespace outputengine {
// A slideshow document as a title: one chapter per media clip.
DiscTitle MakeTimelineTitle(CTimeLineDoc* document, int page);
}  // namespace outputengine
