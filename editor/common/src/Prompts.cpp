/*
 * Shows message boxes, file, folder and colour dialogs, and notices posted from any thread. While
 * a PromptScript lives, prompts are not run: they take their answers from its queue and are
 * recorded as calls, which tests or the environment-driven log can read back. In a test program
 * without a script, a prompt reports a failure and returns as if dismissed. Notices wait in a
 * queue guarded by a mutex and are shown one by one on the GUI thread, through the same Ask
 * function as ordinary message boxes.
 */
#include "kit/Prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <deque>
#include <mutex>
#include <variant>

#include "kit/Bindings.h"
#include "kit/Log.h"
#include "qvlog.h"

// Defined by the test programs' main: a prompt that nothing answers fails
// the running test at once, where offscreen a box would wait for a click
// that never comes. Absent from the programs themselves.
extern "C" void qv_test_unscripted_prompt(const char* what) __attribute__((weak));

namespace kit {

struct PromptScript::State {
  // A queued answer: a button id, a list of paths or a colour. An empty path
  // list cancels a dialog.
  std::deque<std::variant<int, QStringList, uint32_t>> answers;
  std::vector<PromptCall> calls;
  QString grabFolder;
  int grabs = 0;
};

namespace {

// The state of the script in force, owned by its PromptScript; null means prompts are really
// shown.
PromptScript::State* g_script = nullptr;
int g_shownPrompts = 0;  // ShownPrompts alive

// In a test program, a prompt asked while no script lives: the test fails
// and the prompt is answered as if dismissed. False elsewhere, and while a
// test shows real prompts on purpose.
bool UnscriptedInTest(const QString& kind, const QString& caption, const QString& text) {
  // The hook is a weak symbol, so its address is null in a program that does not define it. That
  // is what tells a test program from the others.
  if (g_script || g_shownPrompts > 0 || !qv_test_unscripted_prompt) return false;
  qv_test_unscripted_prompt(QString("%1 \"%2\": %3").arg(kind, caption, text).toUtf8().constData());
  return true;
}

QWidget* OwnerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

QMessageBox::StandardButtons ButtonsOf(UINT flags) {
  // The button set is in the lowest four bits of the flags and the icon in the next four, so each
  // is masked out before it is compared.
  switch (flags & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box closed without a button: Cancel, else No, else OK.
int DismissAnswer(UINT flags) {
  const auto b = ButtonsOf(flags);
  if (b & QMessageBox::Cancel) return IDCANCEL;
  if (b & QMessageBox::No) return IDNO;
  return IDOK;
}

int IdOf(int button) {
  switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    default: return IDCANCEL;
  }
}

int Ask(QWidget* owner, const QString& text, const QString& caption, UINT flags, PromptCall::Kind kind) {
  if (UnscriptedInTest("message box", caption, text)) return DismissAnswer(flags);
  QMessageBox box(IconOf(flags), caption, text, ButtonsOf(flags), OwnerOr(owner));
  const auto buttons = ButtonsOf(flags);
  // Must agree with DismissAnswer, so that closing a real box gives the same id as a scripted box
  // without an answer.
  box.setEscapeButton(buttons & QMessageBox::Cancel ? QMessageBox::Cancel
                      : buttons & QMessageBox::No   ? QMessageBox::No
                                                    : QMessageBox::Ok);
  // The box is built even under a script, because a grab needs its picture; only exec, which would
  // wait for a click, is left out.
  if (!g_script) return IdOf(box.exec());

  PromptCall call{kind, text, caption, flags, {}, DismissAnswer(flags), false};
  // Only a button id at the head of the queue is taken. Paths or a colour there stay for the next
  // dialog, and this box is recorded with its dismiss answer and scripted left false.
  if (!g_script->answers.empty() && std::holds_alternative<int>(g_script->answers.front())) {
    call.answer = std::get<int>(g_script->answers.front());
    call.scripted = true;
    g_script->answers.pop_front();
  }
  if (!g_script->grabFolder.isEmpty()) {
    box.adjustSize();
    box.grab().save(g_script->grabFolder + QString("prompt-%1.png").arg(++g_script->grabs));
  }
  g_script->calls.push_back(call);
  return call.answer;
}

// Takes the next dialog answer of the script: paths (empty = cancel).
bool ScriptedDialog(PromptCall call, QStringList* paths, uint32_t* color) {
  // Cancel is assumed until a fitting answer turns up. A button id at the head is left for the
  // next message box, but any other answer is used up: a colour queued for a file dialog, or an
  // empty path list, counts as cancel. Outputs are written only when the result is true.
  call.answer = IDCANCEL;
  if (!g_script->answers.empty() && !std::holds_alternative<int>(g_script->answers.front())) {
    auto a = g_script->answers.front();
    g_script->answers.pop_front();
    call.scripted = true;
    if (auto* p = std::get_if<QStringList>(&a); p && paths && !p->isEmpty()) {
      *paths = *p;
      call.answer = IDOK;
    } else if (auto* c = std::get_if<uint32_t>(&a); c && color) {
      *color = *c;
      call.answer = IDOK;
    }
  }
  g_script->calls.push_back(call);
  return call.answer == IDOK;
}

// Notices from any thread, shown one after another on the GUI thread.
struct Notice {
  QString text, caption;
  UINT icon;
};
// Guards g_notices and g_drainQueued, which posting threads share with the GUI thread.
std::mutex g_noticeMutex;
std::deque<Notice> g_notices;
// True from the posting of a DrainNotices call until a drain next looks at the queue, so a burst
// of notices posts one call rather than one each.
bool g_drainQueued = false;
bool g_draining = false;  // GUI thread only

void DrainNotices() {
  if (g_draining) return;  // a box is open; the outer loop shows the rest in order
  g_draining = true;
  for (;;) {
    Notice n;
    {
      // The lock ends before the box is shown. Its event loop can run for long, and a notice
      // posted meanwhile, even from this thread, needs the mutex.
      std::lock_guard<std::mutex> lk(g_noticeMutex);
      // Cleared under the same lock that looks at the queue: a notice added after the queue was
      // found empty sees false and posts a new drain, so none is left behind.
      g_drainQueued = false;
      if (g_notices.empty()) break;
      n = std::move(g_notices.front());
      g_notices.pop_front();
    }
    Ask(nullptr, n.text, n.caption, MB_OK | n.icon, PromptCall::Notice);
  }
  g_draining = false;
}

QString FolderWithSlash(const QString& f) { return f.isEmpty() || f.endsWith('/') ? f : f + '/'; }

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT flags) {
  return Ask(owner, text, caption, flags, PromptCall::Message);
}

// May be called from any thread and returns without waiting for the user. Before an application
// object exists there is no event loop to show a box, so the text goes to the log instead.
void PostNotice(const QString& text, const QString& caption, UINT icon) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    WriteLog(caption + ": " + text, llWarning);
    return;
  }
  bool queue = false;
  {
    std::lock_guard<std::mutex> lk(g_noticeMutex);
    g_notices.push_back({text, caption, icon});
    queue = !g_drainQueued;
    g_drainQueued = true;
  }
  // A queued call runs in the thread of the application object once its event loop gets to it,
  // even when the caller is already on that thread.
  if (queue) QMetaObject::invokeMethod(app, &DrainNotices, Qt::QueuedConnection);
}

void ShowLibraryNotices() {
  qvlog::SetNoticeSink(
      [](const std::string& text) { PostNotice(QString::fromStdString(text), "Warning", MB_ICONWARNING); });
}

// Turns pairs of name and patterns into Qt's form: "Images|*.bmp;*.png|All|*.*" becomes "Images
// (*.bmp *.png);;All (*.*)". A last part without a partner is dropped.
QString ConvertFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList pats;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
      if (!p.trimmed().isEmpty()) pats << p.trimmed();
    out << QString("%1 (%2)").arg(parts[i], pats.join(' '));
  }
  return out.join(";;");
}

namespace {
void PrepareFileDialog(QFileDialog& d, const QString& filter, int* filterIndex) {
  const QStringList filters = ConvertFilter(filter).split(";;", Qt::SkipEmptyParts);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    // The index counts from 1. Zero or a number beyond the list leaves the dialog's own first
    // choice.
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size()) d.selectNameFilter(filters[*filterIndex - 1]);
  }
}
void ReadFilterIndex(QFileDialog& d, int* filterIndex) {
  // indexOf gives -1 for a filter not in the list, so the caller then receives 0.
  if (filterIndex) *filterIndex = d.nameFilters().indexOf(d.selectedNameFilter()) + 1;
}
}  // namespace

bool OpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                    bool multiSelect, QStringList& paths, int* filterIndex) {
  // The script is asked first, before the check for unscripted prompts. A scripted answer leaves
  // filterIndex as it was, and on cancel paths keeps its old content too.
  if (g_script) return ScriptedDialog({PromptCall::OpenFile, title, filter, 0, folder}, &paths, nullptr);
  if (UnscriptedInTest("open dialog", title, folder)) return false;
  QFileDialog d(OwnerOr(owner), title, folder);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  PrepareFileDialog(d, filter, filterIndex);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  paths = d.selectedFiles();
  ReadFilterIndex(d, filterIndex);
  return true;
}

bool SaveFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                    const QString& fileName, bool askOverwrite, QString& path, int* filterIndex) {
  if (g_script) {
    QStringList got;
    if (!ScriptedDialog({PromptCall::SaveFile, title, filter, 0, folder}, &got, nullptr)) return false;
    // front() needs a non-empty list, which ScriptedDialog guarantees whenever it returns true.
    path = got.front();
    return true;
  }
  if (UnscriptedInTest("save dialog", title, folder)) return false;
  QFileDialog d(OwnerOr(owner), title, folder);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  if (!askOverwrite) d.setOption(QFileDialog::DontConfirmOverwrite);
  PrepareFileDialog(d, filter, filterIndex);
  // Given as a full path, so the suggested name lies in the requested folder.
  if (!fileName.isEmpty()) d.selectFile(FolderWithSlash(folder) + fileName);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  path = d.selectedFiles().front();
  ReadFilterIndex(d, filterIndex);
  return true;
}

bool ColorDialog(QWidget* owner, uint32_t& color) {
  if (g_script) return ScriptedDialog({PromptCall::Color, {}, {}, 0, {}}, nullptr, &color);
  if (UnscriptedInTest("colour dialog", {}, {})) return false;
  const QColor c = QColorDialog::getColor(ColorRefToQColor(color), OwnerOr(owner));
  // Qt reports a cancelled colour dialog as an invalid colour; the caller's value then stays.
  if (!c.isValid()) return false;
  color = QColorToColorRef(c);
  return true;
}

bool FolderDialog(QWidget* owner, const QString& title, const QString& folder, QString& path) {
  if (g_script) {
    QStringList got;
    if (!ScriptedDialog({PromptCall::Folder, title, {}, 0, folder}, &got, nullptr)) return false;
    path = got.front();
    return true;
  }
  if (UnscriptedInTest("folder dialog", title, folder)) return false;
  const QString f = QFileDialog::getExistingDirectory(OwnerOr(owner), title, folder);
  if (f.isEmpty()) return false;
  path = f;
  return true;
}

// The newest script takes over. The destructor clears the pointer only if it is still its own, so
// destroying an older script does not switch off a newer one.
PromptScript::PromptScript() : state_(std::make_unique<State>()) { g_script = state_.get(); }
PromptScript::~PromptScript() {
  if (g_script == state_.get()) g_script = nullptr;
}
// Counted rather than flagged, so that these objects can be nested.
ShownPrompts::ShownPrompts() { ++g_shownPrompts; }
ShownPrompts::~ShownPrompts() { --g_shownPrompts; }

void PromptScript::Answer(int id) { state_->answers.emplace_back(id); }
void PromptScript::AnswerFiles(const QStringList& paths) { state_->answers.emplace_back(paths); }
void PromptScript::AnswerColor(uint32_t color) { state_->answers.emplace_back(color); }
// An empty path list cancels a file, folder or colour dialog alike; a message box does not take
// it.
void PromptScript::AnswerCancel() { state_->answers.emplace_back(QStringList()); }
void PromptScript::SetGrabFolder(const QString& folder) {
  state_->grabFolder = FolderWithSlash(folder);
  QDir().mkpath(folder);
}
const std::vector<PromptCall>& PromptScript::Calls() const { return state_->calls; }

// Has to run on the GUI thread, as the notices it waits for are drained by the events processed
// here. It counts all notices since the script began, not just new ones, and returns false once
// the time is up.
bool PromptScript::WaitForNotices(size_t n, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  auto count = [this] {
    size_t c = 0;
    for (const auto& call : state_->calls) c += call.kind == PromptCall::Notice;
    return c;
  };
  QTimer tick;  // wakes the wait now and then to look at the clock
  tick.start(20);
  while (count() < n) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Returns null, and so leaves prompts real, unless QV_PROMPT_LOG is set. Answers are button ids in
// the order asked: "1,6" queues 1 and then 6; an entry that is not a number queues 0.
std::unique_ptr<PromptScript> ScriptFromEnvironment() {
  if (qEnvironmentVariableIsEmpty("QV_PROMPT_LOG")) return nullptr;
  auto script = std::make_unique<PromptScript>();
  for (const QString& a : qEnvironmentVariable("QV_PROMPT_ANSWERS").split(',', Qt::SkipEmptyParts))
    script->Answer(a.toInt());
  return script;
}

// Accepts the null that ScriptFromEnvironment may return. Each call becomes its caption, a bar and
// its text, replacing what the file held before.
void WritePromptLog(const PromptScript* script) {
  if (!script) return;
  QFile f(qEnvironmentVariable("QV_PROMPT_LOG"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  for (const PromptCall& c : script->Calls()) f.write((c.caption + "|" + c.text + "\n").toUtf8());
}

}  // namespace kit
