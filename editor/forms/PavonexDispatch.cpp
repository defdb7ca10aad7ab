// The windows the main window opens, one entry each. A window that is not
// built yet leaves its entry empty (or, for the effect frames, a plain frame
// of the right name), and its command does only the main window's own steps.
// To plug a window in, fill its entry here; nothing else in the main window
// needs to change.
#include "ImageProcessing.h"
#include "MusicEdt.h"
#include "Pavonex.h"
#include "QVTimeLine.h"
#include "VideoProcessing.h"

TEditorWindows EditorWindows() {
  TEditorWindows w;

  // Clip dialogs.
  w.editVideo = [](TfrmPavonex* main, int index) {
    return EditVideoClip(main, main->GetTimeLineInstance(), index);
  };
  w.editMusic = [](TfrmPavonex* main, int index) {
    TfrmMusicEdt dlg(main);
    const WCHAR* name = KTGetMusicFileName(index, main->GetTimeLineInstance());
    dlg.LoadTimelineMusic(index, name ? QString::fromUtf16(name) : QString(), main->GetTimeLineInstance());
    return dlg.ShowModal();
  };
  w.editImage = [](TfrmPavonex* main, int index) {
    CTimeLineInstance* instance = main->GetTimeLineInstance();
    return EditImageClips(main, instance, index, KTGetElementCount(ListMedia, instance));
  };

  // Effect dialogs and windows: w.styles, w.motion, w.mediaExplorer,
  // w.videoOut, w.handOver, w.openReceived, w.makeTransitionChooser and
  // w.runTransitionChooser.

  // Effect frames: plain frames of the right names until the frames exist.
  w.makeTextEffectFrame = [](TfrmPavonex*, QWidget* page) -> QWidget* { return new TKitFrame(page, "FraTextEffect1"); };
  w.makeDecorateFrame = [](TfrmPavonex*, QWidget* page) -> QWidget* { return new TKitFrame(page, "fraDecorate1"); };
  return w;
}
