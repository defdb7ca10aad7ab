#pragma once
// The disc preview's arithmetic, apart from its widgets: the frame's width
// for the menu aspect, the keypad's grid, the keypad's number entry, the
// progress bar's milliseconds and the menu editor's packed click point.
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The preview frame's width for its height: the picture keeps 16:9 or 4:3
// inside a 4-pixel border on each side (integer arithmetic, truncating).
int PreviewFrameWidth(int frameHeight, bool wide);

// The remote control's keys as they sit in the controller panel, row by row
// (three columns 20 pixels apart, rows 10 apart with 30 before the menu
// keys); every key has the size of the digit keys.
struct KeypadCell {
  QString name;
  QRect rect;
};
std::vector<KeypadCell> KeypadLayout(QSize panel, QSize key);

// Title number entry: a digit plays title digit + the pending offset; the
// "10" key arms an offset of 10 on every second press; "+10" adds 10.
class TitleKeypad {
 public:
  int Digit(int digit);  // the title number keyed (1-based; 0 and below name no title)
  void PressTen();
  void PressPlusTen() { pending_ += 10; }
  int Pending() const { return pending_; }
  int TenTag() const { return tenTag_; }
  void Reset() { pending_ = tenTag_ = 0; }

 private:
  int pending_ = 0;  // the "+10" key's tag
  int tenTag_ = 0;   // the "10" key's tag, 0 or 10
};

// The progress bar counts milliseconds; play times are in 100 ns units.
inline int64_t BarFromPlayTime(int64_t t) { return t * 1000 / 10000000; }
inline int64_t PlayTimeFromBar(int64_t ms) { return ms * 10000000 / 1000; }

// The menu editor's click notice: the low 32 bits carry the point as two
// unsigned 16-bit halves (x high, y low), the high 32 bits an item index.
struct MenuClick {
  int x;
  int y;
  int index;
};
MenuClick DecodeMenuClick(int64_t value);

// The preview's progress bar: milliseconds of the item playing, moved by
// the player's notices with the bar's Tag at 1 so only the user's moves
// seek. Notices left in the queue after the player went (Detach) change
// nothing.
class TOrvoTrackBar;
class PreviewProgress {
 public:
  // seek gets the position in 100 ns units.
  PreviewProgress(TOrvoTrackBar* bar, std::function<void(int64_t)> seek);

  void Reset();                        // to 0, no seek
  void Started(int64_t length);        // a title or menu page began playing
  void Position(int64_t position);     // ignored before Started and after Detach
  void Detach() { length_ = 0; }
  int64_t Length() const { return length_; }

 private:
  void Move(int64_t ms);

  TOrvoTrackBar* bar_;
  std::function<void(int64_t)> seek_;
  int64_t length_ = 0;
};
