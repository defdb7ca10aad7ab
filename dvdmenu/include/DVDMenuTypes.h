#pragma once
// Records shared by menu pages, the menu resource library and its store,
// and the output engine: button rectangles, page texts and title frames,
// the store's item records, and the small enumerations of a DVD project.
#include <cstdint>
#include <vector>

#include "OrvoTypes.h"
#include "VideoFrame.h"
#include "win32/wintypes.h"

enum DVDStandard { DVDStandardPAL = 0, DVDStandardNTSC = 1, DVDStandardSECAM = 2 };
enum DVDAspect { DVDAspectWide = 1, DVDAspectNormal = 2 };
enum AudioCodeID { AudioCodeMP2 = 0, AudioCodeAC3 = 2 };
enum DVDPlayType { DVDPlayTitle = 0, DVDPlayMenu = 1 };
enum DVDNotifyCode { DVDNotifyMenuChanged = 1000, DVDNotifyPosition = 1002, DVDNotifyPlaySwitched = 1003 };

// The lists of the menu resource library.
enum MenuResourceKind : unsigned {
  MenuWideBackground = 0,
  MenuNormalBackground = 1,
  MenuTitleFrame = 2,
  MenuWideLayout = 3,
  MenuNormalLayout = 4,
  MenuPlayButton = 5,
  MenuPreviousButton = 6,
  MenuNextButton = 7,
};

// Built-in pictures of the library, and the two ids that name no picture.
enum MenuBuiltInId : int {
  kMenuWideBackgroundId = -3,
  kMenuNormalBackgroundId = -4,
  kMenuTitleFrameId = -5,
  kMenuPlayButtonId = -6,
  kMenuPreviousButtonId = -7,
  kMenuNextButtonId = -8,
  kMenuNoLayoutIcon = -9,
  kMenuNoTemplateIcon = -10,
};

// A rectangle in whole pixels (16 bytes).
struct SpumuxButton {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  bool operator==(const SpumuxButton&) const = default;
};
static_assert(sizeof(SpumuxButton) == 16);

// One text of a page (1120 bytes, identical in memory and in records).
struct MenuText {
  WCHAR caption[512];
  tagOrvoFont font;
  OrvoPoint pos;
};
static_assert(sizeof(MenuText) == 1120);

// One title frame of a page. Stored as 592 bytes (the image slot as 48
// zero bytes); in memory the slot is the wider 64-bit frame record.
struct MenuFrameItem {
  int32_t id;
  WCHAR path[260];
  SpumuxButton rect;
  int32_t padding;
  tagVideoFrame image;
};

// Items of the resource library's lists.
struct MenuImageEntry {
  int32_t id;
  int32_t resourceId;
  bool operator==(const MenuImageEntry&) const = default;
};

struct MenuFrameEntry {
  int32_t id;
  int32_t resourceId;
  SpumuxButton area;  // inner picture area; zero width or height: the whole image
  bool operator==(const MenuFrameEntry&) const = default;
};

struct MenuButtonEntry {
  int32_t id;
  int32_t resourceId;
  uint8_t reserved[16];
  bool operator==(const MenuButtonEntry&) const = default;
};

// Saved positions of frames and buttons, in the 720 x 480 space.
struct MenuLayout {
  int32_t id;
  int32_t iconId;  // kMenuNoLayoutIcon: none
  int32_t frameCount;
  OrvoPoint frames[16];
  OrvoPoint play;
  OrvoPoint previous;
  OrvoPoint next;
};

// One picture slot of a template: an image id and its rectangle.
struct MenuTemplateItem {
  int32_t id;
  SpumuxButton rect;
};

// A whole saved page, in the 720 x 480 space, with its texts.
struct MenuTemplate {
  int32_t id;
  int32_t iconId;  // the template id, or kMenuNoTemplateIcon
  int32_t backgroundId;
  uint32_t backgroundColor;
  int32_t frameCount;
  MenuTemplateItem frames[16];
  MenuTemplateItem play;
  MenuTemplateItem previous;
  MenuTemplateItem next;
  std::vector<MenuText> texts;
};
