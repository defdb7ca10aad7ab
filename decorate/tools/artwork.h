#pragma once
// The default photo frames and banners a new user finds in the store: the
// file each is drawn into and the rectangle it is added with (for a photo
// frame, where the video goes in the picture; for a banner, where it goes
// in the frame).
#include "OrvoTypes.h"

namespace decorate_art {

struct Artwork {
  const char* file;
  int type;  // 1 photo frame, 2 banner
  int width;
  int height;
  OrvoClipRect rect;
};

// Photo frames are 800 x 450 with the video's rectangle in whole pixels.
constexpr Artwork kDefaults[] = {
    {"frame_white.png", 1, 800, 450, {40 / 800.0, 40 / 450.0, 720 / 800.0, 370 / 450.0}},
    {"frame_film.png", 1, 800, 450, {32 / 800.0, 72 / 450.0, 736 / 800.0, 306 / 450.0}},
    {"frame_gold.png", 1, 800, 450, {60 / 800.0, 60 / 450.0, 680 / 800.0, 330 / 450.0}},
    {"banner_birthday.png", 2, 800, 200, {0.1, 0.05, 0.8, 0.2}},
    {"banner_stars.png", 2, 800, 160, {0.1, 0.76, 0.8, 0.16}},
};

// The built-in sample picture the picker shows filters on.
constexpr const char* kSampleFile = "sample.png";
constexpr int kSampleWidth = 400;
constexpr int kSampleHeight = 225;

}  // namespace decorate_art
