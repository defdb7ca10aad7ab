#pragma once
// The media explorer: the timeline's media track as a large grid of
// thumbnails in which the user adds, inserts, deletes, clears, sorts and
// views clips. It works on the track's clip list directly; the main window
// reads Changed() after the window closes.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSize>
#include <functional>
#include <vector>

#include "FileLoading.h"
#include "ExplorerView.h"
#include "kit/FocusPanel.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"
#include "win32/notify.h"

struct ExplorerInstance;

class TfrmMediaExplorer : public TSkinForm {
 public:
  explicit TfrmMediaExplorer(QWidget* owner);
  ~TfrmMediaExplorer() override;

  // The list to show (the media track's). Set before the show.
  void SetClipList(CClipList* list) { list_ = list; }
  // True when the user changed the track: adds, deletes, clears, and any
  // other difference between the track's items now and at the show.
  bool Changed() const;
  // The explorer's creation record for the current list and panel.
  tagExplorerInstanceInfo CreationRecord();
  static void QV_STDCALL ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);

  // ---- commands ----
  void AddFiles(int index);  // index < 0: append
  void AddColor(int index);  // index < 0: append
  void DeleteSelected();
  void Clear();
  void SortBy(QAction* item);
  void SetViewStyle(QAction* item);
  void CloseExplorer();
  // Places a window as large as the screen inside the available area.
  void FitToScreen();

  ExplorerInstance* Explorer() const { return explorer_; }
  TfrmFileLoading* LoadingWindow() const { return loading_; }
  QString MediaFolder() const { return mediaFolder_; }
  int SortCounter() const { return sortCounter_; }
  QSize ThumbnailSize() const { return thumbnail_; }
  // Menus pop up through this (tests record them instead).
  std::function<void(QMenu*, QPoint)> popupMenu;

  // ---- controls ----
  QLabel *imgTitle, *lblTitle, *imgToolBar;
  TPictureButton *btnMinimize, *btnMaximize, *btnClose;
  TPictureButton *btnAddFile, *btnAddColor, *btnDelete, *btnMin, *btnMax, *btnSortBy, *btnViewStyle;
  TOrvoTrackBar* tbThumbnailSize;
  TFocusPanel* pnlMediaList;
  QMenu *ppSortBy, *ppExplorer, *pmViewStyle, *miSortByMenu;
  QAction *miFileName, *miTakeTime, *miModifyDate, *miFileSize;
  QAction *miAddFile, *miAddColor, *miInsertFile, *miInsertColor, *miDelete, *miClear;
  QAction *miSortFileName, *miSortTakeTime, *miSortModifyDate, *miSortFileSize;
  QAction *miDetail, *miNormal, *miOnlyThumbnail;

 protected:
  void FormShow() override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Notice(unsigned code, intptr_t param, int64_t value);
  void ToggleMaximised();
  std::vector<CElementObject*> Items() const;

  CClipList* list_ = nullptr;
  ExplorerInstance* explorer_ = nullptr;
  TfrmFileLoading* loading_ = nullptr;
  QString mediaFolder_;
  bool changed_ = false;
  std::vector<CElementObject*> itemsAtShow_;
  std::vector<CElementObject*> itemsAtClose_;
  bool closed_ = false;
  int sortCounter_ = 0;  // the sort menu's tag: one counter for all keys
  int popupTag_ = -1;    // the item the context menu was opened on
  QSize thumbnail_;
};

// The main window's explorer command: modal over the media track; changed
// tells whether the track changed. Returns the modal result.
int RunMediaExplorer(QWidget* owner, CClipList* list, bool& changed);
