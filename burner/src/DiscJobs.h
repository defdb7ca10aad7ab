#pragma once
// The disc jobs: erase, ISO image and burn, each run to its end on the
// caller's thread.
#include "DeviceFinder.h"

int EraseDisc(CDeviceFinder& finder, int index, NotifyCallback callback, void* user);
int CreateIsoImage(CDeviceFinder& finder, const WCHAR* isoPath, const WCHAR* const* paths, int count,
                   NotifyCallback callback, void* user, int joliet, const WCHAR* volumeLabel);
int BurnData(CDeviceFinder& finder, int index, const WCHAR* const* paths, int count, NotifyCallback callback,
             void* user, int mode, const WCHAR* volumeLabel);
