#pragma once
// Templates: named motions (one object) or styles (several objects), with a
// description and an icon. Built-in templates have ids below
// kFirstUserTemplateId; user templates get ids from it on and live in a
// store file beside the library (per-user when that folder is read-only).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MotionClipObject.h"

class CQVMemoryStream;

namespace motiondef {

struct MotionTemplate {
  unsigned id = 0;
  std::u16string name;
  std::u16string description;
  CMotionContext body;
  std::vector<unsigned char> icon;  // picture file bytes (PNG or JPEG)
};

class QV_API CMotionTemplateStore {
 public:
  // builtIns makes the built-in templates on first use; storeName is the
  // store file's name in the folder beside module.
  CMotionTemplateStore(std::function<std::vector<MotionTemplate>()> builtIns, std::string storeName, HMODULE module);
  ~CMotionTemplateStore();
  CMotionTemplateStore(const CMotionTemplateStore&) = delete;
  CMotionTemplateStore& operator=(const CMotionTemplateStore&) = delete;

  // Built-in templates first, then the user's in the order saved. Pointers
  // stay valid until Release, even across Update and Delete.
  int Count();
  const MotionTemplate* At(int index);
  const MotionTemplate* Find(unsigned id);
  int IndexOf(unsigned id);  // -1 when absent
  // The facts the flat calls give by index: null, 0 or -1 outside the list.
  // The icon is a new stream the caller frees with BKFreeMemoryStream.
  const WCHAR* NameAt(int index);
  const WCHAR* DescriptionAt(int index);
  unsigned IdAt(int index);
  int ObjectCountAt(int index);
  CQVMemoryStream* NewIconStreamAt(int index);

  // A new user template; its id, or 0 when the store cannot be written (a
  // damaged store is never overwritten).
  unsigned Add(std::u16string name, std::u16string description, std::vector<unsigned char> icon,
               CMotionContext body);
  // Changes what is given of a user template; built-in ones are refused.
  bool Update(unsigned id, const std::u16string* name, const std::vector<unsigned char>* icon,
              const CMotionContext* body);
  bool Delete(unsigned id);

  // Loads the templates now (they load on first use anyway).
  void Load();
  // Forgets every template; the next use loads them again.
  void Release();
  // Reads and writes the store file in folder instead (tests).
  void SetFolder(const std::string& folder);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// This library's motion templates ("MotionTemplates.dat").
QV_API CMotionTemplateStore& MotionTemplates();

// The bytes of a picture file that decodes, for an icon; false otherwise.
QV_API bool ReadIconFile(const WCHAR* path, std::vector<unsigned char>& bytes);
// A 120 x 90 PNG of the template at the middle of its span: each object a
// shaded card over a dark ground.
QV_API std::vector<unsigned char> DrawTemplateIcon(const CMotionContext& body);

}  // namespace motiondef
