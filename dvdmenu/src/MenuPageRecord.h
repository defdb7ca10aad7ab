#pragma once
// A "Menu Document" record as read, before a page takes it.
#include <cstdint>
#include <memory>
#include <vector>

#include "ClipObject.h"
#include "DVDMenuTypes.h"

struct MenuPageRecord {
  struct ButtonRecord {
    int32_t id = 0;
    WCHAR path[260] = {};
    SpumuxButton rect{};
  };
  uint32_t templateId = 0;
  int32_t aspect = 0;
  int32_t bgId = 0;
  WCHAR bgPath[260] = {};
  uint32_t color = 0;
  std::vector<MenuFrameItem> frames;
  ButtonRecord buttons[3];  // play, previous, next
  bool previousValid = false;
  bool nextValid = false;
  WCHAR musicPath[260] = {};
  std::unique_ptr<CClipObject> music;
  std::vector<MenuText> texts;
  WCHAR outFile[260] = {};
};
