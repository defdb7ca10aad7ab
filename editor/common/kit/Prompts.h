#pragma once
// Message boxes and common dialogs for every window of both programs, and a
// script that answers them in tests.
//
// Threads: MessageBox and the dialogs run on the GUI thread. A worker that
// has something to tell the user calls PostNotice: the notice is queued to
// the GUI thread and shown there after the ones before it; the worker does
// not wait, so a GUI thread that joins that worker cannot deadlock.
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "win32/wintypes.h"

class QWidget;

// Buttons and icons of a message box, and its answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace kit {

// A modal message box over owner (null: the active window). Returns IDOK,
// IDCANCEL, IDYES or IDNO; closing the box counts as Cancel, or as No (OK)
// when the box has no Cancel button.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT flags = MB_OK);

// An OK-only notice from any thread; returns at once (see above).
void PostNotice(const QString& text, const QString& caption, UINT icon = MB_ICONINFORMATION);
// The libraries' notices for the user (qvlog::TellUser) become warning
// notices from here on; each program calls it at its start.
void ShowLibraryNotices();

// "desc|pat;pat|desc2|pat" (the forms' filter strings) as Qt's
// "desc (pat pat);;desc2 (pat)".
QString ConvertFilter(const QString& filter);

// File dialogs: true with the chosen path(s) on OK. folder is the starting
// folder; filterIndex (1-based, as the forms count) picks the filter shown
// first and returns the one chosen.
bool OpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                    bool multiSelect, QStringList& paths, int* filterIndex = nullptr);
bool SaveFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                    const QString& fileName, bool askOverwrite, QString& path, int* filterIndex = nullptr);
// Colour in and out as 0x00BBGGRR, the forms' colour value.
bool ColorDialog(QWidget* owner, uint32_t& color);
bool FolderDialog(QWidget* owner, const QString& title, const QString& folder, QString& path);

// One prompt as it was asked, and how it was answered.
struct PromptCall {
  enum Kind { Message, Notice, OpenFile, SaveFile, Color, Folder } kind = Message;
  QString text;     // message text, or the dialog title
  QString caption;  // message caption, or the dialog's filter
  UINT flags = 0;   // message flags
  QString folder;   // starting folder of a dialog
  int answer = 0;   // IDOK ... for messages; IDOK or IDCANCEL for dialogs
  bool scripted = false;  // false when no answer was queued for it
};

// While a PromptScript lives (one at a time, GUI thread), no prompt is shown:
// each takes the next queued answer and is recorded. An unscripted message
// box answers Cancel (No when it has no Cancel, OK when it has only OK); an
// unscripted dialog is cancelled. With a grab folder each message box is
// also drawn into prompt-<n>.png there.
class PromptScript {
 public:
  PromptScript();
  ~PromptScript();
  PromptScript(const PromptScript&) = delete;
  PromptScript& operator=(const PromptScript&) = delete;

  void Answer(int id);                        // the next message box's button
  void AnswerFiles(const QStringList& paths);  // the next open, save or folder dialog (empty: cancel)
  void AnswerFile(const QString& path) { AnswerFiles({path}); }
  void AnswerColor(uint32_t color);            // the next colour dialog (0x00BBGGRR)
  void AnswerCancel();                         // the next dialog of any kind is cancelled
  void SetGrabFolder(const QString& folder);

  const std::vector<PromptCall>& Calls() const;
  // Notices are shown after the GUI thread gets to them; waits (running the
  // event loop) until n notices have been recorded. False on timeout.
  bool WaitForNotices(size_t n, int timeoutMs = 10000);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// In a test program (its main defines qv_test_unscripted_prompt) a prompt
// asked while no PromptScript lives fails the running test at once and is
// answered as a dismissal, instead of waiting for a click offscreen. A test
// that shows a real prompt and closes it itself does so while a
// ShownPrompts lives.
class ShownPrompts {
 public:
  ShownPrompts();
  ~ShownPrompts();
  ShownPrompts(const ShownPrompts&) = delete;
  ShownPrompts& operator=(const ShownPrompts&) = delete;
};

// Prompts of a program run checked from outside: with QV_PROMPT_LOG set, a
// script answers every prompt from QV_PROMPT_ANSWERS (IDs, comma-separated;
// then the unscripted answer); null otherwise. WritePromptLog writes each
// prompt asked as "caption|text" lines to that file.
std::unique_ptr<PromptScript> ScriptFromEnvironment();
void WritePromptLog(const PromptScript* script);

}  // namespace kit
