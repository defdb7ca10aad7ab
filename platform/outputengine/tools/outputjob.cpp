// The output engine from the command line: a video file from a slideshow
// project, or a DVD from projects as titles. Progress goes to stderr; with
// --trace every callback is printed as "code param value". Exit status 0
// done, 1 failed, 2 stopped (SIGINT or SIGTERM stop the job), 3 written
// without items of the projects that could not be loaded (each is named).
//
//   outputjob video PROJECT.pxs OUT [PROFILE FORMAT] [--trace] [--verbose]
//   outputjob dvd FOLDER [--iso FILE] [--label L] [--pal|--ntsc] [--4:3|--16:9]
//                        [--ac3|--mp2] [--trace] TITLE.pxs...
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fmtcat.h"
#include "QVPavonex.h"
#include "TimeLineDoc.h"
#include "libraries.h"
#include "DVDDocument.h"
#include "QVDVDMenu.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace {

constexpr int kExitDone = 0, kExitFailed = 1, kExitStopped = 2, kExitIncomplete = 3;

struct Run {
  bool trace = false;
  std::atomic<int> outcome{-1};
  int lastPercent = -1;
};

std::string TimeText(int64_t hundredNs) {
  const int64_t s = hundredNs / 10000000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

void QV_STDCALL VideoCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  Run& run = *static_cast<Run*>(user);
  if (run.trace) {
    std::printf("%u %lld %lld\n", code, static_cast<long long>(param), static_cast<long long>(value));
    std::fflush(stdout);
  }
  if (code == kPXNotifyProgress) {
    const int percent = static_cast<int>(param >> 16);
    if (percent != run.lastPercent) std::fprintf(stderr, "%3d%%  left %s\n", percent, TimeText(value).c_str());
    run.lastPercent = percent;
  } else if (code == kPXNotifyEnd) {
    run.outcome = static_cast<int>(param);
    kill(getpid(), SIGUSR1);  // wakes the main thread's wait
  }
}

// SIGINT and SIGTERM are taken by a thread of their own from the start:
// while the projects load (nothing written yet) the program ends at once
// with the stopped status; once a job exists it is asked to stop and ends
// with its own stopped report; after the job's end they change nothing.
class Interrupts {
 public:
  static Interrupts& Get() {
    static Interrupts instance;
    return instance;
  }
  void Start() {
    std::thread([this] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGINT);
      sigaddset(&set, SIGTERM);
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        std::lock_guard hold(lock_);
        if (ended_) continue;
        std::fprintf(stderr, "stopping...\n");
        if (!job_) {
          std::fflush(stdout);
          _exit(kExitStopped);
        }
        stop_(job_);
      }
    }).detach();
  }
  // The job a signal stops from now on; null once it has ended.
  void SetJob(void (*stop)(PXJobHandle), PXJobHandle job) {
    std::lock_guard hold(lock_);
    stop_ = stop;
    job_ = job;
    ended_ = !job;
  }

 private:
  std::mutex lock_;
  void (*stop_)(PXJobHandle) = nullptr;
  PXJobHandle job_ = nullptr;
  bool ended_ = false;
};

// Runs a created job to its end; SIGINT or SIGTERM stop it first.
int RunToEnd(Run& run, BOOL (*start)(PXJobHandle), void (*stop)(PXJobHandle), PXJobHandle job) {
  Interrupts::Get().SetJob(stop, job);
  if (!start(job)) {
    Interrupts::Get().SetJob(nullptr, nullptr);
    return kExitFailed;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  while (run.outcome < 0) {
    int sig = 0;
    sigwait(&set, &sig);
  }
  Interrupts::Get().SetJob(nullptr, nullptr);
  switch (run.outcome) {
    case kPXEndCreated: return kExitDone;
    case kPXEndStopped: return kExitStopped;
    default: return kExitFailed;
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: outputjob video PROJECT.pxs OUT [PROFILE FORMAT] [--trace]\n"
               "       outputjob dvd FOLDER [--iso FILE] [--label L] [--pal|--ntsc] [--4:3|--16:9] [--ac3|--mp2]\n"
               "                     [--trace] TITLE.pxs...\n"
               "exit status: 0 done, 1 failed, 2 stopped, 3 written without items of the projects that could not\n"
               "be loaded (each is named)\n");
  return kExitFailed;
}

bool ParseId(const std::string& text, int& id) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < 0 || v > 0xFFFF) return false;
  id = static_cast<int>(v);
  return true;
}

// The first visible format of the HD category.
bool FirstHdFormat(int& profileXml, int& formatXml) {
  constexpr unsigned kHd = 0x0002FFFF;
  for (int i = 0; i < KFGetProfileCountBySubID(kHd); ++i) {
    const int p = KFGetProfileIndexBySubID(kHd, i);
    if (OrvoGetProfileProperty(p) == 1 || OrvoGetProfileProperty(p) == 3) continue;
    for (int j = 0; j < KFGetFormatCountBySubID(kHd, p); ++j) {
      const int f = KFGetFormatIndexBySubID(kHd, p, j);
      if (OrvoGetFormatProperty(p, f) == 1 || OrvoGetFormatProperty(p, f) == 3) continue;
      profileXml = OrvoGetProfileXmlID(p);
      formatXml = OrvoGetFormatXmlID(p, f);
      return true;
    }
  }
  return false;
}

// The items that lists refused while they loaded (a DVD's title list also
// hears its titles' tracks).
class LoadFailures : public CListObserver {
 public:
  explicit LoadFailures(std::initializer_list<CClipList*> lists) {
    for (CClipList* list : lists) {
      AddSubject(list);  // so that either side may go first
      list->AddObserver(this);
    }
  }
  ~LoadFailures() override { DetachFromSubjects(); }
  void FailedLoad(const WCHAR* caption, CClipList*) override {
    std::lock_guard lock(lock_);
    names_.push_back(caption ? win32::ToUtf8(caption) : std::string());
  }
  void ListNotify(int, int, int64_t, CClipList*) override {}
  void SucceedLoad(const WCHAR*, int, int, CClipList*) override {}
  void BeginLoad(const WCHAR*, CClipList*) override {}
  // Names each refused item; true when there was none.
  bool Report() {
    std::lock_guard lock(lock_);
    for (const std::string& name : names_) std::fprintf(stderr, "could not be loaded: %s\n", name.c_str());
    return names_.empty();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> names_;
};

bool LoadProject(CTimeLineDoc& doc, const std::string& path) {
  if (!doc.ReadFromFile(win32::FromUtf8(path).c_str(), true)) {
    std::fprintf(stderr, "cannot load the project %s\n", path.c_str());
    return false;
  }
  return true;
}

int Video(const std::vector<std::string>& args, Run& run) {
  if (args.size() != 2 && args.size() != 4) return Usage();
  CTimeLineDoc doc;
  LoadFailures failures({doc.GetMediaList(), doc.GetMusicList(), doc.GetTextList(), doc.GetDecorateList()});
  if (!LoadProject(doc, args[0])) return kExitFailed;
  const bool whole = failures.Report();
  tagFileFormatContext& block = *doc.GetOutFileFormat();
  int profileXml = -1, formatXml = -1;
  if (args.size() == 4) {
    if (!ParseId(args[2], profileXml) || !ParseId(args[3], formatXml)) return Usage();
  } else if (doc.GetOutProfileXmlID() != CTimeLineDoc::kNoXmlID && doc.GetOutFormatXmlID() != CTimeLineDoc::kNoXmlID) {
    // The project's own choice, as the editor stored it.
  } else if (!FirstHdFormat(profileXml, formatXml)) {
    std::fprintf(stderr, "the format catalogue offers no HD format\n");
    return kExitFailed;
  }
  if (profileXml >= 0 && !OrvoGetFileFormatDefaultByXmlID(profileXml, formatXml, &block)) {
    std::fprintf(stderr, "the catalogue has no format %d of profile %d\n", formatXml, profileXml);
    return kExitFailed;
  }
  const std::u16string out = win32::FromUtf8(std::filesystem::absolute(args[1]).string());
  if (out.size() >= kOutFilePathUnits) {
    std::fprintf(stderr, "the output path is too long\n");
    return kExitFailed;
  }
  win32::StrCopy(block.filePath, kOutFilePathUnits, out);
  if (profileXml >= 0) doc.SetOutXmlID(profileXml, formatXml);
  std::fprintf(stderr, "writing %s as %s\n", args[1].c_str(),
               win32::ToUtf8(OrvoGetFileFormatNameByXmlID(doc.GetOutProfileXmlID(), doc.GetOutFormatXmlID())).c_str());
  PXJobHandle job = PXCreateVideoOut(&doc, VideoCallback, &run);
  if (!job) {
    std::fprintf(stderr, "the output settings cannot be written\n");
    return kExitFailed;
  }
  const int status = RunToEnd(run, PXStartVideoOut, PXStopVideoOut, job);
  PXDestoryVideoOut(job);
  if (status == kExitDone && !whole) {
    std::fprintf(stderr, "the video is incomplete: items of the project could not be loaded\n");
    return kExitIncomplete;
  }
  return status;
}

struct DvdRun : Run {
  std::vector<std::pair<int64_t, std::string>> names;  // sub-jobs by their ids
  std::string NameOf(int64_t ids) const {
    for (const auto& [i, n] : names)
      if (i == ids) return n;
    return "?";
  }
};

void QV_STDCALL DvdCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  DvdRun& run = *static_cast<DvdRun*>(user);
  if (run.trace) {
    std::printf("%u %lld %lld\n", code, static_cast<long long>(param), static_cast<long long>(value));
    std::fflush(stdout);
  }
  switch (code) {
    case 10002: run.names.clear(); break;
    case 10003: run.names.emplace_back(value, win32::ToUtf8(reinterpret_cast<const WCHAR*>(param))); break;
    case 10000: {
      const int64_t ids = (param & 0xFF) | static_cast<int64_t>((param >> 8) & 0xFF) << 32;
      std::fprintf(stderr, "%s: %d%%\n", run.NameOf(ids).c_str(), static_cast<int>(param >> 16));
      break;
    }
    case 10001: std::fprintf(stderr, "%s: done\n", run.NameOf(value).c_str()); break;
    case 10006: std::fprintf(stderr, "the drive's tray is open\n"); break;
    case 10005:
      run.outcome = static_cast<int>(param);
      kill(getpid(), SIGUSR1);
      break;
  }
}

int Dvd(const std::vector<std::string>& args, DvdRun& run) {
  if (args.empty()) return Usage();
  std::string iso, label = "Pavonex DVD";
  bool pal = true, wide = true, ac3 = true;
  std::vector<std::string> titles;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--iso" || a == "--label") && i + 1 < args.size())
      (a == "--iso" ? iso : label) = args[++i];
    else if (a == "--pal" || a == "--ntsc")
      pal = a == "--pal";
    else if (a == "--4:3" || a == "--16:9")
      wide = a == "--16:9";
    else if (a == "--ac3" || a == "--mp2")
      ac3 = a == "--ac3";
    else if (a.rfind("--", 0) == 0)
      return Usage();
    else
      titles.push_back(a);
  }
  if (titles.empty()) {
    std::fprintf(stderr, "no titles\n");
    return kExitFailed;
  }
  auto u16 = [](const std::string& s) { return win32::FromUtf8(s); };
  auto absolute = [](const std::string& s) { return std::filesystem::absolute(s).string(); };
  CDVDDocument* doc = DMCreateDVDDocument(nullptr, nullptr);
  if (!doc) return kExitFailed;
  doc->SetDVDStandard(pal ? 0 : 1);
  doc->SetDVDAspect(wide ? 1 : 2);
  doc->SetDVDAudioCodec(ac3 ? 2 : 0);
  doc->SetDVDFilePath(u16(absolute(args[0])).c_str());
  doc->SetBurnLabel(u16(label).c_str());
  if (!iso.empty()) {
    doc->SetCreateISOImage(1);
    doc->SetISOImage(u16(absolute(iso)).c_str());
  }
  LoadFailures failures({doc->GetTitleList()});
  // One batch, so that the wait covers every title.
  std::vector<std::u16string> paths;
  std::vector<WCHAR*> list;
  for (const std::string& t : titles) paths.push_back(u16(absolute(t)));
  for (std::u16string& p : paths) list.push_back(p.data());
  doc->AddTitles(list.data(), static_cast<int>(list.size()));
  doc->GetTitleList()->WaitForCompleteLoad();
  int status = kExitFailed;
  const bool whole = failures.Report();
  if (doc->GetTitleCount() != static_cast<int>(titles.size())) {
    std::fprintf(stderr, "%d of %zu titles could not be loaded\n", static_cast<int>(titles.size()) - doc->GetTitleCount(),
                 titles.size());
  } else if (PXJobHandle job = PXCreateDVDOut(doc, DvdCallback, &run)) {
    status = RunToEnd(run, PXStartDVDOut, PXStopDVDOut, job);
    PXDestroyDVDOut(job);
    if (status == kExitDone && !whole) {
      std::fprintf(stderr, "the DVD is incomplete: items of its titles could not be loaded\n");
      status = kExitIncomplete;
    }
  } else {
    std::fprintf(stderr, "the DVD cannot be made\n");
  }
  DMDestroyDVDDocument(doc);
  return status;
}

// Signals are taken by sigwait only: they are blocked before the libraries'
// initialisers run (which take a while) and before any thread starts, so
// one that comes early waits for the interrupt thread.
void BlockSignals(int, char**, char**) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const g_blockSignals)(int, char**, char**) = BlockSignals;

}  // namespace

int main(int argc, char** argv) {
  Interrupts::Get().Start();

  if (argc < 2) return Usage();
  DvdRun run;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--trace") == 0)
      run.trace = true;
    else
      args.push_back(argv[i]);
  }
  // The engine's and catalogue's lines and the libraries' failures; every
  // line with --verbose.
  static bool verbose = false;
  verbose = std::find(args.begin(), args.end(), "--verbose") != args.end();
  args.erase(std::remove(args.begin(), args.end(), "--verbose"), args.end());
  qvlog::SetLineSink([](const std::string& line) {
    if (verbose || line.rfind("Output engine", 0) == 0 || line.rfind("Fmtcat", 0) == 0 ||
        line.find("Failed") != std::string::npos)
      std::fprintf(stderr, "log: %s\n", line.c_str());
  });
  if (!outputjob::StartLibraries()) {
    std::fprintf(stderr, "cannot start the libraries (is Fmtcat.xml beside the program?)\n");
    return kExitFailed;
  }
  int status = kExitFailed;
  const std::string mode = argv[1];
  if (mode == "video")
    status = Video(args, run);
  else if (mode == "dvd")
    status = Dvd(args, run);
  else
    status = Usage();
  std::fflush(stdout);
  outputjob::StopLibraries();
  qvlog::SetLineSink({});
  return status;
}
