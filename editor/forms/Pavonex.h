#pragma once
// The slideshow editor's main window: the preview and the timeline of one
// project, the effect panel, the toolbar, the File and Help menus, the
// timeline's context menu and the status bar. Most commands are timeline
// calls or open another window; those windows are reached through
// TEditorWindows (PavonexDispatch.cpp), so each can be plugged in alone.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <atomic>
#include <functional>

#include "FileLoading.h"
#include "kit/FocusPanel.h"
#include "kit/PXConst.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"

class CTimeLineInstance;
class CMultiTransitionObject;
class CClipList;
class TfrmPavonex;

// Messages the main window posts to itself.
constexpr UINT kMsgPlayPosition = 11024;
constexpr UINT kMsgPlayEnd = 11025;
constexpr UINT kMsgShowLoading = 11026;
constexpr UINT kMsgOpenReceived = 11027;

// The windows the main window opens, each one call. A dialog's call returns
// its modal result (mrOk marks the project modified). The defaults are in
// PavonexDispatch.cpp; until a window exists there, its call does nothing
// and the command does only the main window's own steps.
struct TEditorWindows {
  std::function<int(TfrmPavonex*, int index)> editImage;  // image or colour clip
  std::function<int(TfrmPavonex*, int index)> editVideo;  // video clip (writes the clip back itself)
  std::function<int(TfrmPavonex*, int index)> editMusic;  // music item
  std::function<int(TfrmPavonex*, CMultiTransitionObject* clip, const QString& mediaFolder)> styles;
  std::function<int(TfrmPavonex*, CMultiTransitionObject* clip)> motion;
  // The media explorer over the media list; sets changed when it changed it.
  std::function<int(TfrmPavonex*, CClipList* list, bool& changed)> mediaExplorer;
  // The video output window, modal, for the project path.
  std::function<void(TfrmPavonex*, const QString& projectPath)> videoOut;
  // Sends the (saved) project to the DVD authoring program.
  std::function<void(TfrmPavonex*)> handOver;
  // Opens a path the DVD authoring program sent (message 11027).
  std::function<void(TfrmPavonex*, const QString& path)> openReceived;
  // The transition chooser: made once (owner the main window); then, for a
  // click on clip index's transition id: set index, show, stop, select, play.
  std::function<QWidget*(TfrmPavonex*)> makeTransitionChooser;
  std::function<void(QWidget* chooser, int index, int id)> runTransitionChooser;
  // The effect frames on their pages (made in the constructor).
  std::function<QWidget*(TfrmPavonex*, QWidget* page)> makeTextEffectFrame;
  std::function<QWidget*(TfrmPavonex*, QWidget* page)> makeDecorateFrame;
  std::function<void(TfrmPavonex*, CTimeLineInstance*)> attachEffectFrames;  // after the instance is made
  std::function<void(TfrmPavonex*)> releaseEffectFrames;                    // first step of the destroy
  std::function<void(TfrmPavonex*, int index)> showTextEffect;              // -1: none
  std::function<void(TfrmPavonex*, int index)> showDecoration;              // -1: none
  // True when either frame changed the project since the last call
  // (the call clears the frames' flags).
  std::function<bool(TfrmPavonex*)> takeEffectChanges;
};
// The windows as they stand in this build.
TEditorWindows EditorWindows();
// The media file filter of the main window's file dialogs ("desc|pat|...").
QString MediaFileFilter();

class TfrmPavonex : public TSkinForm {
 public:
  explicit TfrmPavonex(QWidget* owner = nullptr);
  ~TfrmPavonex() override;

  TEditorWindows windows;

  CTimeLineInstance* GetTimeLineInstance() const { return instance_; }

  // ---- project workflow ----
  int AskToSave();
  bool SaveProject(const QString& path);
  bool SaveProjectAs();
  bool LoadProjectFile(const QString& path);
  bool CheckProjectPath(const QString& path);
  bool OpenProject(const QString& path);
  void AutoSave();
  void AddFiles(int index, bool music);
  void NewProject();
  void OpenProjectCommand();
  void SaveCommand();
  void OpenRecentFile(int tag);
  // Names the project after a hand-over's load: path (empty: untitled),
  // saved; the recent list and folders stay as they are.
  void SetReceivedProject(const QString& path);
  // The media files' filter of the add dialogs.
  static QString MediaFilter();
  // Command line: the first argument, at the show.
  void SetCommandLine(const QStringList& args) { args_ = args; }

  // ---- recent list and folders (PXConfig.dat) ----
  void PushRecentFile(const QString& p);
  void RemoveRecentFile(const QString& p);
  void MoveRecentFileToTop(const QString& p);
  bool IsRecentFile(const QString& p) const;
  void NoteRecentFile(const QString& p);
  QString ReadRecentFile(int n) const;
  void BuildRecentMenu();
  void ReadFolderSettings();
  void WriteFolderSettings();

  // ---- state groups and layout ----
  void SetEmptyState(bool empty);
  void SetPlayingState(bool playing);
  void SetRecordingState(bool recording);
  void ToggleEffectPanel();
  void LayoutPreview();
  void FitToWorkArea();
  void ShowEffectPage(bool text);
  // The timeline view switches to timeline mode (effect frames call this
  // after adding a text or a decoration).
  void SwitchToTimelineMode();

  // ---- timeline events ----
  static void QV_STDCALL TimeLineCallback(unsigned code, intptr_t param, int64_t value, void* user);
  void HandleTimeLineEvent(unsigned code, intptr_t param, int64_t value);
  void EditMedia(int index);
  void EditMusic(int index);
  void ShowTransitionChooser(int id, int index, int x, int y);
  void PopupTimeLineMenu(int track, int x, int y);
  void RandomEffect();
  void ToggleRecord();
  void PlayClicked();
  void StopClicked();
  void ShowVideoOut();
  void CreateVideoClicked();
  void AddColorClip();
  void ToggleViewMode();

  // Ends the program as closing does but without the question: unsaved
  // changes go to the crash copy first, which then stays (signals).
  void EndWithoutQuestion();

  // ---- state, for the other windows and tests ----
  const QString& ProjectPath() const { return projectPath_; }
  bool Saved() const { return saved_; }
  void MarkModified() { saved_ = false; }
  bool EventsEnabled() const { return eventsEnabled_.load(); }
  bool MediaSelected() const { return mediaSelected_; }
  int SelectedIndex() const { return selectedIndex_; }
  int SelectedTrack() const { return selectedTrack_; }
  QString MediaOpenDir() const { return mediaOpenDir_; }
  QString MusicOpenDir() const { return musicOpenDir_; }
  QString PxsOpenDir() const { return pxsOpenDir_; }
  TfrmFileLoading* LoadingWindow() const { return loading_; }
  QWidget* TransitionChooser() const { return chooser_; }
  bool AddingMusic() const { return addingMusic_.load(); }
  bool OpeningViaOpen() const { return openingViaOpen_.load(); }
  // Files that could not be loaded since the project was made or opened:
  // an output made now goes without them.
  QStringList UnloadedFiles() const { return unloaded_.List(); }
  // The narration file of the last recording started.
  const QString& LastRecordPath() const { return lastRecordPath_; }

  // Where the chooser goes for an anchor point (screen coordinates) on a
  // screen of the given size: centred above the point, kept on the screen.
  static QPoint PlaceChooser(QPoint anchor, QSize chooser, QSize screen);
  // The preview frame's place and size for a window size and effect panel
  // width: its own size, centred, where that fits; shrunk to the room left
  // where it would reach under the effect panel or the bottom panel.
  static QRect PreviewFrame(int width, int height, int panelWidth);
  static QPoint PreviewOrigin(int width, int height, int panelWidth);

  // ---- controls ----
  QWidget *pnlTitle, *pnlMenu, *pnlMiddle, *pnlEffect, *pnlEffectHead, *pnlBottom, *pnlStoryTop, *pnlStatus;
  QLabel *ImgTitle, *lblTitle, *ImgPlayOuter, *lblStatus, *lblSelStatus;
  TPictureButton *btnMinimize, *btnMaximize, *btnNormal, *btnClose, *btnFile, *btnHelp;
  QWidget* pnlPreview;
  TPictureButton *btnPlay, *btnStop, *btnQuickAddMedia;
  TOrvoTrackBar* tbProgress;
  TPictureButton *btnTextEffect, *btnDecorate, *btnSize;
  QStackedWidget* pgcEffect;
  QWidget *tsTextEffect, *tsDecorate, *FraTextEffect1, *fraDecorate1;
  TPictureButton *btnAddMedia, *btnAddMusic, *btnRecord, *btnRecordSet, *btnStyles, *btnMotion, *btnDVDExport,
      *btnVideoExport, *btnViewMode, *btnExplorer, *btnTimeLineMagnify, *btnTimeLineMinimize;
  TFocusPanel* pnlTimeline;
  QMenu *pmFile, *pmHelp, *pmAddMedia, *pmTimeLine, *miRecentFiles;
  QAction *miNew, *miOpen, *miCaptureSetting, *miSave, *miSaveAs, *miExit;
  QAction *miHelp, *miFeedbackandSupport, *miAbout;
  QAction *miAddMedia, *miAddColor;
  QAction *miEdit, *miInsert, *miApplyEffectToAll, *miApplyDurationToAll, *miApplySettingsToAll, *miRandomEffect,
      *miRandomEffectToAll, *miDelete, *miDeleteAll;
  QAction* miRecentFilesAction;

  // The timeline menu pops up through this (tests record the point
  // instead of running the menu).
  std::function<void(QMenu*, QPoint)> popupMenu;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildTitleAndMenuBar();
  void BuildMiddle();
  void BuildBottom();
  void BuildMenus();
  void ConnectCommands();
  void CreateTimeLine();
  bool RestoreCrashCopy();  // true when the rest of the show is skipped
  void HandleCommandLine();
  void ChangeHandling(unsigned code, int64_t length);
  void SelectionHandling(int track, int index);
  void ClickHandling(int track, int index, int64_t value);
  void DoubleClickHandling(int track, int index, int64_t value);
  void LoadingNotice(unsigned code, intptr_t param, int64_t value);
  void ContextCommand(QAction* item);
  void ShowStatus(int64_t length);
  void SetTitleProject(const QString& path);  // "" shows the product name only
  void ShowPlayPicture(bool playing);
  void Destroy();
  void Maximise(bool on);
  QString ConfigValue(const QString& key) const;

  CTimeLineInstance* instance_ = nullptr;
  std::atomic<bool> eventsEnabled_{true};
  QWidget* chooser_ = nullptr;
  bool mediaSelected_ = false;
  int selectedIndex_ = -1;
  int selectedTrack_ = 0;
  QString projectPath_;
  bool saved_ = true;
  QString myDocuments_;
  QString pxsOpenDir_, pxsSaveDir_, mediaOpenDir_, musicOpenDir_;
  TfrmFileLoading* loading_ = nullptr;
  std::atomic<bool> addingMusic_{false};
  std::atomic<bool> openingViaOpen_{false};
  std::atomic<bool> loadFinished_{false};
  kit::UnloadedFiles unloaded_;
  QString receivedPath_;
  QString lastRecordPath_;
  QStringList args_;
  bool destroyed_ = false;
  bool shownOnce_ = false;
  // A capture device was found at the first show; without one the record
  // button stays off.
  bool captureDevice_ = true;
  bool keepCrashCopy_ = false;
};
