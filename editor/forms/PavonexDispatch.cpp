// The windows the main window opens, one entry each. A window that is not
// built yet leaves its entry empty, and its command does only the main
// window's own steps.
// To plug a window in, fill its entry here; nothing else in the main window
// needs to change.
#include "FraDecorate.h"
#include "FraTextEffect.h"
#include "HandOver.h"
#include "ImageProcessing.h"
#include "MediaExplorer.h"
#include "Motion1.h"
#include "MusicEdt.h"
#include "Pavonex.h"
#include "QVTimeLine.h"
#include "Styles1.h"
#include "TransitionSel.h"
#include "VideoOut.h"
#include "VideoProcessing.h"

namespace {
TFraTextEffect* TextFrame(TfrmPavonex* main) { return main->findChild<TFraTextEffect*>("FraTextEffect1"); }
TfraDecorate* DecorateFrame(TfrmPavonex* main) { return main->findChild<TfraDecorate*>("fraDecorate1"); }
}  // namespace

TEditorWindows EditorWindows() {
  TEditorWindows w;

  // Clip dialogs.
  w.editVideo = [](TfrmPavonex* main, int index) { return EditVideoClip(main, main->GetTimeLineInstance(), index); };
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

  // Effect dialogs: the clip's element is edited in place; the main window
  // marks OK as a change and refreshes the clip.
  w.styles = [](TfrmPavonex* main, CMultiTransitionObject* clip, const QString& mediaFolder) {
    TfrmStyles1 dlg(main);
    if (!mediaFolder.isEmpty()) dlg.SetFileFolder(mediaFolder);
    dlg.SetMediaFilter(MediaFileFilter());
    dlg.SetStyleObject(clip);
    return dlg.ShowModal();
  };
  w.motion = [](TfrmPavonex* main, CMultiTransitionObject* clip) {
    TfrmMotion1 dlg(main);
    dlg.SetMotionObject(clip);
    return dlg.ShowModal();
  };

  // Output: the video file, the DVD program, the media explorer.
  w.videoOut = [](TfrmPavonex* main, const QString& projectPath) {
    RunVideoOut(main, main->GetTimeLineInstance(), projectPath, main->UnloadedFiles());
  };
  w.handOver = [](TfrmPavonex* main) { CreateDVD(main); };
  w.openReceived = [](TfrmPavonex* main, const QString& path) { ReceiveProject(main, path); };
  w.mediaExplorer = [](TfrmPavonex* main, CClipList* list, bool& changed) {
    return RunMediaExplorer(main, list, changed);
  };

  // The transition popup, made once and placed by the main window.
  w.makeTransitionChooser = [](TfrmPavonex* main) -> QWidget* {
    return new TfrmTransition(main, main->GetTimeLineInstance());
  };
  w.runTransitionChooser = [](QWidget* chooser, int index, int id) {
    static_cast<TfrmTransition*>(chooser)->Offer(index, id);
  };

  // Effect frames. Adding a caption or a decoration shows the timeline in
  // its timeline mode.
  w.makeTextEffectFrame = [](TfrmPavonex* main, QWidget* page) -> QWidget* {
    auto* frame = new TFraTextEffect(page);
    auto toTimeline = [main] { main->SwitchToTimelineMode(); };
    QObject::connect(frame->btnAdd, &QAbstractButton::clicked, main, toTimeline);
    QObject::connect(frame->btnUpdate, &QAbstractButton::clicked, main, toTimeline);
    QObject::connect(frame->lbTextEffect, &QListWidget::itemDoubleClicked, main, toTimeline);
    QObject::connect(frame->btnCustomizeTemplate, &QAbstractButton::clicked, main, [main, frame] {
      if (frame->CustomizeConfirmed) main->SwitchToTimelineMode();
    });
    return frame;
  };
  w.makeDecorateFrame = [](TfrmPavonex* main, QWidget* page) -> QWidget* {
    auto* frame = new TfraDecorate(page);
    QObject::connect(frame->btnAdd, &QAbstractButton::clicked, main, [main] { main->SwitchToTimelineMode(); });
    return frame;
  };
  w.attachEffectFrames = [](TfrmPavonex* main, CTimeLineInstance* instance) {
    if (auto* text = TextFrame(main)) text->AttachTimeline(instance);
    if (auto* decorate = DecorateFrame(main)) decorate->AttachTimeline(instance);
  };
  w.releaseEffectFrames = [](TfrmPavonex* main) {
    if (auto* decorate = DecorateFrame(main)) decorate->ReleasePicker();
  };
  w.showTextEffect = [](TfrmPavonex* main, int index) {
    if (auto* text = TextFrame(main)) text->ShowTextEffect(index);
  };
  w.showDecoration = [](TfrmPavonex* main, int index) {
    if (auto* decorate = DecorateFrame(main)) decorate->ShowDecoration(index);
  };
  w.takeEffectChanges = [](TfrmPavonex* main) {
    TFraTextEffect* text = TextFrame(main);
    TfraDecorate* decorate = DecorateFrame(main);
    const bool changed = (text && text->Changed) || (decorate && decorate->Changed);
    if (text) text->Changed = false;
    if (decorate) decorate->Changed = false;
    return changed;
  };
  return w;
}
