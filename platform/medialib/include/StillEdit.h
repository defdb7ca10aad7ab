#pragma once
// The edits of a still picture or a solid colour, made in the still-image
// editor and kept by the clip: quarter turns and a mirror, a crop, a list of
// bitmap effects and texts, all in fractions of the picture so they hold at
// any size. The clip draws them on every frame and thumbnail, and the editor
// draws through the same code, so both show the same picture.
//
// Still edit data travels behind the same opaque handle as the video edit
// context (KTGetMediaEditData, KTSetMediaEditData); MBGetEditDataKind tells
// the two apart and MBFreeVideoEditContext frees either.
#include <cstdint>
#include <string>
#include <vector>

#include "OrvoTypes.h"
#include "VideoEditContext.h"
#include "win32/wintypes.h"

struct tagVideoFrame;

constexpr int kMaxStillTexts = 256;
constexpr int kMaxStillTextChars = 1023;

// One text on the picture.
struct QV_API tagStillText {
  std::u16string text;
  tagOrvoFont font{};      // face, colour (alpha is the opacity) and style; size as the user set it
  double x = 0.5, y = 0.5;  // centre of the text, fractions of the edited picture
  double height = 0.05;    // height of a line over the edited picture's height
  bool operator==(const tagStillText& o) const;
};

struct QV_API tagStillEdit {
  int turns = 0;        // quarter turns clockwise, 0..3, applied first
  bool mirror = false;  // then mirrored left to right
  bool cropValid = false;
  OrvoClipRect crop{0, 0, 1, 1};  // fractions of the turned picture
  std::vector<tagVideoEffectEntry> effects;  // in order, over the cropped picture
  std::vector<tagStillText> texts;           // over the effects
  bool operator==(const tagStillEdit& o) const;
};

enum EditDataKind { EditDataNone = 0, EditDataVideo = 1, EditDataStill = 2 };

// The kind of an edit data handle (EditDataNone for null or an unknown block).
QV_API int MBGetEditDataKind(void* data);
// A new, empty still edit handle; free it with MBFreeVideoEditContext.
QV_API void* MBMallocStillEditData();
// A new copy of a handle of either kind (null for null or an unknown block).
QV_API void* MBCloneEditData(void* data);
// Reads or replaces the edits behind a still handle. A handle of another
// kind is refused (false and one log line); what is set is kept in range.
QV_API bool MBGetStillEdit(void* data, tagStillEdit& out);
QV_API bool MBSetStillEdit(void* data, const tagStillEdit& edit);

// The edited picture's size for a source of srcW x srcH (fractions kept).
QV_API void MBStillEditSize(const tagStillEdit& edit, double srcW, double srcH, double& width, double& height);
// A quarter turn of the edited picture (1 clockwise, 3 the other way) or a
// flip (horizontal or vertical), carrying the crop and the texts along so
// the picture looks turned or flipped as a whole.
QV_API void MBTurnStillEdit(tagStillEdit& edit, int quarterTurns, double srcW, double srcH);
QV_API void MBFlipStillEdit(tagStillEdit& edit, bool vertical);

// Where a text lies on the edited picture of pictureW x pictureH pixels, in
// fractions of it (for hit tests and selection frames).
QV_API OrvoClipRect MBStillTextArea(const tagStillText& text, int pictureW, int pictureH);

// What MBDrawStillEdit draws beyond the turn and mirror.
enum StillStage : unsigned {
  StillStageCrop = 1,
  StillStageEffects = 2,
  StillStageTexts = 4,
  StillStageAll = 7,
};
// Draws source with the edits into the whole of out (the caller chooses
// out's size, normally the edited aspect). Without StillStageCrop the whole
// turned picture fills out and the texts are left out. False for unusable
// frames; an effect that does not run leaves its stage out and gives false.
QV_API bool MBDrawStillEdit(const tagVideoFrame& source, const tagStillEdit& edit, tagVideoFrame& out,
                            unsigned stages = StillStageAll);
