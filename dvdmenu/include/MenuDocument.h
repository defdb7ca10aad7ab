#pragma once
// One menu page of a DVD: a background, up to 16 title frames (each shows
// its title's moving picture), play, previous and next buttons, up to 64
// texts and optional music, on a canvas of 1024 x 576 (16:9) or 768 x 576
// (4:3). It produces its video and audio for the preview and the output
// engine, keeping what does not move in a cached static layer, moves a
// remote-control highlight and gives its buttons in DVD pixels.
//
// A page has no lock of its own: its owning document's lock covers its
// production and the edits the document makes.
#include <cstdint>

#include "AudioFrame.h"
#include "DVDMenuTypes.h"
#include "ElementObject.h"
#include "VideoFrame.h"

class CClipObject;
class CDVDDocument;
struct MenuPageRecord;

// Canvas size of an aspect (1: 1024, any other: 768; height 576).
QV_EXTERN_C QV_API int QV_STDCALL GetMenuWidth(int aspect);
QV_EXTERN_C QV_API int QV_STDCALL GetMenuHeight(int aspect);

// What the highlight is on.
enum FOCUSOBJECT { FocusTitleFrame = 0, FocusPrevious = 1, FocusNext = 2, FocusPlay = 3 };

class QV_API CMenuDocument : public CMBPersistence {
 public:
  static constexpr int kMaxFrames = 16;
  static constexpr int kMaxTexts = 64;
  static constexpr unsigned kBuiltInTemplate = 0xFFFFFFFF;
  static constexpr int kBottom = 566;  // lowest usable line of the canvas
  static constexpr int64_t kMinLength = 100000000;  // 10 s

  // templateId kBuiltInTemplate: the built-in layout; otherwise the page
  // takes that template of the aspect (laid out as built-in, keeping the
  // id, when the library does not hold it).
  CMenuDocument(int aspect, unsigned templateId, CDVDDocument* owner);
  ~CMenuDocument() override;
  CMenuDocument(const CMenuDocument&) = delete;
  CMenuDocument& operator=(const CMenuDocument&) = delete;

  // The "Menu Document" record. A record that fails anywhere (tag, a cut,
  // more than 16 frames or 64 texts, a music record) changes nothing.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // The two halves of the reader: parse a whole record (nothing decoded),
  // then take it.
  static bool ParseRecord(CQVMemoryStream* stream, MenuPageRecord& record);
  void TakeRecord(MenuPageRecord& record);

  // ---- images and owner ----
  void InvalidateData();
  void MenuTitleChange();
  int GetNorm();
  int GetAudioCodec();
  bool IsSafeMode();
  unsigned GetTemplateID() const { return templateId_; }
  int GetAspect() const { return aspect_; }
  int GetWidth() const { return GetMenuWidth(aspect_); }
  int GetHeight() const { return GetMenuHeight(aspect_); }
  unsigned GetBgColor() const { return bgColor_; }
  int GetBgImageId() const { return bgId_; }
  const WCHAR* GetBgImagePath() const { return bgPath_; }
  int GetTitleCount() const { return frameCount_; }
  int GetMenuTextCount() const { return textCount_; }
  const WCHAR* GetOutFile() const { return outFile_; }
  void SetOutFile(const WCHAR* name);
  CDVDDocument* GetOwner() const { return owner_; }
  void SetOwner(CDVDDocument* owner) { owner_ = owner; }

  // ---- title frames ----
  int AddFrame(unsigned frameId);
  bool CanDelFrame(int index);
  void DelFrame(int index);
  void SetFrame(unsigned frameId, int index);
  void SetTitlePos(const SpumuxButton& rect, int index);
  const SpumuxButton& GetTitlePos(int index);
  const tagVideoFrame& GetTitleFrame(int index);
  SpumuxButton GetTitleValidateRect(int index);
  bool GetTitleContentThumbnail(tagVideoFrame& frame, int index);
  // The frame record itself (null for a bad index), for the resource
  // library's page operations.
  MenuFrameItem* GetFrameItem(int index);
  int GetTitleCaps();
  int GetTitleIdle();
  int FillTemplateTitle(int n);
  // Frame path setter: used with image id -1.
  void SetFramePath(int index, const WCHAR* path);

  // ---- background and buttons ----
  void SetBackgroundImage(unsigned id);
  // A picture file as background (image id -1).
  void SetBackgroundFile(const WCHAR* path);
  void SetBackgroundColor(unsigned argb);
  void SetPlayButton(unsigned id);
  void SetPreviousButton(unsigned id);
  void SetNextButton(unsigned id);
  void SetPlayBtnPos(const SpumuxButton& rect);
  void SetPreviousPos(const SpumuxButton& rect);
  void SetNextBtnPos(const SpumuxButton& rect);
  const SpumuxButton& GetPlayBtnPos() const { return play_.rect; }
  const SpumuxButton& GetPreviousBtnPos() const { return previous_.rect; }
  const SpumuxButton& GetNextBtnPos() const { return next_.rect; }
  const tagVideoFrame& GetBgImage() const { return bgImage_; }
  const tagVideoFrame& GetPlayBtnFrame() const { return play_.image; }
  const tagVideoFrame& GetPreviousBtnFrame() const { return previous_.image; }
  const tagVideoFrame& GetNextBtnFrame() const { return next_.image; }
  int GetPlayBtnId() const { return play_.id; }
  int GetPreviousBtnId() const { return previous_.id; }
  int GetNextBtnId() const { return next_.id; }
  void SetPreviousValidate(bool valid);
  void SetNextValidate(bool valid);
  bool GetPreviousValidate() const { return previousValid_; }
  bool GetNextValidate() const { return nextValid_; }
  void SetAspect(int aspect);

  // ---- texts ----
  int AddMenuText(const MenuText* text);
  void SetMenuText(int index, const MenuText* text);
  void DeleteMenuText(int index);
  MenuText* GetMenuText(int index);
  const WCHAR* GetMenuTextCaption(int index);
  const tagOrvoFont* GetMenuTextFont(int index);
  const OrvoPoint* GetMenuTextPos(int index);
  void SetMenuTextPos(const OrvoPoint& pos, int index);

  // ---- music ----
  bool SetMenuMusic(const WCHAR* path);
  const WCHAR* GetMenuMusic() const { return musicPath_; }
  void DeleteMusic();
  int64_t GetFadeInTime();
  int64_t GetFadeOutTime();
  void SetFadeInTime(int64_t duration);
  void SetFadeOutTime(int64_t duration);
  void SetMusicClipValidate(int valid);
  int64_t GetMusicClipStart();
  int64_t GetMusicClipEnd();
  void SetMusicClipStart(int64_t start);
  void SetMusicClipEnd(int64_t end);
  int64_t GetMusicOriginalLength();
  void SetMusicVolume(int volume);
  int GetMusicVolume();

  // ---- playback ----
  bool GetNextVideoFrame(tagVideoFrame& frame);
  bool GetNextAudioFrame(tagAudioFrame& audio);
  bool Seek(int64_t position);
  void DrawSelectFrame(tagVideoFrame& frame);
  // Music longer than 10 s sets the length; else 10 s.
  int64_t GetLength();
  void SetFrameDuration(int64_t duration);
  int64_t GetFrameDuration() const { return frameDuration_; }
  void SetSampleFormat(int rate, int channels, int bits);
  void GetSampleFormat(int& rate, int& channels, int& bits) const;
  int GetSelected() const { return focus_; }
  int GetSelectedIndex() const { return focusFrame_; }
  void ResetSelected();
  bool NextSelected();
  bool PreSelected();
  // Drops the cached static layer (the owner's re-balancing, edits).
  void DropStaticLayer() { staticValid_ = false; }

  // ---- encode positions, in DVD pixels ----
  SpumuxButton GetTitleEncodePos(int index);
  SpumuxButton GetPlayBtnEncodePos();
  SpumuxButton GetPreviousBtnEncodePos();
  SpumuxButton GetNextBtnEncodePos();

 private:
  struct Button {
    tagVideoFrame image{};
    int32_t id = 0;
    WCHAR path[260] = {};
    SpumuxButton rect{};
  };

  void LayOutBuiltIn();
  bool LayOutTemplate();
  void DecodeImage(int id, const WCHAR* path, tagVideoFrame& target);
  void PlaceButton(Button& b, unsigned id);
  SpumuxButton EncodePos(const SpumuxButton& r);
  bool BuildStaticLayer();
  void Fit(int fw, int fh, float& scale, int& x0, int& y0, int& dw, int& dh) const;
  void FreeFrames();
  void FreeTexts();
  MenuFrameItem* NewFrameItem();
  int64_t MusicLength();
  bool ValidFrame(int index) const { return index >= 0 && index < frameCount_; }

  int32_t focus_ = FocusTitleFrame;
  int32_t focusFrame_ = 0;
  int64_t videoPos_ = 0;
  int64_t audioPos_ = 0;
  int64_t frameDuration_ = 1000000;
  int32_t rate_ = 48000, channels_ = 2, bits_ = 16;
  bool staticValid_ = false;
  tagVideoFrame static_{};
  tagVideoFrame content_{};
  unsigned templateId_;
  int32_t aspect_;
  int32_t bgId_ = 0;
  WCHAR bgPath_[260] = {};
  uint32_t bgColor_ = 0xFF000000;
  tagVideoFrame bgImage_{};
  int32_t frameCount_ = 0;
  MenuFrameItem* frames_[kMaxFrames] = {};
  Button play_;
  bool previousValid_ = true;
  Button previous_;
  bool nextValid_ = true;
  Button next_;
  WCHAR musicPath_[260] = {};
  CClipObject* music_ = nullptr;
  int32_t textCount_ = 0;
  MenuText* texts_[kMaxTexts] = {};
  CDVDDocument* owner_;
  WCHAR outFile_[260] = {};
  // The fit of the last static layer into an output frame, for the
  // highlight drawn over that frame.
  float lastScale_ = 1.0f;
  int lastX0_ = 0, lastY0_ = 0;

  friend class CMenuResMgr;
};
