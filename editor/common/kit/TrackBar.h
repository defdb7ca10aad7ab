#pragma once
// The skinned slider of both programs: a thumb at Position on a groove, and
// optionally a start and an end marker bounding a selected range, all
// drawn from pictures the form supplies. Values are 64-bit, 0 .. Max.
//
// The change events fire on every change of their value, from the mouse or
// from code; setting the stored value again fires nothing. A bar with Max
// <= 0, or not wider than its two margins, paints its background only and
// ignores the mouse.
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

class TOrvoTrackBar : public QWidget {
 public:
  using TNotifyChangeEvent = std::function<void(TOrvoTrackBar* sender, int64_t value)>;
  enum Picture { picTrack, picBG, picStart, picEnd, picClip, picClipBG };

  explicit TOrvoTrackBar(QWidget* parent = nullptr, const QString& name = QString());

  void SetBitmapTrack(const QPixmap& p) { SetPicture(picTrack, p); }
  void SetBitmapBG(const QPixmap& p) { SetPicture(picBG, p); }
  void SetBitmapStart(const QPixmap& p) { SetPicture(picStart, p); }
  void SetBitmapEnd(const QPixmap& p) { SetPicture(picEnd, p); }
  void SetBitmapClip(const QPixmap& p) { SetPicture(picClip, p); }
  void SetBitmapClipBG(const QPixmap& p) { SetPicture(picClipBG, p); }
  void SetPicture(Picture which, const QPixmap& p);
  // Loads a picture from res/ (GetSkinFile); a missing file loads nothing.
  void LoadPicture(Picture which, const QString& skinName);
  const QPixmap& PictureOf(Picture which) const { return pictures_[which]; }

  int64_t Position() const { return position_; }
  int64_t StartPos() const { return startPos_; }
  int64_t EndPos() const { return endPos_; }
  int64_t Max() const { return max_; }
  void SetPosition(int64_t v);  // clamped to 0 .. Max
  void SetStartPos(int64_t v);  // clamped to 0 .. EndPos
  void SetEndPos(int64_t v);    // clamped to StartPos .. Max
  void SetMax(int64_t v);       // the other values are left as they are

  int SpaceTrack() const { return spaceTrack_; }
  int SpaceBG() const { return spaceBG_; }
  int SpaceStart() const { return spaceStart_; }
  int ClipSpace() const { return clipSpace_; }
  int ClipHeight() const { return clipHeight_; }
  bool CutVisible() const { return cutVisible_; }
  bool UseColorBg() const { return useColorBg_; }
  uint32_t ColorBG() const { return colorBG_; }
  void SetSpaceTrack(int v) { SetInt(spaceTrack_, v); }
  void SetSpaceBG(int v) { SetInt(spaceBG_, v); }
  void SetSpaceStart(int v) { SetInt(spaceStart_, v); }
  void SetClipSpace(int v) { SetInt(clipSpace_, v); }
  void SetClipHeight(int v) { SetInt(clipHeight_, v); }
  void SetCutVisible(bool v);
  void SetUseColorBg(bool v);
  void SetColorBG(uint32_t color);  // 0x00BBGGRR

  TNotifyChangeEvent OnTrackChange;
  TNotifyChangeEvent OnSetStartChange;
  TNotifyChangeEvent OnSetEndChange;
  // Free value the forms keep state in (the program moving the bar itself).
  int Tag = 0;

  // Pixels kept free at each end: the start picture's width when it shows,
  // else half the thumb's width (rounded half to even).
  int Margin() const;
  // Where a picture is drawn (left, top, right, bottom as a QRect).
  QRect BoundsOf(Picture which) const;
  // The value under client x.
  int64_t ValueAt(int x) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  enum class Target { None, Thumb, Start, End, Background };
  bool Usable() const;
  int64_t X(int64_t v) const;
  void SetInt(int& field, int v);

  QPixmap pictures_[6];
  int spaceTrack_ = 0, spaceBG_ = 10, spaceStart_ = 0, clipSpace_ = 5, clipHeight_ = 8;
  int64_t startPos_ = 0, endPos_ = 100, position_ = 0, max_ = 1000;
  bool cutVisible_ = true, useColorBg_ = true;
  uint32_t colorBG_ = 0;
  bool dragging_ = false;
  Target target_ = Target::None;
};
