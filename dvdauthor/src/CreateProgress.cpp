// The output job window.
#include "CreateProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPixmap>
#include <QProgressBar>

#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit/Log.h"
#include "kit/Prompts.h"

namespace {
// The two widths add up to 352, which fits inside the 355 pixels of lvJobs, so both fixed columns
// show without sideways scrolling.
constexpr int kNameWidth = 120;
constexpr int kProgressWidth = 232;
}  // namespace

TfrmCreateProgress::TfrmCreateProgress(CDVDDocument* document, QWidget* owner)
    : TSkinForm(owner, "frmCreateProgress"), document_(document) {
  setWindowTitle("Create  Progress");
  resize(371, 250);
  setStyleSheet("QWidget#frmCreateProgress { background: #f1f1f1; }");
  imgTitle = new QLabel(this);
  imgTitle->setObjectName("imgTitle");
  imgTitle->setGeometry(0, 0, 371, 30);
  imgTitle->setPixmap(QPixmap(GetSkinFile("DWTitle.bmp")));
  imgTitle->setScaledContents(true);
  lblTitle = new QLabel("Processing...", this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(12, 6, 250, 18);
  lblTitle->setStyleSheet("color: white; font-weight: bold;");
  // The label lies over part of the title picture and takes the mouse there, so both are
  // registered as handles.
  AddDragHandle(imgTitle);
  AddDragHandle(lblTitle);
  btnMinimize = new TPictureButton(this, "btnMinimize");
  btnMinimize->LoadSkin("DWMinimize");
  btnMinimize->setGeometry(371 - 50, 5, 20, 20);
  btnClose = new TPictureButton(this, "btnClose");
  btnClose->LoadSkin("DWClose");
  btnClose->setGeometry(371 - 26, 5, 20, 20);

  lvJobs = new QTreeWidget(this);
  lvJobs->setObjectName("lvJobs");
  lvJobs->setGeometry(8, 38, 355, 160);
  lvJobs->setColumnCount(2);
  lvJobs->setHeaderLabels({"Job Name", "Job Progress"});
  lvJobs->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  lvJobs->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  lvJobs->setRootIsDecorated(false);
  lvJobs->setFrameShape(QFrame::NoFrame);
  lvJobs->setStyleSheet("QTreeWidget { background: #f6f6f6; } QTreeWidget::item { height: 20px; }");
  lvJobs->setSelectionMode(QAbstractItemView::NoSelection);
  // The columns keep their widths: the header cannot be dragged or clicked.
  QHeaderView* h = lvJobs->header();
  h->setSectionsClickable(false);
  h->setSectionsMovable(false);
  h->setStretchLastSection(false);
  h->setSectionResizeMode(QHeaderView::Fixed);
  h->resizeSection(0, kNameWidth);
  h->resizeSection(1, kProgressWidth);

  chkAutohalt = new QCheckBox("shut down when done", this);
  chkAutohalt->setObjectName("chkAutohalt");
  chkAutohalt->setGeometry(12, 210, 200, 24);
  btnCancel = new TPictureButton(this, "btnCancel");
  btnCancel->LoadSkin("DWButton");
  btnCancel->SetCaption("Cancel");
  btnCancel->setGeometry(371 - 92, 208, 80, 26);

  // Both buttons go through close(), so the question about a running job lives in closeEvent
  // alone.
  connect(btnCancel, &QAbstractButton::clicked, this, [this] { close(); });
  connect(btnClose, &QAbstractButton::clicked, this, [this] { close(); });
  // Minimizes every visible top-level window of the application, not just this one.
  connect(btnMinimize, &QAbstractButton::clicked, this, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->showMinimized();
  });

  OnMessage(kMsgJobRows, [this](WPARAM, LPARAM) {
    BuildRows();
    return LRESULT(0);
  });
  // The message carries only the row. The percent is read from jobs_ when the message is handled,
  // so a late message shows the newest value. It stays -1, and the bar is left alone, if the list
  // was cleared in the meantime. The lock is released before the bar is touched.
  OnMessage(kMsgJobProgress, [this](WPARAM w, LPARAM) {
    const int row = int(w);
    int percent = -1;
    {
      std::lock_guard<std::mutex> lk(lock_);
      if (row >= 0 && row < int(jobs_.size())) percent = jobs_[size_t(row)].percent;
    }
    if (percent >= 0) SetRowPercent(row, percent);
    return LRESULT(0);
  });
  OnMessage(kMsgJobDone, [this](WPARAM w, LPARAM) {
    // The cast through intptr_t brings back the -1 that Notify posts for an unknown job; the range
    // check then drops it.
    const int row = int(intptr_t(w));
    bool known;
    {
      std::lock_guard<std::mutex> lk(lock_);
      known = row >= 0 && row < int(jobs_.size());
    }
    if (known) SetRowPercent(row, 100);
    return LRESULT(0);
  });
  OnMessage(kMsgJobEnd, [this](WPARAM w, LPARAM) {
    JobEnded(int(w));
    return LRESULT(0);
  });
}

TfrmCreateProgress::~TfrmCreateProgress() {
  // The engine holds this object as its callback argument, so the job goes first, while the
  // members are still alive. The lock is not held here, so a callback still running can take it.
  if (job_) Services().dvdOut.Destroy(job_);
  job_ = nullptr;
  std::lock_guard<std::mutex> lk(lock_);
  jobs_.clear();
}

void QV_STDCALL TfrmCreateProgress::JobCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmCreateProgress*>(user)->Notify(code, param, value);
}

// Returns the first entry that has both ids, or -1. The index is also the row in lvJobs, because
// BuildRows keeps the order.
int TfrmCreateProgress::IndexOf(int firstId, int secondId) const {
  for (size_t i = 0; i < jobs_.size(); ++i)
    if (jobs_[i].firstId == firstId && jobs_[i].secondId == secondId) return int(i);
  return -1;
}

// Runs on the engine's thread, so it touches no control: it changes jobs_ under the lock and posts
// a message. A list is built by 10002 (empty it), 10003 (add one job) and 10004 (show the rows).
void TfrmCreateProgress::Notify(unsigned code, intptr_t param, int64_t value) {
  const uint64_t v = uint64_t(value);
  switch (code) {
    case 10000: {
      // Both ids and the percent are packed into param: 0x320201 gives first 1, second 2 and
      // percent 0x32, which is 50.
      const int first = int(param & 0xFF), second = int((param >> 8) & 0xFF);
      const int percent = std::clamp(int((param >> 16) & 0xFFFF), 0, 100);
      int row;
      {
        std::lock_guard<std::mutex> lk(lock_);
        row = IndexOf(first, second);
        if (row >= 0) jobs_[size_t(row)].percent = percent;
      }
      if (row >= 0) Post(kMsgJobProgress, WPARAM(row));
      break;
    }
    case 10001: {
      int row;
      {
        std::lock_guard<std::mutex> lk(lock_);
        // Here the ids fill the two halves of value: 0x0000000200000001 gives first 1 and second
        // 2. No percent comes with it, since the handler sets the bar to 100.
        row = IndexOf(int(uint32_t(v)), int(uint32_t(v >> 32)));
      }
      Post(kMsgJobDone, WPARAM(intptr_t(row)));
      break;
    }
    case 10002: {
      std::lock_guard<std::mutex> lk(lock_);
      jobs_.clear();
      break;
    }
    case 10003: {
      // The name is a pointer carried in a pointer-sized parameter on this
      // platform's engine; it is valid only during the call, so it is copied.
      TDVDJob job;
      const auto* name = reinterpret_cast<const char16_t*>(param);
      if (name) job.name = QString::fromUtf16(name);
      job.firstId = int(uint32_t(v));
      job.secondId = int(uint32_t(v >> 32));
      // The job is filled in before the lock is taken, which keeps the GUI thread's wait short.
      std::lock_guard<std::mutex> lk(lock_);
      jobs_.push_back(job);
      break;
    }
    case 10004:
      Post(kMsgJobRows);
      break;
    case 10005:
      Post(kMsgJobEnd, WPARAM(param));
      break;
    case 10006:
      kit::PostNotice("Sorry. The DVD drive is not closed yet. Please make sure it stays closed before burning a DVD.",
                      "Information", MB_ICONINFORMATION);
      break;
    default:
      break;
  }
}

// Works on a copy, so the engine's thread is not held up while the widgets are created. Row i must
// stay entry i of jobs_, as the progress messages address bars by that index.
void TfrmCreateProgress::BuildRows() {
  std::vector<TDVDJob> jobs;
  {
    std::lock_guard<std::mutex> lk(lock_);
    jobs = jobs_;
  }
  lvJobs->clear();
  for (const TDVDJob& j : jobs) {
    auto* item = new QTreeWidgetItem(lvJobs, {j.name});
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    // Progress that arrived before the rows existed is kept in jobs_ and shows up here.
    bar->setValue(j.percent);
    bar->setTextVisible(true);
    bar->setFixedHeight(18);
    // The tree takes ownership of the bar, so the clear() above also disposes of the old bars.
    lvJobs->setItemWidget(item, 1, bar);
  }
}

void TfrmCreateProgress::SetRowPercent(int row, int percent) {
  // A progress message can be handled before the rows are built; it is ignored here.
  if (row < 0 || row >= lvJobs->topLevelItemCount()) return;
  if (auto* bar = qobject_cast<QProgressBar*>(lvJobs->itemWidget(lvJobs->topLevelItem(row), 1)))
    bar->setValue(percent);
}

int TfrmCreateProgress::JobCount() const {
  std::lock_guard<std::mutex> lk(lock_);
  // Counts the engine's list, which can differ from the visible rows until BuildRows has run.
  return int(jobs_.size());
}

int TfrmCreateProgress::RowPercent(int row) const {
  if (row < 0 || row >= lvJobs->topLevelItemCount()) return -1;
  auto* bar = qobject_cast<QProgressBar*>(lvJobs->itemWidget(lvJobs->topLevelItem(row), 1));
  return bar ? bar->value() : -1;
}

// Creates and starts the job when the window is shown. If Start fails, job_ stays set and the
// destructor destroys it.
void TfrmCreateProgress::FormShow() {
  job_ = Services().dvdOut.Create(document_, &TfrmCreateProgress::JobCallback, this);
  if (!job_) {
    kit::MessageBox(this, "Failed to create a DVD.", "Warning", MB_OK | MB_ICONWARNING);
    SetModalResult(mrCancel);
    return;
  }
  if (!Services().dvdOut.Start(job_)) {
    kit::MessageBox(this, "Failed to create a DVD.", "Warning", MB_OK | MB_ICONWARNING);
    SetModalResult(mrCancel);
    return;
  }
  // Set only after a successful start, so closing after a failure asks nothing.
  started_ = true;
}

// The order of the tests matters. A cancelled run (2) is handled first and so never shuts the
// machine down. ShutDown is called inside the condition: when it returns false, the chain goes on,
// and a failed run (1) still gets its warning.
void TfrmCreateProgress::JobEnded(int state) {
  if (state == 2) {
    WriteLog("User Cancel.");
  } else if (chkAutohalt->isChecked() && ShutDown(state)) {
    // The machine is going down: nobody is left to read a message.
  } else if (state == 0 && !unloaded_.isEmpty()) {
    kit::MessageBox(this, IncompleteOutputText("DVD", unloaded_), "Warning", MB_OK | MB_ICONWARNING);
  } else if (state == 0) {
    kit::MessageBox(this, "Work completed.", "Information", MB_OK | MB_ICONINFORMATION);
  } else if (state == 1) {
    kit::MessageBox(this, "Failed to Complete the work.", "Warning", MB_OK | MB_ICONWARNING);
  }
  // Cleared first, so that closeEvent no longer sees a running job. The result is mrOk for every
  // end state.
  started_ = false;
  SetModalResult(mrOk);
  hide();
}

bool TfrmCreateProgress::ShutDown(int state) {
  WriteLog("------------------Auto Shutdown----------------");
  if (state == 0) WriteLog("Succeed to Complete Jobs.");
  // Success with unloaded files logs two lines, the success and the incomplete output.
  if (state == 0 && !unloaded_.isEmpty()) WriteLog(IncompleteOutputText("DVD", unloaded_));
  else if (state == 1) WriteLog("Failed to Complete Jobs.");
  if (Services().shutDown()) return true;
  // Refused (no permission, no login manager): the user is still here and
  // is told how the job ended, as without the box.
  WriteLog("Shut down was refused", llWarning);
  return false;
}

void TfrmCreateProgress::closeEvent(QCloseEvent* e) {
  // Asks only while a job is running. Any answer but yes keeps the window open and the job going.
  if (started_ && ModalResult() != mrOk) {
    if (kit::MessageBox(this, "Do you want to cancel this job?", "Question", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      e->ignore();
      return;
    }
    Services().dvdOut.Stop(job_);
    // Without this, another close would ask again and stop the job twice.
    started_ = false;
  }
  TSkinForm::closeEvent(e);
}
