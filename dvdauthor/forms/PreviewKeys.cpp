/*
 * Supports a preview window with frame sizing, remote key placement, number entry, menu click
 * decoding and a progress bar. PreviewProgress passes the user's bar changes on as seeks and moves
 * the bar as playback reports positions, which count only after Started has given a length.
 */
#include "PreviewKeys.h"

#include <algorithm>

#include "kit/TrackBar.h"

int PreviewFrameWidth(int frameHeight, bool wide) {
  // The border takes 8 pixels: height 368 leaves 360, giving a width of 648 wide or 488 otherwise.
  const int inner = frameHeight - 8;
  return (wide ? inner * 16 / 9 : inner * 4 / 3) + 8;
}

std::vector<KeypadCell> KeypadLayout(QSize panel, QSize key) {
  static const char* const kRows[8][3] = {
      {"btn1", "btn2", "btn3"},         {"btn4", "btn5", "btn6"},    {"btn7", "btn8", "btn9"},
      {"btn0", "btn10", "btnPlus10"},   {"btnPlay", "btnPause", "btnStop"}, {nullptr, "btnPageUp", nullptr},
      {"btnPrevious", "btnOK", "btnNext"}, {nullptr, "btnPageDown", nullptr}};
  const int w = key.width(), h = key.height();
  const int left = (panel.width() - 3 * w - 40) / 2;
  // The 90 is six gaps of 10 plus the 30 before row 5.
  int top = (panel.height() - 8 * h - 90) / 2;
  std::vector<KeypadCell> cells;
  for (int row = 0; row < 8; ++row) {
    if (row > 0) top += h + (row == 5 ? 30 : 10);
    for (int col = 0; col < 3; ++col)
      if (kRows[row][col]) cells.push_back({kRows[row][col], QRect(left + col * (w + 20), top, w, h)});
  }
  return cells;
}

int TitleKeypad::Digit(int digit) {
  // The pending ten counts for one digit only: with 10 pending, 3 gives 13 and the next 3 gives 3.
  const int n = digit + pending_;
  pending_ = 0;
  return n;
}

void TitleKeypad::PressTen() {
  pending_ = tenTag_;
  tenTag_ = tenTag_ == 0 ? 10 : 0;
}

MenuClick DecodeMenuClick(int64_t value) {
  const auto low = uint32_t(uint64_t(value));
  // Unsigned halves: a point never borrows from or smears into the index.
  return {int(low >> 16), int(low & 0xFFFF), int(int32_t(uint64_t(value) >> 32))};
}

PreviewProgress::PreviewProgress(TOrvoTrackBar* bar, std::function<void(int64_t)> seek)
    : bar_(bar), seek_(std::move(seek)) {
  bar_->OnTrackChange = [this](TOrvoTrackBar*, int64_t ms) {
    if (bar_->Tag == 0 && seek_) seek_(PlayTimeFromBar(ms));
  };
}

void PreviewProgress::Move(int64_t ms) {
  // The tag mutes OnTrackChange during the move, so playback progress does not trigger seeks.
  bar_->Tag = 1;
  bar_->SetPosition(std::clamp<int64_t>(ms, 0, bar_->Max()));
  bar_->Tag = 0;
}

void PreviewProgress::Reset() { Move(0); }

void PreviewProgress::Started(int64_t length) {
  length_ = std::max<int64_t>(length, 0);
  bar_->SetMax(BarFromPlayTime(length_));
}

void PreviewProgress::Position(int64_t position) {
  if (length_ == 0) return;
  Move(BarFromPlayTime(position));
}
