// Builds without the window layer play without pictures.
#include "Player.h"

namespace playerex {
HWND CreateView(HWND, Player*) { return nullptr; }
void DestroyView(HWND) {}
}  // namespace playerex
