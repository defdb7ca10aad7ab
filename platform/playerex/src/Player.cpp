// The clip player: the clip, its sound and the two views drawn frame by
// frame for the element library's preview player.
#include "Player.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qvlog.h"
#include "win32/wstring.h"

namespace playerex {

namespace {
constexpr int kMargin = 8;
constexpr int kCaptionHeight = 20;
constexpr int kSoundFrameRate = 10;  // sound only: how often the position is told
constexpr double kHandle = 8;        // the watermark's resize corner, view pixels
constexpr unsigned kCaptionColor = 0xFF404040;

bool HasGui() { return QGuiApplication::instance() != nullptr; }

// Gives the largest rectangle of shape w to h that fits the box, centred in it. A 1920 x 1080
// picture in a 400 x 400 box at the origin scales by 400/1920 to 400 x 225 and starts at y = 87.5.
// The test is written as !(w > 0) so that NaN also falls back to the whole box.
QRectF Fitted(double w, double h, const QRectF& box) {
  if (!(w > 0) || !(h > 0) || box.isEmpty()) return box;
  const double s = std::min(box.width() / w, box.height() / h);
  return QRectF(box.x() + (box.width() - w * s) / 2, box.y() + (box.height() - h * s) / 2, w * s, h * s);
}

// Wraps the frame's own pixels without a copy, so the frame must outlive the image, and painting
// on the image writes into the frame.
QImage ImageOf(const tagVideoFrame& f) {
  return QImage(f.bits, f.width, f.height, f.pitch, QImage::Format_ARGB32);
}

// A window onto part of a frame that shares its memory and pitch. With a pitch of 4000, a
// rectangle at (10, 5) starts 5 * 4000 + 10 * 4 = 20040 bytes in. Nothing is checked here: the
// caller must keep r inside the frame.
tagVideoFrame View(const tagVideoFrame& f, const QRect& r) {
  tagVideoFrame v = f;
  v.bits = f.bits + size_t(r.y()) * f.pitch + size_t(r.x()) * 4;
  v.width = r.width();
  v.height = r.height();
  v.size = v.pitch * v.height;
  return v;
}

// A text watermark's lines start at the region's corner, as the output
// draws them.
QFont WatermarkFont(const tagOrvoFont& f, double scale) {
  // The name may fill all 32 units without a terminator, so the search for the zero stops at the
  // array's end.
  QFont font(QString::fromUtf16(f.face, std::find(f.face, f.face + 32, u'\0') - f.face));
  // Points become pixels at 96 to the inch, then shrink with the view: 12 points at scale 0.5 are
  // 12 * 96 / 72 * 0.5 = 8 pixels. Qt refuses a pixel size below 1.
  font.setPixelSize(std::max(1, int(std::lround(std::max(f.size, 1) * 96.0 / 72.0 * scale))));
  font.setBold(f.style & 1);
  font.setItalic(f.style & 2);
  return font;
}

OrvoClipRect Clamped01(OrvoClipRect r) {
  // std::clamp lets NaN through, and rounding it to an int later would give no usable value.
  // Infinities also become 0, not 1.
  const auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  return {c(r.x), c(r.y), c(r.width), c(r.height)};
}
}  // namespace

// Rounds the fractions to pixels first, then trims one side to the aspect. For 1920 x 1080 square
// pixels, a crop of {0.25, 0, 0.5, 1} gives 480, 0, 960 x 1080; forced to 16:9, the height drops
// to 540 and the top moves to 270.
QRect EffectiveCrop(const Settings& s, int w, int h, double sar) {
  if (w <= 0 || h <= 0) return QRect(0, 0, std::max(w, 1), std::max(h, 1));
  // A forced aspect has no effect while the crop is off.
  if (!s.cropOn) return QRect(0, 0, w, h);
  const OrvoClipRect c = Clamped01(s.crop);
  // The corner stops one pixel short of the far edge, so the upper bounds w - left and h - top
  // below are at least 1, as std::clamp needs.
  int left = std::clamp(int(std::lround(c.x * w)), 0, w - 1);
  int top = std::clamp(int(std::lround(c.y * h)), 0, h - 1);
  // A crop of no width or height keeps one pixel.
  int cw = std::clamp(int(std::lround(c.width * w)), 1, w - left);
  int ch = std::clamp(int(std::lround(c.height * h)), 1, h - top);
  double aspect = 0;
  switch (s.aspect) {
    case PlayerAspect16x9:
      aspect = 16.0 / 9.0;
      break;
    case PlayerAspect4x3:
      aspect = 4.0 / 3.0;
      break;
    case PlayerAspectSource:
      // The shape as displayed, not as stored: 720 x 576 with pixels 16/15 wide counts as 768 /
      // 576, or 4:3.
      aspect = w * sar / h;
      break;
    default:
      break;
  }
  if (aspect > 0 && sar > 0) {
    const double cx = left + cw / 2.0, cy = top + ch / 2.0;
    // Only the side that is too long is cut, so the shaped crop never grows beyond the rectangle
    // asked for.
    if (cw * sar / ch > aspect)
      cw = std::max(1, int(std::lround(ch * aspect / sar)));
    else
      ch = std::max(1, int(std::lround(cw * sar / aspect)));
    // The new size is placed about the old centre; the clamp keeps rounding from pushing it over
    // an edge.
    left = std::clamp(int(std::lround(cx - cw / 2.0)), 0, w - cw);
    top = std::clamp(int(std::lround(cy - ch / 2.0)), 0, h - ch);
  }
  return QRect(left, top, cw, ch);
}

// Any mode but 1 counts as 0, which plays sound without pictures. The view has to exist before the
// preview player, which is given its handle; without a host window, or if the view cannot be made,
// the handle stays null.
Player::Player(const tagPlayerCreateInfo& info, int mode) : info_(info), mode_(mode == 1 ? 1 : 0) {
  if (mode_ == 1 && info_.window) view_ = CreateView(info_.window, this);
  preview_ = std::make_unique<CStreamPreview>(this, view_);
  preview_->SetPlayerBackground(nullptr, int(uint32_t(info_.background)), 0);
}

Player::~Player() {
  // The player's thread ends first: after that nothing calls back.
  preview_.reset();
  // The view goes after the preview player that was given it, and the two frames go last because
  // the player's thread fills them.
  if (view_) DestroyView(view_);
  freeFrame(original_);
  freeFrame(cropped_);
}

// Runs the host's callback on the calling thread: the player's thread for positions and the end,
// the GUI thread for finished drags. Callers hold neither lock here, so the host may call back
// into the player.
void Player::Event(unsigned code, int64_t value) {
  if (info_.eventProc) info_.eventProc(code, value, info_.eventUser);
}

bool Player::InitFile(const WCHAR* path) {
  // Stopped before media_ is taken: the player's thread takes that lock in its own calls, and
  // waiting for it while holding the lock could deadlock.
  preview_->Stop();
  playing_ = false;
  const std::string name = win32::ToUtf8(path);
  bool ok;
  {
    std::lock_guard<std::mutex> g(media_);
    reader_.Close();
    streams_.clear();
    sound_.reset();
    hasVideo_ = hasAudio_ = false;
    auto clip = std::make_unique<CClipObject>(path ? path : u"");
    // A null or empty path fails here without touching the file layer.
    ok = path && *path && clip->Initialize();
    if (ok) {
      // The reader is opened for a video clip in mode 1 alone, so a silent video in mode 0 has
      // nothing to play and InitFile fails.
      hasVideo_ = mode_ == 1 && clip->GetElementType() == ElementVideo && reader_.Open(path);
      hasAudio_ = clip->AudioStreamExist();
      if (hasAudio_) {
        int rate = kPreviewSampleRate, channels = kPreviewChannels, bits = kPreviewBits;
        // Asks for the sound in the preview's format. If that fails the clip counts as silent, and
        // a video can still play.
        hasAudio_ = clip->LoadData(nullptr, nullptr, &rate, &channels, &bits);
      }
      sar_ = hasVideo_ ? reader_.GetSampleAspect() : 1.0;
      // The drawing rate is a whole number from 1 to 30: 23.976 becomes 24 and 59.94 becomes 30.
      fps_ = hasVideo_ ? std::clamp(int(std::lround(reader_.GetFrameRate())), 1, 30) : kSoundFrameRate;
      // The stream list describes the file, not what is played, so a video stream is listed in
      // mode 0 too, with a frame rate of 0 because no reader is open.
      if (clip->VideoStreamExist() && clip->GetElementType() == ElementVideo) {
        tagPlayerStreamInfo v{};
        v.kind = 0;
        v.length = clip->GetVideoLength();
        v.width = clip->GetVideoWidth();
        v.height = clip->GetVideoHeight();
        v.frameRateMilli = hasVideo_ ? int(std::lround(reader_.GetFrameRate() * 1000)) : 0;
        streams_.push_back(v);
      }
      if (clip->AudioStreamExist()) {
        tagPlayerStreamInfo a{};
        a.kind = 1;
        a.length = clip->GetAudioLength();
        a.sampleRate = clip->GetSampleRate();
        a.channels = clip->GetChannels();
        a.bitsPerSample = 16;
        streams_.push_back(a);
      }
      // With pictures on show their length decides, even if the sound runs longer; otherwise the
      // longer stream does.
      length_ = hasVideo_ && clip->GetVideoLength() > 0 ? clip->GetVideoLength()
                                                        : std::max(clip->GetVideoLength(), clip->GetAudioLength());
      ok = hasVideo_ || hasAudio_;
      sound_ = std::move(clip);
    }
    // A length of 0 makes VideoValidate refuse the clip and GetNextVideoFrame end at once.
    if (!ok) length_ = 0;
  }
  if (!ok) OrvoPrintfTextA("Player: cannot play %s", name.c_str());
  position_ = 0;
  preview_->Seek(0);
  return ok;
}

void Player::Play() {
  // A clip played to its end starts again from the beginning.
  const int64_t frame = 10000000 / std::max(fps_.load(), 1);
  if (length_ > 0 && position_ + frame >= length_) Seek(0);
  // Set before the preview starts, so that an end notice arriving at once is not overwritten.
  playing_ = true;
  preview_->Play();
}

void Player::Pause() {
  playing_ = false;
  preview_->Pause();
}

void Player::Stop() {
  playing_ = false;
  preview_->Stop();
}

// Steps one frame at the drawing rate, not the file's own. At the last frame it pauses and goes no
// further.
void Player::NextFrame() {
  Pause();
  const int64_t next = position_ + 10000000 / std::max(fps_.load(), 1);
  if (length_ > 0 && next >= length_) return;
  // Set before the seek, because SeekProc may run on the player's thread before Seek returns.
  reportSeekAt_ = next;
  Seek(next);
}

// Negative positions become 0; there is no upper limit here. GetNextVideoFrame ends the clip when
// the position is at or past the length.
void Player::Seek(int64_t position) {
  position_ = std::max<int64_t>(position, 0);
  preview_->Seek(position_);
}

// Stored only; GetNextAudioFrame hands it to the sound with the next block it fetches.
void Player::SetVolume(int volume) { volume_ = std::clamp(volume, 0, 200); }

// The pointers lead into streams_, so they hold until the next InitFile or the end of the player.
bool Player::GetMediaInfo(tagPlayerMediaInfo& info) {
  std::lock_guard<std::mutex> g(media_);
  info = tagPlayerMediaInfo{};
  info.count = int32_t(std::min<size_t>(streams_.size(), kPlayerMaxStreams));
  for (int i = 0; i < info.count; ++i) info.streams[i] = &streams_[size_t(i)];
  info.duration = length_;
  return true;
}

// Answers with the pixel-rounded crop, which can differ from the one set: 0.3333 of 1000 pixels
// comes back as 0.333. Takes media_ before settingsLock_, the same order as GetNextVideoFrame; the
// reverse order could deadlock.
OrvoClipRect Player::CropInEffect() {
  std::lock_guard<std::mutex> m(media_);
  std::lock_guard<std::mutex> g(settingsLock_);
  int w = 0, h = 0;
  for (const auto& s : streams_)
    if (s.kind == 0) {
      w = s.width;
      h = s.height;
      break;
    }
  // Without a video stream there are no pixels to round to, so the stored fractions come back,
  // clamped.
  if (w <= 0 || h <= 0) return Clamped01(settings_.crop);
  const QRect r = EffectiveCrop(settings_, w, h, sar_);
  return {double(r.x()) / w, double(r.y()) / h, double(r.width()) / w, double(r.height()) / h};
}

// Call it with settingsLock_ released, since the redraw takes that lock in Compose.
void Player::Refresh() {
  // While playing the next frame shows the change; otherwise the frame on
  // show is drawn again.
  if (!playing_ && mode_ == 1) preview_->Seek(position_);
}

// ---- the player's thread ------------------------------------------------------

bool Player::VideoValidate() { return length_ > 0; }

// Read without media_, which is why the flag is atomic.
bool Player::AudioValidate() { return hasAudio_; }

int Player::GetFrameRate() { return fps_; }

// The frame arrives with its start time set, and the source draws what belongs there. False ends
// the clip. If reading fails the frame is still delivered, with background and captions but no
// pictures.
bool Player::GetNextVideoFrame(tagVideoFrame& frame) {
  const int64_t t = frame.start;
  if (t >= length_) return false;
  if (mode_ == 0) return true;  // the frames only keep time
  bool haveVideo = false;
  double sar = 1.0;
  {
    std::lock_guard<std::mutex> g(media_);
    sar = sar_;
    if (hasVideo_) {
      Settings s;
      {
        std::lock_guard<std::mutex> l(settingsLock_);
        // A copy, so that setters and the mouse do not wait while the clip is decoded.
        s = settings_;
      }
      tagSourceEdit edit;
      edit.deinterlaceValid = s.deinterlaceOn;
      edit.deinterlaceStart = s.deinterlaceStart;
      edit.deinterlaceEnd = s.deinterlaceEnd;
      const QRect c = EffectiveCrop(s, reader_.GetWidth(), reader_.GetHeight(), sar_);
      edit.cropValid = s.cropOn;
      // The crop goes back to fractions after rounding to whole pixels, so the reader cuts the
      // same rectangle that EffectiveCrop gives elsewhere.
      edit.crop = {double(c.x()) / reader_.GetWidth(), double(c.y()) / reader_.GetHeight(),
                   double(c.width()) / reader_.GetWidth(), double(c.height()) / reader_.GetHeight()};
      // Both pictures are read for the same time, the first with no edits. One failing drops both.
      haveVideo = reader_.ReadSource(t, tagSourceEdit{}, original_) && reader_.ReadSource(t, edit, cropped_);
    }
  }
  // Called after media_ is released, so the host may use the player from its callback. It sees the
  // cropped picture before any watermark, which is drawn later and only into the view.
  if (haveVideo && info_.frameProc) info_.frameProc(&cropped_, info_.frameUser);
  Compose(frame, haveVideo, sar);
  return true;
}

void Player::Compose(tagVideoFrame& frame, bool haveVideo, double sar) {
  Settings s;
  Drag drag;
  {
    std::lock_guard<std::mutex> g(settingsLock_);
    s = settings_;
    drag = drag_;
  }
  QImage target = ImageOf(frame);
  QPainter p(&target);
  // Source mode replaces the old pixels, alpha included, where blending would let them show
  // through a translucent background.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(target.rect(), QColor::fromRgba(uint32_t(info_.background)));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Views 80 pixels high or less give up the captions to leave room for the pictures.
  const int caption = frame.height > 4 * kCaptionHeight ? kCaptionHeight : 0;
  // Two equal boxes with three margins: a view 640 wide gives (640 - 24) / 2 = 308 each, starting
  // at x = 8 and x = 324. Tiny views keep boxes of at least one pixel.
  const double boxW = std::max(1.0, (frame.width - 3.0 * kMargin) / 2);
  const double boxH = std::max(1.0, frame.height - 2.0 * kMargin - caption);
  const QRectF leftBox(kMargin, kMargin + caption, boxW, boxH), rightBox(2 * kMargin + boxW, kMargin + caption, boxW, boxH);
  if (caption && HasGui()) {
    p.setPen(QColor::fromRgba(kCaptionColor));
    p.drawText(QRectF(leftBox.x(), kMargin, boxW, caption), Qt::AlignCenter, QStringLiteral("Original Preview"));
    p.drawText(QRectF(rightBox.x(), kMargin, boxW, caption), Qt::AlignCenter, QStringLiteral("Output Preview"));
  }
  Layout l;
  if (haveVideo) {
    l.valid = true;
    l.srcW = original_.width;
    l.srcH = original_.height;
    l.sar = sar;
    l.crop = EffectiveCrop(s, l.srcW, l.srcH, sar);
    // Widths are multiplied by sar so that non-square pixels show in their true shape.
    l.original = Fitted(l.srcW * sar, l.srcH, leftBox);
    l.output = Fitted(cropped_.width * sar, cropped_.height, rightBox);
    p.drawImage(l.original, ImageOf(original_));
    // Whole pixels inside the target: View needs integers and does not check its bounds.
    const QRect out = l.output.toAlignedRect().intersected(target.rect());
    p.drawImage(out, ImageOf(cropped_));
    if (s.cropOn) {
      // Where the crop lies in the source.
      const double sx = l.original.width() / l.srcW, sy = l.original.height() / l.srcH;
      const QRectF c(l.original.x() + l.crop.x() * sx, l.original.y() + l.crop.y() * sy, l.crop.width() * sx,
                     l.crop.height() * sy);
      p.setPen(QPen(Qt::white, 1, Qt::DashLine));
      // Moved in by half a pixel so that the one-pixel line stays within the crop.
      p.drawRect(c.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The painter lets go of the frame while the watermark is drawn straight into the same memory.
    // Beginning again resets pen and hints to their defaults.
    p.end();
    if (s.watermark.kind != WatermarkNone && !out.isEmpty()) {
      tagVideoFrame view = View(frame, out);
      // The mark shrinks with the picture: a 1080-line crop shown 324 lines high draws it at 0.3.
      MBDrawWatermark(&s.watermark, &view, double(out.height()) / std::max(cropped_.height, 1));
    }
    p.begin(&target);
    if (drag.kind == Drag::Crop) {
      p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
      // Cut to the output picture just as MouseRelease cuts it, so the user sees the rectangle
      // that will count.
      p.drawRect(QRectF(drag.from, drag.to).normalized().intersected(l.output));
    } else if (drag.kind != Drag::None) {
      p.setPen(QPen(Qt::yellow, 1, Qt::DotLine));
      p.drawRect(WatermarkBox(s, l));
    }
  }
  {
    std::lock_guard<std::mutex> g(settingsLock_);
    // Stored even without a picture: an invalid layout makes the mouse handlers ignore presses and
    // moves.
    layout_ = l;
  }
}

// The mark's rectangle in view pixels, worked out from the arguments alone; a caller passing the
// shared members must hold settingsLock_.
QRectF Player::WatermarkBox(const Settings& s, const Layout& l) const {
  if (!l.valid || s.watermark.kind == WatermarkNone) return {};
  const OrvoClipRect r = RegionOf(s.watermark);
  const QRectF& o = l.output;
  // The region is in fractions of the output picture: x = 0.5 in a picture 308 wide starting at
  // 324 lies at 478.
  const QPointF corner(o.x() + r.x * o.width(), o.y() + r.y * o.height());
  if (s.watermark.kind == WatermarkImage) return QRectF(corner, QSizeF(r.width * o.width(), r.height * o.height()));
  if (!HasGui()) return QRectF(corner, QSizeF(1, 1));
  const WCHAR* text = s.watermark.text;
  const QString t = QString::fromUtf16(text, std::find(text, text + 256, u'\0') - text);
  // A text mark ignores the region's width and height; its size is measured from the font, scaled
  // from crop pixels to view pixels.
  const QFont font = WatermarkFont(s.watermark.font, o.height() / std::max(l.crop.height(), 1));
  return QRectF(corner, QFontMetricsF(font).boundingRect(t).size());
}

bool Player::GetNextAudioFrame(tagAudioFrame& frame) {
  // Held through the read so that InitFile cannot replace the sound in the middle of it.
  std::lock_guard<std::mutex> g(media_);
  if (!sound_ || !hasAudio_) return false;
  sound_->SetVolume(volume_);
  return sound_->GetNextAudioFrame(frame);
}

void Player::Notify(int code, int64_t value) {
  if (code == kStreamNoticePosition) {
    position_ = value;
    Event(PlayerEventPosition, value);
  } else if (code == kStreamNoticeEnd) {
    // From here on Refresh redraws settings changes itself, as no further frame is coming.
    playing_ = false;
    Event(PlayerEventEnd, value);
  }
}

int Player::SeekProc(int64_t position) {
  {
    std::lock_guard<std::mutex> g(media_);
    if (sound_ && hasAudio_) sound_->Seek(position, 0);
  }
  // The exchange succeeds just for the awaited position and clears it, so a step is told once. It
  // needs the copy because a failed exchange overwrites its first argument.
  if (int64_t at = position; reportSeekAt_.compare_exchange_strong(at, -1)) Event(PlayerEventPosition, position);
  return 1;
}

// ---- the view's mouse -----------------------------------------------------------

void Player::MousePress(QPointF pt) {
  // Picks the drag from what lies under the pointer: the watermark first, then a new crop if
  // cropping is on. Presses outside the output picture start nothing.
  std::unique_lock<std::mutex> g(settingsLock_);
  const Layout& l = layout_;
  if (!l.valid || !l.output.contains(pt)) return;
  const QRectF mark = WatermarkBox(settings_, l);
  if (!mark.isEmpty() && mark.adjusted(-2, -2, 2, 2).contains(pt)) {
    // The resize square reaches 8 pixels each way from the corner, but the test above limits it to
    // 2 pixels outside the mark. Text has no corner, since its size comes from the font.
    const bool corner = settings_.watermark.kind == WatermarkImage &&
                        QRectF(mark.bottomRight() - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)).contains(pt);
    drag_.kind = corner ? Drag::SizeMark : Drag::MoveMark;
  } else if (settings_.cropOn) {
    drag_.kind = Drag::Crop;
  } else {
    return;
  }
  drag_.from = drag_.to = pt;
  // Moves are worked out from this region, not from the previous move.
  drag_.startRegion = RegionOf(settings_.watermark);
}

void Player::MouseMove(QPointF pt) {
  {
    std::lock_guard<std::mutex> g(settingsLock_);
    if (drag_.kind == Drag::None || !layout_.valid) return;
    drag_.to = pt;
    const QRectF& o = layout_.output;
    // View pixels become fractions of the output: 77 pixels across a picture 308 wide are 0.25.
    const double dx = (pt.x() - drag_.from.x()) / o.width(), dy = (pt.y() - drag_.from.y()) / o.height();
    OrvoClipRect r = RegionOf(settings_.watermark);
    const OrvoClipRect s0 = drag_.startRegion;
    if (drag_.kind == Drag::MoveMark) {
      // Start plus whole distance, so a mark stopped at the edge follows the pointer again on its
      // way back. A mark 0.3 wide stops at x = 0.7; the inner min and max keep the upper bound
      // from going negative for oversized marks.
      r.x = std::clamp(s0.x + dx, 0.0, std::max(0.0, 1.0 - std::min(s0.width, 1.0)));
      r.y = std::clamp(s0.y + dy, 0.0, std::max(0.0, 1.0 - std::min(s0.height, 1.0)));
      // The stored size means nothing for text, so just its corner is kept inside the picture.
      if (settings_.watermark.kind == WatermarkText) {
        r.x = std::clamp(s0.x + dx, 0.0, 1.0);
        r.y = std::clamp(s0.y + dy, 0.0, 1.0);
      }
    } else if (drag_.kind == Drag::SizeMark) {
      // The mark cannot shrink below one pixel of the crop, 1/960 for a crop 960 wide.
      r.width = std::clamp(s0.width + dx, 1.0 / std::max(layout_.crop.width(), 1), 1.0 - r.x);
      r.height = std::clamp(s0.height + dy, 1.0 / std::max(layout_.crop.height(), 1), 1.0 - r.y);
    }
    // In a crop drag r is still the region as read, so this changes nothing.
    SetRegion(settings_.watermark, r);
  }
  Refresh();
}

void Player::MouseRelease(QPointF pt) {
  // Takes in the final point first, outside the lock because MouseMove locks for itself.
  MouseMove(pt);
  int64_t packed = 0;
  unsigned code = 0;
  {
    std::lock_guard<std::mutex> g(settingsLock_);
    // The drag is cleared before any return, so the next frame no longer draws its outline.
    const Drag drag = std::exchange(drag_, Drag{});
    const Layout& l = layout_;
    if (drag.kind == Drag::None || !l.valid) return;
    if (drag.kind == Drag::Crop) {
      // The rectangle drawn over the output, in source pixels of the crop
      // on show; a click without a drag changes nothing.
      const QRectF box = QRectF(drag.from, drag.to).normalized().intersected(l.output);
      if (box.width() >= 2 && box.height() >= 2) {
        // Source pixels for each view pixel: a crop 960 wide shown 308 wide gives about 3.12. The
        // crop's own corner is added below because the output shows just that part of the source.
        const double sx = l.crop.width() / l.output.width(), sy = l.crop.height() / l.output.height();
        Settings shaped = settings_;
        shaped.crop = {(l.crop.x() + (box.x() - l.output.x()) * sx) / l.srcW,
                       (l.crop.y() + (box.y() - l.output.y()) * sy) / l.srcH, box.width() * sx / l.srcW,
                       box.height() * sy / l.srcH};
        // The forced aspect is applied to the drawn rectangle, and the shaped result is both
        // stored and reported.
        const QRect c = EffectiveCrop(shaped, l.srcW, l.srcH, l.sar);
        settings_.crop = {double(c.x()) / l.srcW, double(c.y()) / l.srcH, double(c.width()) / l.srcW,
                          double(c.height()) / l.srcH};
        packed = PackPlayerArea(c.x(), c.y(), c.width(), c.height());
        code = PlayerEventCrop;
      }
    } else {
      const OrvoClipRect r = RegionOf(settings_.watermark);
      const int cw = l.crop.width(), ch = l.crop.height();
      // Reported in pixels of the crop, not of the source: x = 0.5 in a crop 960 wide is 480. A
      // plain click on the mark is reported too.
      packed = PackPlayerArea(int(std::lround(r.x * cw)), int(std::lround(r.y * ch)), int(std::lround(r.width * cw)),
                              int(std::lround(r.height * ch)));
      code = PlayerEventWatermark;
    }
  }
  Refresh();
  // Sent after the lock is released, so the host may read or change settings in its callback. A
  // crop drag too small to count leaves code at 0 and sends nothing.
  if (code) Event(code, packed);
}

}  // namespace playerex
