#pragma once
// Shared pieces of the menu library's tests: records with every field
// set, and the bytes of an index.
#include <cstring>
#include <string>
#include <vector>

#include "ElementObject.h"
#include "MenuResMgr.h"
#include "QVMemoryStream.h"
#include "ResourceLoad.h"
#include "win32/wstring.h"

namespace menutest {

inline MenuText Text(const char* caption, double x, double y) {
  MenuText t{};
  const std::u16string c = win32::FromUtf8(caption);
  std::memcpy(t.caption, c.data(), c.size() * 2);
  std::memcpy(t.font.face, u"DejaVu Sans", 24);
  t.font.size = 24;
  t.font.color = 0xFFFFEE20;
  t.font.style = 1;
  t.pos = {x, y};
  return t;
}

// A template whose every field differs from zero, with texts.
inline MenuTemplate Template(int id, int frames, int texts) {
  MenuTemplate t{};
  t.id = id;
  t.iconId = kMenuNoTemplateIcon;
  t.backgroundId = kMenuWideBackgroundId;
  t.backgroundColor = 0xFF102030;
  t.frameCount = frames;
  for (int i = 0; i < 16; ++i) t.frames[i] = {kMenuTitleFrameId, {10 + i, 20 + i, 160, 120}};
  t.play = {kMenuPlayButtonId, {300, 400, 28, 17}};
  t.previous = {kMenuPreviousButtonId, {7, 400, 89, 17}};
  t.next = {kMenuNextButtonId, {630, 400, 63, 16}};
  for (int i = 0; i < texts; ++i) t.texts.push_back(Text("Caption", 12.5 + i, 1.0 / 3 + i));
  return t;
}

inline MenuLayout Layout(int id, int frames) {
  MenuLayout l{};
  l.id = id;
  l.iconId = kMenuNoLayoutIcon;
  l.frameCount = frames;
  for (int i = 0; i < 16; ++i) l.frames[i] = {0.1 * i + 1.0 / 7, 100.0 / 3 + i};
  l.play = {300.3, 400.7};
  l.previous = {7.0 / 9, 401.25};
  l.next = {630.125, 399.999};
  return l;
}

inline std::vector<uint8_t> IndexOf(CMenuResMgr& mgr) {
  CQVMemoryStream s;
  mgr.WriteIndexStream(&s);
  const auto* p = static_cast<const uint8_t*>(s.GetData());
  return std::vector<uint8_t>(p, p + s.GetLength());
}

// The record an object writes.
inline std::vector<uint8_t> RecordOf(CMBPersistence& p) {
  CQVMemoryStream s;
  p.WriteToStream(&s);
  const auto* d = static_cast<const uint8_t*>(s.GetData());
  return std::vector<uint8_t>(d, d + s.GetLength());
}

inline bool ReadIndexBytes(CMenuResMgr& mgr, const std::vector<uint8_t>& bytes) {
  CQVMemoryStream s(bytes.data(), int(bytes.size()));
  return mgr.ReadIndexStream(&s);
}

// The bytes of a store entry; empty when it is missing.
inline std::vector<uint8_t> StoredEntry(const std::string& store, unsigned id) {
  CResourceLoad file(win32::FromUtf8(store).c_str());
  CQVMemoryStream s;
  if (!file.LoadResource(id, &s)) return {};
  const auto* p = static_cast<const uint8_t*>(s.GetData());
  return std::vector<uint8_t>(p, p + s.GetLength());
}

inline void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }

// Offsets in the index of a library without templates.
constexpr size_t kWideBackCount = 28 + 8 + 28 + 8 + 32;
constexpr size_t kNormalBackCount = kWideBackCount + 4 + 8 + 32;

}  // namespace menutest
