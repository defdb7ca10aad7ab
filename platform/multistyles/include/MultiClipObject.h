#pragma once
// The style library: the multi-clip object behind every media element of a
// timeline and every preview clip, style templates (arrangements of several
// objects, each with its own motion) and the start-up calls.
//
// Object 0 is the element's own file or colour and carries its own sound;
// the further objects of a style show other pictures or videos, whose sound
// can be turned on and mixed in.
#include <atomic>
#include <cstdint>

#include "MotionClipObject.h"

class QV_API CMultiClipObject : public CMotionClipObject {
 public:
  CMultiClipObject();
  explicit CMultiClipObject(const WCHAR* path);
  explicit CMultiClipObject(unsigned argb);
  ~CMultiClipObject() override;

  // The motion clip record, then the "Multi Clip Object" record: the style
  // applied. A record that cannot be read whole leaves the clip as it was.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  CElementObject& operator=(const CElementObject& other) override;

  // The style kind works on the style templates (the whole clip); the
  // motion kind is the motion library's.
  using CMotionClipObject::CopyFromTemplate;
  using CMotionClipObject::SaveAsTemplate;
  using CMotionClipObject::UpdateToTemplate;
  unsigned SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind) override;
  bool UpdateToTemplate(unsigned id, int kind) override;
  bool UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind) override;
  bool CopyFromTemplate(unsigned id, int kind) override;

  // Added operations, in slot order.
  // Gives the clip a style template: its objects and their motions.
  virtual bool ApplyTemplate(unsigned styleId);
  // Sound of one object (0 is the clip's own): whether it has sound,
  // whether that sound is on, and its volume in percent.
  virtual bool ObjectAudioExist(int object);
  virtual bool ObjectAudioValidate(int object);
  virtual bool SetObjectAudioValidate(bool on, int object);
  virtual bool SetObjectAudioVolume(int volume, int object);
  virtual int GetObjectAudioVolume(int object);
  // The clip itself moves: object 0 does not stay in one state.
  virtual bool MotionValidate();
  // A style is applied, or the clip has more than one object.
  virtual bool StyleValidate();
  // Back to the plain clip: one object, no motion, no style.
  virtual bool RestoreMotionClipObject();

  // The id of the style template applied last; 0 for none.
  unsigned GetStyleId();

 private:
  std::atomic<unsigned> styleId_{0};
};

// Starts the library (decoders and templates); later calls do nothing until
// OrvoDeinitializeMultiStyles, which releases what the start made. 1 on
// success.
QV_EXTERN_C QV_API int QV_STDCALL OrvoInitializeMultiStyles();
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeMultiStyles();

// Style templates by index (built-in ones first): 0, null or -1 outside
// them. Icon data is a new stream the caller frees with BKFreeMemoryStream.
QV_EXTERN_C QV_API int QV_STDCALL QVGetStyleTemplateCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetStyleTemplateName(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetStyleTemplateDesc(int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL QVGetStyleTemplateIconData(int index);
QV_EXTERN_C QV_API unsigned QV_STDCALL QVGetStyleTemplateID(int index);
QV_EXTERN_C QV_API int QV_STDCALL QVGetStyleTemplateObjectCount(int index);
