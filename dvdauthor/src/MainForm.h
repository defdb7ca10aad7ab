#pragma once
// The DVD authoring program's main window: four pages (titles, menu,
// preview, burn) over one DVD document, the projects, the hand-over of
// titles to the slideshow editor, and the burn page's start command.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "PreviewKeys.h"
#include "kit/FocusPanel.h"
#include "kit/PXConst.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"
#include "win32/notify.h"

class CDVDDocument;
class CDVDPlayInstance;
class CMenuInstance;
struct ExplorerInstance;
class TfrmLoadProcess;
struct MenuText;

// The product caption: the single-instance name and the window caption the
// slideshow editor looks for.
extern const char16_t kDiscwrightCaption[];
// The help page the build puts beside the program.
constexpr char kHelpPage[] = "DiscwrightHelp.html";
constexpr UINT kMsgPreviewReset = 21024;
constexpr UINT kMsgPreviewPosition = 21025;
constexpr UINT kMsgPreviewStarted = 21026;
constexpr UINT kMsgPageFrames = 21027;  // a 1000 notice from another thread
constexpr UINT kMsgBurnerList = 21029;
constexpr UINT kMsgCommandLineBusy = 21030;
constexpr UINT kMsgTitlesLoaded = 21032;
constexpr UINT kMsgProjectReceived = 21033;
constexpr uintptr_t kCopyDataTag = 74;

// An edit with a browse button at its right end.
class TButtonEdit : public QLineEdit {
 public:
  TButtonEdit(QWidget* parent, const QString& name);
  QAction* button;
};

class TfrmDiscwright : public TSkinForm {
 public:
  explicit TfrmDiscwright(QWidget* owner = nullptr);
  ~TfrmDiscwright() override;

  // The create handler: the document, the burner library, the
  // configuration. Separate from the constructor so the language tool can
  // build the form without touching any library.
  void FormCreate();
  // Arguments after the program name: a file and an optional token.
  void SetCommandLine(const QStringList& args) { commandLine_ = args; }

  // Commands (also reached from the controls).
  void GoToPage(int button);  // 0 titles, 1 menu, 2 preview, 3 burn
  void AddTitles();
  void DeleteTitles();
  void EditTitle();
  void NewProject();
  void OpenProject();
  bool SaveProject();
  bool SaveProjectAs();
  void OpenRecent(int tag);
  void RemoveRecent(const QString& path);
  void NoteRecent(const QString& path);
  void BuildRecentMenu();
  int AskToSave();
  // Closing without the save question (the program is told to end).
  void EndWithoutQuestion() { askOnClose_ = false; close(); }
  void StartBurn();
  void ToggleDetail();

  // State seen by tests.
  CDVDDocument* Document() const { return document_; }
  ExplorerInstance* TitleExplorer() const { return titleExplorer_; }
  TfrmLoadProcess* LoadProcess() const { return frmLoadProcess_; }
  bool Clean() const { return clean_; }
  int CurrentPage() const { return currentPage_; }
  QString ProjectPath() const { return projectPath_; }
  QString ConfigPath() const;
  QString Folder(int i) const { return folders_[i]; }
  QString ReceivedPath() const { return receivedPath_; }
  int MenuPageIndex() const { return menuPageIndex_; }
  int PlayType() const { return playType_; }
  CDVDPlayInstance* Player() const { return player_; }
  int KeypadNumber() const { return keypadNumber_; }
  int64_t PlayLength() const { return playLength_; }
  int BusyShows() const { return busyShows_; }

  // The menu page (its library windows live while the page is shown).
  CMenuInstance* MenuInstance() const { return menuInstance_; }
  ExplorerInstance* TemplateExplorer() const { return templateExplorer_; }
  ExplorerInstance* LayoutExplorer() const { return layoutExplorer_; }
  void MenuNextPage();
  void MenuPreviousPage();
  void UpdateMenuBackground();
  void AddMenuTitleFrame();
  void AddMenuTextAt(int x, int y);
  void EditMenuItem();
  void DeleteMenuItem();
  void ChooseMenuMusic();
  void EditMenuMusic();
  void DeleteMenuMusic();
  void SaveMenuTemplate();
  void DeleteMenuTemplate();
  void SetDefaultMenuTemplate();
  void SaveMenuLayout();
  void DeleteMenuLayout();
  void MenuAspectChanged();
  void MenuBackgroundColorChanged();

  // Folders remembered in the configuration.
  enum { fdTitleOpen, fdDVDSave, fdDVDTemp, fdMusicOpen, fdProjectSave, fdProjectOpen, fdCount };

  // Title bar and tool bar.
  QWidget* pnlTitle;
  QLabel *lblTitle, *ImgTitle, *ImgTopMid;
  TPictureButton *btnMinimize, *btnClose;
  QWidget* pnlTool;
  TPictureButton *btnFile, *btnHelp, *btnAddMoive, *btnMenu, *btnPreview, *btnBurn;
  QTabWidget* pgcDiscwright;
  QWidget *tsAddMoive, *tsMenu, *tsPreview, *tsBurn;
  QWidget* pnlBottom;
  QLabel *lblStatusInfo, *lblCurrentTitle;
  QMenu* pmFile;
  QAction *miNew, *miOpen, *miRecentSeparator, *miSave, *miSaveas, *miExit;
  QMenu* pmHelp;
  QAction *miHelp, *miServiceSupport, *miAbout;
  // Titles page.
  TPictureButton *btnAddMedia, *BtnDelTitle, *btnEdtTitle;
  TFocusPanel* pnlMovieExplorer;
  // Menu page.
  QWidget *pnlTemplateFrame, *pnlTemplateList, *pnlMenuEditFrame, *pnlLayout, *pnlMenuEdit;
  QComboBox *cmbTemplateType, *cmbBgColor;
  QLabel *lblBgColor, *lblAddMusic;
  TPictureButton *btnSaveTemplate, *btnDelTemplate, *btnSetDefTemplate, *btnUpdateBg, *btnAddTitleFrame,
      *btnAddText, *btnEdit, *btnDelete, *btnSaveLayout, *btnDelLayout, *btnEdtMusic, *btnDelMusic, *btnPrePage,
      *btnNextPage;
  QCheckBox* chkShowGrid;
  TButtonEdit* beAddMusic;
  // Preview page.
  QWidget *pnlPreviewFrame, *pnlPreview, *pnlController;
  TOrvoTrackBar* tbProgress;
  TPictureButton* btnDigit[10];
  TPictureButton *btn10, *btnPlus10, *btnPlay, *btnPause, *btnStop, *btnPageUp, *btnPrevious, *btnOK, *btnNext,
      *btnPageDown;
  // Burn page.
  QWidget* pnlDVDBurn;
  QLabel *lblBurnName, *lblISOFileName, *lblBurnLabel, *lblDVDPath, *lblDVDTempPath, *lblAspect, *lblNorm,
      *lblLanguage, *lblAudioCodec;
  QComboBox *cmbBurnName, *cmbAspect, *cmbNorm, *cmbLanguage, *cmbAudioCodec;
  QCheckBox *chkNotBurn, *chkCreateISO;
  TButtonEdit *beISOFileName, *beDVDPath, *beDVDTempPath;
  QLineEdit* edtBurnLabel;
  int edtBurnLabelTag = 0;
  int cmbAspectTag = 0;
  TPictureButton *BtnNormHelp, *btnDetail, *btnStart;

  // Files the titles could not load since the project was made or opened:
  // a DVD made now goes without them.
  QStringList UnloadedFiles() const { return unloaded_.List(); }

  // The library callbacks.
  static void QV_STDCALL DocumentCallback(unsigned code, intptr_t param, int64_t value, void* user);
  static void QV_STDCALL TitleExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  static void QV_STDCALL BurnerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  static void QV_STDCALL TemplateExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  static void QV_STDCALL LayoutExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  static void QV_STDCALL MenuEditorCallback(unsigned code, intptr_t param, int64_t value, void* user);

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool WriteProject(const QString& path);
  void BuildTitleBar();
  void BuildToolBar();
  void BuildTitlesPage();
  void BuildMenuPage();
  void BuildPreviewPage();
  void BuildBurnPage();
  void LayoutKeypad();
  void InstallMessages();

  void LeavePage();
  void RefreshPageButtons(int page);
  void ShowTitleCount();
  void ShowBusy();
  void HandleCommandLine();
  void CreateTitleExplorer();
  void DeleteAllTitles();
  // Opens a project in place of the open one; a file that does not read is
  // reported and leaves the open project as it was.
  bool LoadProject(const QString& path);

  void DocumentNotify(unsigned code, intptr_t param, int64_t value);
  void TitleNotify(unsigned code, intptr_t param, int64_t value);
  void PageFramesChanged(int page, int64_t count);

  // Preview page.
  void EnterPreviewPage();
  void LeavePreviewPage();
  void LayoutPreview();
  void PreviewDigit(int digit);
  void PreviewKeyTen(bool plus);
  void PreviewToMenu(int page);
  void PreviewStarted(int type, int64_t length);

  // Projects and configuration.
  void ReadConfig();
  void WriteConfig();
  bool PrepareTitleForEditor(QString& path);
  void SendToEditor(const QString& path);
  LRESULT ReceiveCopyData(LPARAM lParam);
  void HandleReceivedProject();

  // Menu page.
  void ConnectMenuPage();
  void EnterMenuPage();
  void LeaveMenuPage();
  void ResizeMenuWindows();
  void ShowMenuPage(int index);
  void RefreshMenuNavigation();
  void RefreshMusicButtons();
  void ClearColorChoice();
  int MenuPageOfEditor() const;
  int TemplateAspect() const;
  int LayoutKind() const;
  // The picked item's id; nullopt when the picker was cancelled.
  std::optional<int> PickMenuResource(unsigned kind);
  bool EditMenuTextDialog(MenuText& text, bool existing);
  void EditMenuTextAt(int index);
  void ReplaceFrameImage(int index);
  void PickMenuButton(int type);
  void TemplateNotify(unsigned code, intptr_t param, int64_t value);
  void LayoutNotify(unsigned code, intptr_t param, int64_t value);
  void ApplyListItem(ExplorerInstance* list, intptr_t item, const std::function<void(int)>& apply);
  void MenuEditorNotify(unsigned code, intptr_t param, int64_t value);

  // Burn page.
  void FillBurnPage();
  void EnterBurnPage();
  void FillBurnerList();
  void NotBurnClicked();
  void CreateISOClicked();
  void UpdateLabelState();
  void ChooseISOFile();
  void ChooseDVDFolder(bool temp);
  bool DVDFolderCheck();
  bool FreeSpaceCheck();
  bool DiscCheck();
  void AspectChanged();
  void SelectAspect();
  // The question before the menu pages are rebuilt for another aspect.
  bool ConfirmAspectChange();
  void NormChanged();

  CDVDDocument* document_ = nullptr;
  ExplorerInstance* titleExplorer_ = nullptr;
  ExplorerInstance* templateExplorer_ = nullptr;
  ExplorerInstance* layoutExplorer_ = nullptr;
  CMenuInstance* menuInstance_ = nullptr;
  TfrmLoadProcess* frmLoadProcess_ = nullptr;
  bool created_ = false;
  bool shown_ = false;
  bool burnerStarted_ = false;
  int menuPageIndex_ = 0;
  int keypadNumber_ = 0;
  int64_t playLength_ = 0;
  int playType_ = 0;  // as the last start notice handled said, with playLength_
  CDVDPlayInstance* player_ = nullptr;
  std::unique_ptr<PreviewProgress> progress_;
  TitleKeypad keypad_;
  int currentPage_ = 0;
  bool clean_ = true;
  QString projectPath_;
  kit::UnloadedFiles unloaded_;
  QString titleHandOverPath_;
  QString receivedPath_;
  bool receiving_ = false;
  bool languagesFilled_ = false;
  QString folders_[fdCount];
  QString myDocuments_;
  QStringList commandLine_;
  QList<QAction*> recentEntries_;
  int loading_ = 0;  // controls being set by the form itself
  int busyShows_ = 0;
  bool askOnClose_ = true;
};
