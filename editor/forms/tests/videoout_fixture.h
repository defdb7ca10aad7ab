#pragma once
// What the video output window tests that run the real engine share.
#include "VideoOut.h"

// Picks the smallest frame size the window's codec offers, which keeps a
// real run short.
inline void ChooseSmallestResolution(TfrmVideoOut* out) {
  int smallest = 0;
  for (int i = 0; i < out->cmbResolution->count(); ++i) {
    int h = 0, w = 0, bh = 0, bw = 0;
    out->Reader()->GetResolution(out->cmbVideoCodecName->currentIndex(), i, h, w);
    out->Reader()->GetResolution(out->cmbVideoCodecName->currentIndex(), smallest, bh, bw);
    if (w * h < bw * bh) smallest = i;
  }
  out->cmbResolution->setCurrentIndex(smallest);
}
