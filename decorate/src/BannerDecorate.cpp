// Banners and photo frames: a picture from the store drawn into a
// rectangle of the frame, or around the video.
#include <algorithm>
#include <cmath>
#include <limits>

#include "DecorateMgr.h"
#include "DecorateObject.h"
#include "MBImageDecorder.h"
#include "QVMemoryStream.h"
#include "picture.h"
#include "records.h"

using namespace decorate;

namespace {

constexpr const WCHAR* kBannerTag = u"Banner Decorate";
const WCHAR* const kParamNames[4] = {u"x", u"y", u"width", u"height"};
constexpr int kMaxPercent = 10000;  // the largest rectangle a record may hold
// A banner is never drawn larger than this many frames each way.
constexpr int kMaxDrawnFrames = 4;

// Serves both the getter and the setter, in the order of kParamNames; null tells them the number
// is out of range.
double* RectField(OrvoClipRect& r, int param) {
  switch (param) {
    case 0: return &r.x;
    case 1: return &r.y;
    case 2: return &r.width;
    case 3: return &r.height;
    default: return nullptr;
  }
}

// Truncation toward zero, kept inside int for any double.
int Trunc(double v) {
  if (!(v == v)) return 0;
  // Clamped before the cast, because casting a double outside the int range is undefined: 1e12
  // gives 2147483647, and -2.7 gives -2.
  return static_cast<int>(std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

// Callers hand in an empty dst: a new object has one, and operator= frees its picture first.
void DuplicateFrame(tagVideoFrame& dst, const tagVideoFrame& src) {
  if (src.bits && mallocFrame(dst, src.width, src.height)) copyFrame(dst, src);
}

}  // namespace

// ---- CBannerDecorate ------------------------------------------------------

CBannerDecorate::CBannerDecorate() { SetDecorateType(DecorateBanner); }

// The picture decoded here serves the still form. Timed drawing goes through Decoder(), which asks
// the store for this id, so the picture must be stored under it as well.
CBannerDecorate::CBannerDecorate(const WCHAR* path, OrvoClipRect rect, unsigned id) : CDecorateObject(id), rect_(rect) {
  SetDecorateType(DecorateBanner);
  DecodePicture(path, picture_);
}

// From null the base constructor leaves type 0, a filter, so the type is set here. Otherwise the
// base has copied the type, and a photo frame copied this way keeps its own.
CBannerDecorate::CBannerDecorate(const CBannerDecorate* other) : CDecorateObject(other) {
  if (!other) {
    SetDecorateType(DecorateBanner);
    return;
  }
  rect_ = other->rect_;
  DuplicateFrame(picture_, other->picture_);
}

CBannerDecorate::CBannerDecorate(const CBannerDecorate& other) : CDecorateObject(other) { CopyFrom(other); }

CBannerDecorate& CBannerDecorate::operator=(const CBannerDecorate& other) {
  // Self-assignment would free the very picture it is about to copy.
  if (this != &other) {
    CDecorateObject::operator=(other);
    freeFrame(picture_);
    DropDecoder();
    CopyFrom(other);
  }
  return *this;
}

CBannerDecorate::~CBannerDecorate() {
  freeFrame(picture_);
  DropDecoder();
}

// A copy owns its own picture and never shares a decoder.
void CBannerDecorate::CopyFrom(const CBannerDecorate& other) {
  rect_ = other.rect_;
  DuplicateFrame(picture_, other.picture_);
}

void CBannerDecorate::DropDecoder() {
  delete decoder_;
  decoder_ = nullptr;
  freeFrame(decoded_);
}

// The decoder is kept until DropDecoder and belongs to the id at first use, so code that changes
// the id must drop it, as reading and assignment do.
CMBImageDecorder* CBannerDecorate::Decoder() {
  if (!decoder_) {
    CQVMemoryStream bytes;
    LoadStoredPicture(GetDecorateID(), &bytes);
    decoder_ = new CMBImageDecorder(&bytes);
  }
  return decoder_;
}

bool CBannerDecorate::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  Snapshot before;
  if (!ReadPartHeader(s, kBannerTag, before)) return false;
  // Read into a local, because Refuse puts back only the element part and the id; rect_ must stay
  // untouched until the record has passed.
  OrvoClipRect rect{};
  if (!ReadRect(s, rect) || !RectIsSound(rect)) return Refuse(s, start, before);
  rect_ = rect;
  // The id may have changed: the next drawing reads its own picture.
  DropDecoder();
  CQVMemoryStream bytes;
  // A picture missing from the store does not refuse the record: the object still has its id and
  // rectangle.
  if (LoadStoredPicture(GetDecorateID(), &bytes)) DecodePicture(&bytes, picture_);
  return true;
}

bool CBannerDecorate::WriteToStream(CQVMemoryStream* s) {
  return CDecorateObject::WriteToStream(s) && WriteTag(s, kBannerTag) && WriteRect(s, rect_);
}

bool CBannerDecorate::DecorateFrame(const tagVideoFrame& frame) { return DrawFitted(frame, picture_); }

bool CBannerDecorate::DecorateFrame(const tagVideoFrame& frame, int64_t time) {
  if (!frame.bits) return false;
  CMBImageDecorder* decoder = Decoder();
  const int64_t maxW = int64_t(frame.width) * kMaxDrawnFrames, maxH = int64_t(frame.height) * kMaxDrawnFrames;
  // For a frame 640 wide, a width of 0.25 gives 160, 0 or less gives 1, and 10 is held to 2560,
  // which bounds the memory one banner takes.
  int w = static_cast<int>(std::clamp<int64_t>(Trunc(frame.width * rect_.width), 1, maxW));
  int h = static_cast<int>(std::clamp<int64_t>(Trunc(frame.height * rect_.height), 1, maxH));
  // The decoder and decoded_ must agree on the size before a frame is fetched. Seeking on each
  // call lets times come in any order.
  decoder->ResizeVideo(w, h);
  if (!reallocFrame(decoded_, w, h)) return false;
  decoder->SeekTime(time);
  if (!decoder->GetNextVideoFrame(decoded_, 0)) return false;
  return DrawAt(frame, decoded_, Trunc(frame.width * rect_.x), Trunc(frame.height * rect_.y));
}

int CBannerDecorate::GetParamCount() { return 4; }

const WCHAR* CBannerDecorate::GetParamName(int param) { return param >= 0 && param < 4 ? kParamNames[param] : nullptr; }

int CBannerDecorate::GetParamValue(int param) {
  const double* field = RectField(rect_, param);
  return field ? Trunc(*field * 100) : 0;
}

void CBannerDecorate::SetParamValue(int value, int param) {
  // 50 is stored as 0.5 and 20000 as 100.0. The decoder can stay, as timed drawing works out the
  // size from rect_ on each call.
  if (double* field = RectField(rect_, param)) *field = std::clamp(value, -kMaxPercent, kMaxPercent) / 100.0;
}

// ---- CPhotoFrameDecorate --------------------------------------------------

CPhotoFrameDecorate::CPhotoFrameDecorate() { SetDecorateType(DecoratePhotoFrame); }

CPhotoFrameDecorate::CPhotoFrameDecorate(const WCHAR* path, OrvoClipRect rect, unsigned id)
    : CBannerDecorate(path, rect, id) {
  // Must follow the base constructor, which has just set the banner type.
  SetDecorateType(DecoratePhotoFrame);
}

CPhotoFrameDecorate::CPhotoFrameDecorate(const CPhotoFrameDecorate* other) : CBannerDecorate(other) {
  if (!other) SetDecorateType(DecoratePhotoFrame);
}

CPhotoFrameDecorate::CPhotoFrameDecorate(const CPhotoFrameDecorate& other) = default;
CPhotoFrameDecorate& CPhotoFrameDecorate::operator=(const CPhotoFrameDecorate& other) = default;
CPhotoFrameDecorate::~CPhotoFrameDecorate() = default;

bool CPhotoFrameDecorate::DecorateFrame(const tagVideoFrame& frame) { return CBannerDecorate::DecorateFrame(frame); }

// The video scaled into the rectangle of the picture, then the picture
// scaled over the whole frame.
bool CPhotoFrameDecorate::DecorateFrame(const tagVideoFrame& frame, int64_t time) {
  if (!frame.bits) return false;
  CMBImageDecorder* decoder = Decoder();
  decoder->SeekTime(time);
  if (!decoder->GetNextVideoFrame(decoded_, 0)) return false;
  const float dw = static_cast<float>(decoded_.width), dh = static_cast<float>(decoded_.height);
  // The rectangle is measured on the decoded picture, not on the frame: 800 x 600 with 0.25, 0.25,
  // 0.5, 0.5 puts the video at 200, 150 in 400 x 300.
  const Gdiplus::RectF video(dw * static_cast<float>(rect_.x), dh * static_cast<float>(rect_.y),
                             dw * static_cast<float>(rect_.width), dh * static_cast<float>(rect_.height));
  // The video must be taken from the frame before the picture covers it. This paints over
  // decoded_, so each call fetches the picture anew.
  if (!DrawScaled(decoded_, frame, video)) return false;
  return DrawScaled(frame, decoded_,
                    Gdiplus::RectF(0, 0, static_cast<float>(frame.width), static_cast<float>(frame.height)));
}
