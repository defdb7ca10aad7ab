#pragma once
// The 3D transitions: A and B as textured rectangles that turn, fold or
// ripple in perspective, drawn with the library's 3D context and read back
// into the result frame. Opaque black wherever no rectangle covers.
#include <array>

#include "TransitionTypes.h"

bool QV_STDCALL Render3DRotate(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DRotateTwoDoors(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DRotateDbl(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DRotateCurtain(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DOpenDoor(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DCloseDoor(const tagTransitionFrames* frames, int64_t duration, int64_t position);
bool QV_STDCALL Render3DWaterWave(const tagTransitionFrames* frames, int64_t duration, int64_t position);

// The family's renderers by catalogue id, for the catalogue to register.
struct D3DTransitionRow {
  int32_t id;
  TransitionProc render;
};

inline constexpr std::array<D3DTransitionRow, 7> kD3DTransitionRows = {{
    {400, Render3DRotate},
    {401, Render3DRotateTwoDoors},
    {4000, Render3DRotateDbl},
    {4002, Render3DRotateCurtain},
    {403, Render3DOpenDoor},
    {404, Render3DCloseDoor},
    {405, Render3DWaterWave},
}};
