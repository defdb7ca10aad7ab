#pragma once
// What the clip edit dialogs share: the clip bar's millisecond units and
// time texts, the player's events posted to a form, the skins of their bars
// and buttons, the title bar, and the guard that marks values the form loads
// itself.
#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <cstdint>
#include <functional>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"

// Messages the player's events become.
constexpr UINT kMsgPlayerPosition = 1224;
constexpr UINT kMsgPlayerEnd = 1225;
constexpr UINT kMsgPlayerCrop = 1226;
constexpr UINT kMsgPlayerWatermark = 1227;

constexpr int64_t kUnitsPerSecond = 10000000;

// A 100-ns time on the millisecond clip bar and back (integer arithmetic,
// truncating).
inline int64_t BarFromTime(int64_t t) { return t * 1000 / kUnitsPerSecond; }
inline int64_t TimeFromBar(int64_t v) { return v * kUnitsPerSecond / 1000; }
// hh:mm:ss of the whole seconds of a 100-ns time.
QString TimeText(int64_t t);

// The player's event callback: posts 100..103 to the form given as user
// (as 1224..1227, the value's high 32 bits in wParam, low in lParam).
void QV_STDCALL PostPlayerEvent(unsigned code, int64_t value, void* form);
// The value of a posted event.
int64_t PostedValue(WPARAM wParam, LPARAM lParam);

// Play state of the previews: 0 playing, 1 paused, 2 stopped. Play is
// enabled unless playing, Pause only while playing, Stop unless stopped.
void EnablePlayButtons(int state, QWidget* play, QWidget* pause, QWidget* stop);
// Play and Pause of a preview: the player (made at the form's first show,
// so read at each click) plays or pauses, then setState gets 0 or 1.
void ConnectPlayPause(QAbstractButton* play, QAbstractButton* pause, std::function<void*()> player,
                      std::function<void(int)> setState);
// The player's position notice: the bar follows it without seeking the
// player back (loading is the form's LoadGuard depth) and label shows it.
void FollowPlayerPosition(TSkinForm* form, TOrvoTrackBar* bar, QLabel* label, int& loading);

// Skins of the bars: a clip bar with its markers, or a plain slider.
void SkinClipBar(TOrvoTrackBar* bar, bool markers);
TPictureButton* MakeButton(QWidget* parent, const QString& name, const QString& skin, int x, int y,
                           const QString& caption = QString());
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18);

// The title bar of a dialog: title picture and label (both drag the form),
// the two program icons, minimise and close buttons.
struct TitleBar {
  QLabel* imgTitle;
  QLabel* lblTitle;
  QLabel* imgDS;
  QLabel* imgDVD;
  TPictureButton* btnMin;
  TPictureButton* btnClose;
};
TitleBar MakeTitleBar(TSkinForm* form, const QString& caption, int width);

// Marks the form's own loading of values: handlers return at once while
// one is alive.
class LoadGuard {
 public:
  explicit LoadGuard(int& depth) : depth_(depth) { ++depth_; }
  ~LoadGuard() { --depth_; }
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

 private:
  int& depth_;
};
