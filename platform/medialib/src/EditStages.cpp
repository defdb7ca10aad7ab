// The first and last stages of an edited video frame (see EditStages.h).
#include "EditStages.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

#include "EditContext.h"
#include "MediaReader.h"
#include "Picture.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace medialib {

EditedSource::EditedSource() : frame(av_frame_alloc()) {}
EditedSource::~EditedSource() { av_frame_free(&frame); }

// Takes a new reference on src and then changes only out.frame's own fields, so the decoder's
// frame keeps its size and row pointers. out must be freshly made, because av_frame_ref expects an
// empty target. A null edit gives the whole picture unchanged.
bool PrepareSource(const AVFrame* src, double sampleAspect, const EditSettings* edit, int64_t t, EditedSource& out) {
  if (!out.frame || av_frame_ref(out.frame, src) < 0) return false;
  AVFrame* f = out.frame;
  if (edit && edit->cropValid) {
    // At least one pixel stays whatever the area says.
    const OrvoClipRect& c = edit->crop;
    // A fraction of the side in pixels: 0.25 of 1920 gives 480. NaN and infinity become 0, since
    // lround has no defined result for them.
    const auto px = [](double v, int n) { return std::isfinite(v) ? int(std::lround(v * n)) : 0; };
    const int left = std::clamp(px(c.x, f->width), 0, f->width - 1);
    const int top = std::clamp(px(c.y, f->height), 0, f->height - 1);
    // left is at most width - 1, so the upper limit here is at least 1, as std::clamp requires.
    // With a width of 100, x 0.9 and width 0.5, left is 90 and the wanted 50 is cut to 10.
    const int w = std::clamp(px(c.width, f->width), 1, f->width - left);
    const int h = std::clamp(px(c.height, f->height), 1, f->height - top);
    // FFmpeg takes the crop as margins on four sides, not as a position and size.
    f->crop_left = size_t(left);
    f->crop_top = size_t(top);
    f->crop_right = size_t(f->width - left - w);
    f->crop_bottom = size_t(f->height - top - h);
    // This moves the data pointers and reduces width and height. The unaligned flag keeps the
    // exact left edge, which could otherwise be rounded to suit pointer alignment.
    av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED);
  }
  // The display size is taken after the crop but before the height is halved below, so a
  // deinterlaced picture keeps its shape. A 1440 x 1080 frame with a sample aspect of 4/3 gives
  // 1920 x 1080.
  out.displayW = f->width * sampleAspect;
  out.displayH = f->height;
  if (edit && edit->deinterlaceValid && t >= edit->deinterlaceStart && t <= edit->deinterlaceEnd &&
      f->height >= 4) {
    // One field, scaled back to the full height: combing from motion between
    // the two fields disappears.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    // Palette formats are left alone: their second plane is a colour table, not rows of pixels, so
    // it has no stride to double.
    if (d && !(d->flags & AV_PIX_FMT_FLAG_PAL)) {
      // Doubling the stride steps over every second row, which leaves rows 0, 2, 4 and so on
      // without copying pixels: 1080 rows become 540.
      for (int i = 0; i < 4 && f->data[i]; ++i) f->linesize[i] *= 2;
      f->height /= 2;
    }
  }
  return true;
}

struct EditedVideoState {
  MediaProbe probe;
  VideoReader reader;
  Scaler sws;
  double fps = 25;
  bool open = false;
};

namespace {
// Opens the file separately from the reader, just to learn its rate. The average rate comes first,
// then the stream's base rate; a file that gives neither, or a rate of 240 and above, counts as
// 25.
double StreamRate(const std::string& path) {
  AVFormatContext* fmt = nullptr;
  double fps = 0;
  if (MediaFileOpens(path) && avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) == 0) {
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
      const int i = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
      if (i >= 0) {
        const AVRational r = fmt->streams[i]->avg_frame_rate.num ? fmt->streams[i]->avg_frame_rate
                                                                 : fmt->streams[i]->r_frame_rate;
        if (r.num > 0 && r.den > 0) fps = av_q2d(r);
      }
    }
    avformat_close_input(&fmt);
  }
  return fps > 0 && fps < 240 ? fps : 25.0;
}
}  // namespace

}  // namespace medialib

using namespace medialib;

CEditedVideoReader::CEditedVideoReader() : state_(std::make_unique<EditedVideoState>()) {}
CEditedVideoReader::~CEditedVideoReader() = default;

bool CEditedVideoReader::Open(const WCHAR* path) {
  Close();
  const std::string p = path ? win32::ToUtf8(path) : std::string();
  MediaProbe probe;
  // The conditions run from left to right, so the decoder is opened only for a moving picture with
  // a real size. The 0 lets FFmpeg choose the number of decoder threads.
  if (p.empty() || !ProbeMedia(p, probe) || !probe.hasVideo || probe.still || probe.width <= 0 ||
      probe.height <= 0 || !state_->reader.Open(p, 0)) {
    OrvoPrintfTextA("Video cannot be opened for editing: %s", p.c_str());
    return false;
  }
  state_->probe = probe;
  state_->fps = StreamRate(p);
  state_->open = true;
  return true;
}

void CEditedVideoReader::Close() {
  state_->reader.Close();
  state_->probe = MediaProbe{};
  state_->open = false;
}

bool CEditedVideoReader::IsOpen() const { return state_->open; }
int CEditedVideoReader::GetWidth() const { return state_->probe.width; }
int CEditedVideoReader::GetHeight() const { return state_->probe.height; }
double CEditedVideoReader::GetSampleAspect() const { return state_->probe.sampleAspect; }
int64_t CEditedVideoReader::GetVideoLength() const { return state_->probe.videoLength; }
int64_t CEditedVideoReader::GetAudioLength() const { return state_->probe.hasAudio ? state_->probe.audioLength : 0; }
bool CEditedVideoReader::HasAudio() const { return state_->probe.hasAudio; }
double CEditedVideoReader::GetFrameRate() const { return state_->fps; }

// Times below zero read the first picture, but the deinterlace range is tested against t as given,
// and t is also what the frame is stamped with.
bool CEditedVideoReader::ReadSource(int64_t t, const tagSourceEdit& edit, tagVideoFrame& frame) {
  if (!state_->open) return false;
  const AVFrame* f = state_->reader.FrameAt(std::max<int64_t>(t, 0));
  if (!f) return false;
  EditSettings settings;
  settings.cropValid = edit.cropValid;
  settings.crop = edit.crop;
  settings.deinterlaceValid = edit.deinterlaceValid;
  settings.deinterlaceStart = edit.deinterlaceStart;
  settings.deinterlaceEnd = edit.deinterlaceEnd;
  EditedSource es;
  // A sample aspect of 1.0 keeps the result in stored pixels, not stretched to the display shape.
  if (!PrepareSource(f, 1.0, &settings, t, es)) return false;
  const int w = std::max(1, int(std::lround(es.displayW)));
  const int h = std::max(1, int(std::lround(es.displayH)));
  if (!frame.bits || frame.width != w || frame.height != h) {
    if (!(frame.bits ? reallocFrame(frame, w, h) : mallocFrame(frame, w, h))) return false;
  }
  frame.start = frame.end = t;
  // es.frame may hold half the rows at this point; scaling into the full w x h brings the height
  // back.
  return DrawScaled(state_->sws, es.frame, frame, FitRect{0, 0, w, h});
}

BOOL MBDrawWatermark(const tagWatermarkInfo* info, tagVideoFrame* picture, double scale) {
  if (!info || !picture || !picture->bits || picture->width <= 0 || picture->height <= 0) return FALSE;
  // A scale that is zero, negative or not finite counts as 1.0, so the text size is always
  // computed from a usable number.
  return DrawWatermark(*info, *picture, std::isfinite(scale) && scale > 0 ? scale : 1.0) ? TRUE : FALSE;
}
