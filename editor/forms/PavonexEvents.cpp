// The main window's handling of the timeline's notices: load progress,
// changes, selection, clicks, the context menu and its commands, and the
// edit dispatch to the clip dialogs.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <random>

#include "Pavonex.h"
#include "QVTimeLine.h"
#include "QVTransition.h"
#include "kit/Bindings.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"

namespace {
// Timeline lengths count 10,000 units to the millisecond, so 25,000,000 units become 2,500 on the
// progress bar and 2 whole seconds in ShowStatus.
constexpr int64_t kUnitsPerMs = 10000;
constexpr int kMediaKind = 3;  // the media track's list kind in load notices
}  // namespace

// A static function has no window of its own, so user must be the TfrmPavonex pointer; a null user
// drops the notice.
void QV_STDCALL TfrmPavonex::TimeLineCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmPavonex*>(user)->HandleTimeLineEvent(code, param, value);
}

// What param holds depends on the code: a text pointer for 2000 and 2017, a percentage for 2015, a
// packed track and index for the selection and click codes. ref keeps only 32 bits, so the pointer
// codes must read param itself.
void TfrmPavonex::HandleTimeLineEvent(unsigned code, intptr_t param, int64_t value) {
  if (code < 2000 || code > 2017) return;
  const uint32_t ref = static_cast<uint32_t>(param);
  switch (code) {
    case 2000:
      // A loading thread: the caption is copied here and the box is queued to
      // the GUI thread, so a GUI thread that clears the track (and joins this
      // thread) cannot wait on a box that waits on it.
      if (eventsEnabled_ && param) {
        const QString file = QString::fromUtf16(reinterpret_cast<const char16_t*>(param));
        // The name is also remembered so that the video output window can be given the list
        // through UnloadedFiles().
        unloaded_.Add(file);
        kit::PostNotice(QString("Failed to load file %1").arg(file), "Warning", MB_ICONWARNING);
      }
      return;
    case 2009:
      // The 64-bit position travels as two halves, high in WPARAM and low in LPARAM, and the
      // receiver has to join them. Passing through uint32_t keeps a half such as 0x80000000 from
      // being sign-extended.
      Post(kMsgPlayPosition, static_cast<WPARAM>(static_cast<uint32_t>(HighDword(value))),
           static_cast<LPARAM>(static_cast<uint32_t>(LowDword(value))));
      return;
    case 2010:
      Post(kMsgPlayEnd);
      return;
    case 2015:
    case 2016:
    case 2017:
      LoadingNotice(code, param, value);
      return;
    case 2007:
      SelectionHandling(RefListType(ref), RefIndex(ref));
      return;
    case 2008:
      btnStyles->setEnabled(false);
      btnMotion->setEnabled(false);
      mediaSelected_ = false;
      selectedIndex_ = -1;
      if (windows.showTextEffect) windows.showTextEffect(this, -1);
      if (windows.showDecoration) windows.showDecoration(this, -1);
      lblSelStatus->clear();
      return;
    case 2011:
      ClickHandling(RefListType(ref), RefIndex(ref), value);
      return;
    case 2012:
      DoubleClickHandling(RefListType(ref), RefIndex(ref), value);
      return;
    case 2013:
      PopupTimeLineMenu(RefListType(ref), ValueX(value), ValueY(value));
      return;
    case 2014:
      // The index is tested here because EditMedia autosaves even when it is given a negative one.
      if (RefIndex(ref) >= 0) EditMedia(RefIndex(ref));
      return;
    default:  // 2001 .. 2006
      ChangeHandling(code, value);
      return;
  }
}

void TfrmPavonex::LoadingNotice(unsigned code, intptr_t param, int64_t value) {
  // Cleared ahead of the early returns, so the end of a load counts even with events off or no
  // loading window. Otherwise ChangeHandling would go on ignoring 2004 and 2005 as edits.
  if (code == 2016) openingViaOpen_ = false;
  if (!eventsEnabled_ || !loading_) return;
  const bool music = addingMusic_.load();
  // While music is being added, notices of either kind drive the loading window; at other times
  // only those of the media track do.
  if (!music && value != kMediaKind) return;
  switch (code) {
    case 2017:
      if (param) loading_->SetText(QString::fromUtf16(reinterpret_cast<const char16_t*>(param)));
      break;
    case 2015:
      loading_->SetPercent(static_cast<int>(param));
      break;
    case 2016:
      // Both flags are settled before the window closes, so code that runs on from the close finds
      // them up to date.
      if (music) addingMusic_ = false;
      if (value == kMediaKind) loadFinished_ = true;
      loading_->Close();
      break;
  }
}

void TfrmPavonex::ShowStatus(int64_t length) {
  lblStatus->setText(QString("Total Number of Media Files: %1/1024, Total Number of Music: %2/256, Length of Output "
                             "Video: %3")
                         .arg(KTGetElementCount(ListMedia, instance_))
                         .arg(KTGetElementCount(ListMusic, instance_))
                         .arg(SecondsToTimeText(length / 10000000)));
}

// Runs for codes 2001 to 2006 and brings the progress range, the empty state, the modified mark
// and the status bar in line with the new length.
void TfrmPavonex::ChangeHandling(unsigned code, int64_t length) {
  int64_t max = length / kUnitsPerMs;
  // An empty timeline, or one under a millisecond (9,999 / 10,000 gives 0), still gets a range of
  // 1; SetEmptyState below counts that 1 as empty.
  if (max <= 0) max = 1;
  // Tag is 1 only around SetMax, which lets code reacting to the bar tell this range change from a
  // move by the user.
  tbProgress->Tag = 1;
  tbProgress->SetMax(max);
  tbProgress->Tag = 0;
  SetEmptyState(max <= 1);
  // Asked on every change, whatever the code, because the call also clears the frames' flags.
  if (windows.takeEffectChanges && windows.takeEffectChanges(this)) MarkModified();
  // Changes reported while a project is being opened are part of the load, not edits.
  if ((code == 2004 || code == 2005) && !openingViaOpen_) MarkModified();
  ShowStatus(length);
  if (KTGetSelectIndex(ListMedia, instance_) < 0 && KTGetSelectIndex(ListMusic, instance_) < 0) lblSelStatus->clear();
}

// Only a media clip updates selectedIndex_ here. For the other tracks PopupTimeLineMenu sets it
// before a context command reads it.
void TfrmPavonex::SelectionHandling(int track, int index) {
  if (track == ListMedia && index >= 0) {
    const bool idle = btnPlay->Tag == 0 && btnRecord->Tag == 0;
    btnStyles->setEnabled(idle);
    btnMotion->setEnabled(idle);
    mediaSelected_ = true;
    selectedIndex_ = index;
    const WCHAR* name = KTGetMediaFileName(index, instance_);
    lblSelStatus->setText(name ? QString::fromUtf16(name) : QString());
  } else if (track == ListMusic && index >= 0) {
    const WCHAR* name = KTGetMusicFileName(index, instance_);
    lblSelStatus->setText(name ? QString::fromUtf16(name) : QString());
  } else {
    lblSelStatus->clear();
  }
}

// value packs the transition hit, its id and the click point. A click on a text or decoration
// refreshes its frame only when the panel is open on that page; opening the panel is left to the
// double-click.
void TfrmPavonex::ClickHandling(int track, int index, int64_t value) {
  if (index < 0) return;
  if (track == ListMedia && ValueTransitionHit(value)) {
    ShowTransitionChooser(ValueTransitionID(value), index, ValueX(value), ValueY(value));
    MarkModified();
  } else if (track == ListText && btnSize->Tag == 0 && pgcEffect->currentWidget() == tsTextEffect) {
    if (windows.showTextEffect) windows.showTextEffect(this, index);
  } else if (track == ListDecorate && btnSize->Tag == 0 && pgcEffect->currentWidget() == tsDecorate) {
    if (windows.showDecoration) windows.showDecoration(this, index);
  }
}

void TfrmPavonex::DoubleClickHandling(int track, int index, int64_t value) {
  switch (track) {
    case ListMedia:
      if (index < 0) {
        AddFiles(-1, false);
        AutoSave();
      } else if (!ValueTransitionHit(value)) {
        // No AutoSave follows here, since EditMedia does it itself.
        EditMedia(KTGetSelectIndex(ListMedia, instance_));
      }
      break;
    case ListMusic:
      if (index < 0) {
        // Set before AddFiles so that LoadingNotice already lets the music track's notices through
        // when loading starts; notice 2016 clears it.
        addingMusic_ = true;
        AddFiles(-1, true);
        AutoSave();
      } else {
        EditMusic(index);
        KTUpdateObject(index, ListMusic, instance_);
      }
      break;
    case ListText:
    case ListDecorate: {
      const bool text = track == ListText;
      if (index >= 0) {
        auto& show = text ? windows.showTextEffect : windows.showDecoration;
        if (show) show(this, index);
      }
      ShowEffectPage(text);
      if (btnSize->Tag != 0) ToggleEffectPanel();
      MarkModified();
      break;
    }
  }
}

// For a 300 by 200 chooser on a 1920 by 1080 screen, anchor (100, 500) gives left -50, raised to
// 0, and top 300; anchor x 1900 gives 1750, pulled back to 1620.
QPoint TfrmPavonex::PlaceChooser(QPoint anchor, QSize chooser, QSize screen) {
  int left = anchor.x() - chooser.width() / 2;
  int top = anchor.y() - chooser.height();
  if (left < 0) left = 0;
  if (left + chooser.width() > screen.width()) left = screen.width() - chooser.width();
  if (top < 0) top = 0;
  return {left, top};
}

void TfrmPavonex::ShowTransitionChooser(int id, int index, int x, int y) {
  if (!chooser_ && windows.makeTransitionChooser) chooser_ = windows.makeTransitionChooser(this);
  if (!chooser_) return;
  const QPoint anchor = pnlTimeline->mapToGlobal(QPoint(x, y));
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // With no screen known, a size of 65,536 each way in effect switches off the right-hand limit.
  chooser_->move(PlaceChooser(anchor, chooser_->size(), s ? s->geometry().size() : QSize(1 << 16, 1 << 16)));
  if (windows.runTransitionChooser) windows.runTransitionChooser(chooser_, index, id);
}

void TfrmPavonex::PopupTimeLineMenu(int track, int x, int y) {
  selectedTrack_ = track;
  const int i = KTGetSelectIndex(static_cast<ListType>(track), instance_);
  // With nothing selected on the track no menu appears, and selectedIndex_ keeps its earlier
  // value.
  if (i == -1) return;
  selectedIndex_ = i;
  static const char* const kDeleteAll[] = {"&Delete All Media", "&Delete All Music", "&Delete All Text",
                                           "&Delete All Decoration"};
  // track indexes the captions directly, so their order must follow the ListType values.
  if (track >= 0 && track <= 3) miDeleteAll->setText(kDeleteAll[track]);
  if (track == ListMedia) {
    btnStyles->setEnabled(true);
    btnMotion->setEnabled(true);
  }
  miInsert->setEnabled(track == ListMedia || track == ListMusic);
  for (QAction* a : {miApplyEffectToAll, miApplyDurationToAll, miApplySettingsToAll, miRandomEffect, miRandomEffectToAll})
    a->setEnabled(track == ListMedia);
  miDelete->setEnabled(selectedIndex_ >= 0);
  popupMenu(pmTimeLine, pnlTimeline->mapToGlobal(QPoint(x, y)));
}

void TfrmPavonex::RandomEffect() {
  const int n = OrvoGetFavoriteTransitionCount();
  if (n <= 0) return;
  static std::mt19937 rng;
  rng.seed(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
  // At least 1, because the distribution below needs an upper bound that is not under 0.
  const int64_t uptime = std::max<int64_t>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  const int64_t r = std::uniform_int_distribution<int64_t>(0, uptime - 1)(rng);
  // The remainder brings the draw into the favourites: a draw of 1003 with 10 favourites picks
  // entry 3.
  const int id = OrvoGetFavoriteTransitionID(static_cast<int>(r % n));
  // An id of 0 is replaced by 1 before it is set on the clip.
  KTSetTransitionID(selectedIndex_, static_cast<unsigned>(id == 0 ? 1 : id), instance_);
  MarkModified();
}

void TfrmPavonex::ContextCommand(QAction* item) {
  // Copied first, because a timeline notice during a command can change the members; 2008, for
  // one, sets selectedIndex_ to -1.
  const int track = selectedTrack_, index = selectedIndex_;
  if (item == miEdit) {
    if (track == ListMedia) {
      EditMedia(index);
    } else if (track == ListMusic) {
      EditMusic(index);
    } else {
      if (track == ListText && windows.showTextEffect) windows.showTextEffect(this, index);
      ShowEffectPage(track == ListText);
      if (btnSize->Tag != 0) ToggleEffectPanel();
    }
    MarkModified();
  } else if (item == miInsert) {
    if (track == ListMedia) {
      AddFiles(index, false);
    } else if (track == ListMusic) {
      addingMusic_ = true;
      AddFiles(index, true);
    }
  } else if (item == miApplyEffectToAll || item == miApplyDurationToAll || item == miApplySettingsToAll) {
    if (index < 0) return;
    // The flags are bits: 1 for the effect, 2 for the duration, and 3 for both together.
    const unsigned flags = item == miApplyEffectToAll ? 1 : item == miApplyDurationToAll ? 2 : 3;
    KTApplyToAll(index, flags, instance_);
    MarkModified();
  } else if (item == miRandomEffect) {
    RandomEffect();
  } else if (item == miRandomEffectToAll) {
    KTRandomMediaTransition(instance_);
    MarkModified();
    AutoSave();
  } else if (item == miDelete) {
    // This acts on the timeline's own selection, not on the copied index.
    KTDeleteSelected(instance_);
    MarkModified();
  } else if (item == miDeleteAll) {
    switch (track) {
      case ListMedia: KTClearMedia(instance_); break;
      case ListMusic: KTClearMusic(instance_); break;
      case ListText: KTClearTextEffect(instance_); break;
      case ListDecorate: KTClearDecorate(instance_); break;
    }
    MarkModified();
  }
}

void TfrmPavonex::EditMedia(int index) {
  if (index >= 0) {
    switch (KTGetMediaType(index, instance_)) {
      case 0:
      case 1:
        if (windows.editImage) windows.editImage(this, index);
        MarkModified();
        break;
      case 2:
        if (windows.editVideo && windows.editVideo(this, index) == mrOk) MarkModified();
        break;
      default:
        break;
    }
  }
  // Reached on every path, including a cancelled dialog, an unhandled media type and a negative
  // index.
  AutoSave();
}

void TfrmPavonex::EditMusic(int index) {
  // A missing dialog counts as not confirmed, so the project stays unmarked, yet the autosave
  // still runs.
  if (windows.editMusic && windows.editMusic(this, index) == mrOk) MarkModified();
  AutoSave();
}
