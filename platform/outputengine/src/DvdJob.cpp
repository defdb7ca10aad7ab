/*
 * Makes a DVD in steps that feed one another: titles and pages are encoded into a work folder,
 * pages get their buttons, dvdauthor builds the disc folder, and from it come the image, the DVD
 * folder and the burn. Run announces the sub-jobs, holds the work folder, calls Work and reports
 * the end. The first step that does not end as Done ends the work, and its outcome travels back to
 * Run with the reason in error. Encodes and tools set a waker while they run, so that a stop can
 * interrupt their waiting.
 */
#include "DvdJob.h"

#include <system_error>

#include "DiscBurn.h"
#include "DvdAuthoring.h"
#include "Files.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace outputengine {
namespace {

constexpr unsigned kNotifyProgress = 10000, kNotifyDone = 10001, kNotifyNewList = 10002, kNotifyAdd = 10003,
                   kNotifyListDone = 10004, kNotifyEnd = 10005, kNotifyTrayOpen = 10006;

// The shown number counts from 1 while the ids count from 0, so "Title 3" has second id 2.
std::u16string Numbered(const char16_t* what, int n) { return what + win32::FromUtf8(" " + std::to_string(n)); }

// Moves a folder tree, copying when it lies on another file system.
bool MoveTree(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  // Tried after any failed rename, and it resets ec, so only the copy's own result counts. A copy
  // leaves the source in place; here that lies in the work folder, which Run removes.
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
  if (ec) return error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message(), false;
  return true;
}

}  // namespace

DvdJob::DvdJob(DiscPlan plan, NotifyCallback callback, void* user) : JobBase(callback, user), plan_(std::move(plan)) {
  // Ids stay below 256: at most 64 titles and 64 pages.
  for (size_t i = 0; i < plan_.titles.size(); ++i)
    subJobs_.push_back({Numbered(u"Title", int(i) + 1), kTitle, int(i)});
  for (size_t i = 0; i < plan_.pages.size(); ++i) subJobs_.push_back({Numbered(u"Menu", int(i) + 1), kMenu, int(i)});
  // Image and burn are listed on the same conditions as Work uses to run them; a step run without
  // its entry would report under the wrong ids through Find. A burn needs an image even when no
  // image path is given.
  subJobs_.push_back({u"Authoring", kAuthoring, 0});
  if (!plan_.isoPath.empty() || plan_.burn) subJobs_.push_back({u"ISO Image", kImage, 0});
  if (plan_.burn) subJobs_.push_back({u"Burning", kBurn, 0});
}

// Shutdown is called here, while plan_ and subJobs_ still exist, because Run uses both; the base
// class's destructor would run after they are gone.
DvdJob::~DvdJob() { Shutdown(); }

// Checks what the later steps take for granted: at least one title and one page, ids that fit
// their 8 bits, something to write, and sources with a length and a picture size. A refused plan
// is destroyed along with its sources.
std::unique_ptr<DvdJob> DvdJob::Create(DiscPlan plan, NotifyCallback callback, void* user) {
  auto refuse = [](const char* why) {
    OrvoPrintfTextA("Output engine: cannot create the DVD: %s", why);
    return std::unique_ptr<DvdJob>();
  };
  if (plan.titles.empty()) return refuse("no titles");
  if (plan.pages.empty()) return refuse("no menu pages");
  if (plan.titles.size() > 64 || plan.pages.size() > 64) return refuse("too many titles or pages");
  if (plan.folder.empty() && plan.isoPath.empty() && !plan.burn) return refuse("nothing to write (no folder, image or burn)");
  for (const DiscTitle& t : plan.titles)
    if (!t.source || t.source->Length() <= 0) return refuse("a title is empty");
  for (const DiscPage& p : plan.pages)
    if (!p.source || p.canvasWidth <= 0 || p.canvasHeight <= 0) return refuse("a menu page has no picture");
  return std::unique_ptr<DvdJob>(new DvdJob(std::move(plan), callback, user));
}

const DvdJob::SubJob& DvdJob::Find(int first, int second) const {
  for (const SubJob& j : subJobs_)
    if (j.first == first && j.second == second) return j;
  // Reached only for ids that were not announced. The list is never empty, since the constructor
  // adds Authoring each time.
  return subJobs_.front();
}

void DvdJob::Progress(const SubJob& job, int percent) {
  // Title index 2 at 50 percent gives 1 | 2 << 8 | 50 << 16, which is 3277313.
  Notify(kNotifyProgress, job.first | job.second << 8 | percent << 16, 0);
}

void DvdJob::Done(const SubJob& job) {
  // Here the first id fills the low 32 bits and the second the high 32, unlike the packing in
  // Progress.
  Notify(kNotifyDone, 0, static_cast<int64_t>(job.first) | static_cast<int64_t>(job.second) << 32);
}

void DvdJob::Run() {
  Notify(kNotifyNewList, 0, 0);
  for (const SubJob& j : subJobs_) {
    // The name lives as long as this call.
    Notify(kNotifyAdd, reinterpret_cast<intptr_t>(j.name.c_str()),
           static_cast<int64_t>(j.first) | static_cast<int64_t>(j.second) << 32);
  }
  Notify(kNotifyListDone, 0, 0);

  std::error_code ec;
  const std::filesystem::path temp =
      plan_.tempFolder.empty() ? std::filesystem::temp_directory_path(ec) : plan_.tempFolder;
  // Folders the user chose may not exist yet (a fresh account's defaults).
  if (!plan_.tempFolder.empty()) std::filesystem::create_directories(temp, ec);
  std::string error;
  // Starts as Failed, so a refused image or a missing work folder is reported as a failure without
  // Work being called.
  Outcome outcome = Outcome::Failed;
  HeldPath work;
  // A read-only image is refused before any work.
  const bool mayWrite = plan_.isoPath.empty() || MayReplace(plan_.isoPath, error);
  if (mayWrite && !HoldWorkFolder(temp, work)) error = "cannot make a work folder in " + temp.string();
  if (!work.empty()) outcome = Work(work.path(), error);
  RemoveQuietly(work.path());
  // A stop that arrives after the last step is still reported as stopped, though the results are
  // already in place.
  if (outcome == Outcome::Done && StopRequested()) outcome = Outcome::Stopped;
  if (outcome == Outcome::Failed) OrvoPrintfTextA("Output engine: the DVD failed: %s", error.c_str());
  Notify(kNotifyEnd, outcome == Outcome::Done ? 0 : outcome == Outcome::Failed ? 1 : 2, 0);
}

Outcome DvdJob::Encode(FrameSource& source, const WriterSettings& settings, const std::filesystem::path& file,
                       const SubJob& job, std::string& error) {
  MediaWriter writer;
  if (!writer.Open(file.string(), settings, error)) return Outcome::Failed;
  EncodeRun run(source, writer, settings, StopFlag());
  // The stages of a run sleep until notified and look at the stop flag only then, so a stop has to
  // wake them. The waker refers to the local run and is cleared before this method returns.
  SetWaker([&run] { run.Wake(); });
  ProgressMeter meter;
  meter.Begin(run.Frames());
  Outcome outcome = run.Run(
      [&](int64_t done) {
        int percent = 0;
        int64_t remaining = 0;
        if (meter.Advance(done, percent, remaining)) Progress(job, percent);
      },
      error);
  SetWaker({});
  // The file is finished only after a complete run, and the sub-job is reported as done only once
  // that has worked too.
  if (outcome == Outcome::Done && !writer.Finish(error)) outcome = Outcome::Failed;
  if (outcome == Outcome::Done) Done(job);
  return outcome;
}

Outcome DvdJob::RunTool(const std::vector<std::string>& argv, const ChildProcess::Options& options,
                        std::string& error) {
  if (StopRequested()) return Outcome::Stopped;
  ChildProcess child;
  SetWaker([&child] { child.Kill(); });
  const bool ok = child.Run(argv, options, error);
  SetWaker({});
  // Asked before looking at ok, because a killed tool also ends without success and would
  // otherwise be reported as a failure.
  if (StopRequested()) return Outcome::Stopped;
  return ok ? Outcome::Done : Outcome::Failed;
}

Outcome DvdJob::Work(const std::filesystem::path& work, std::string& error) {
  const std::string format = plan_.pal ? "PAL" : "NTSC";
  // spumux and dvdauthor take the video standard from this environment variable.
  const ChildProcess::Options toolOptions{{}, {}, {"VIDEO_FORMAT=" + format}};
  Outcome outcome = Outcome::Done;

  std::vector<std::filesystem::path> titleFiles, menuFiles;
  int renderWidth = 0, renderHeight = 0;
  TitleRenderSize(plan_, renderWidth, renderHeight);
  for (size_t i = 0; i < plan_.titles.size() && outcome == Outcome::Done; ++i) {
    const SubJob& job = Find(kTitle, int(i));
    Progress(job, 0);
    // Added in plan order, so that titleFiles[i] belongs to title i, as WriteAuthorXml expects;
    // the pages below do the same with menuFiles.
    titleFiles.push_back(work / ("title" + std::to_string(i + 1) + ".mpg"));
    outcome = Encode(*plan_.titles[i].source, DiscWriterSettings(plan_, renderWidth, renderHeight), titleFiles.back(),
                     job, error);
  }
  for (size_t i = 0; i < plan_.pages.size() && outcome == Outcome::Done; ++i) {
    const SubJob& job = Find(kMenu, int(i));
    const DiscPage& page = plan_.pages[i];
    Progress(job, 0);
    const std::string stem = "menu" + std::to_string(i + 1);
    // A page is rendered at its canvas size and scaled to the disc's picture by the writer.
    WriterSettings settings = DiscWriterSettings(plan_, page.canvasWidth, page.canvasHeight);
    // Safe-mode 4:3 PAL pages keep their proportions in 720 x 540 at the top.
    if (plan_.pal && !plan_.wide && plan_.safeMode) settings.pictureHeight = 540;
    const std::filesystem::path plain = work / (stem + "_plain.mpg");
    std::filesystem::path xml;
    outcome = Encode(*page.source, settings, plain, job, error);
    if (outcome == Outcome::Done && !WriteMenuSubpictures(plan_, page, work, stem, xml, error))
      outcome = Outcome::Failed;
    if (outcome == Outcome::Done) {
      menuFiles.push_back(work / (stem + ".mpg"));
      // spumux reads the plain stream as its standard input and writes the one with buttons to its
      // standard output. Stream 0 is the page's only subpicture.
      outcome = RunTool({"spumux", "-s", "0", xml.string()}, {plain, menuFiles.back(), toolOptions.environment}, error);
    }
  }
  // Past this point both file lists are complete, one entry per title and page.
  if (outcome != Outcome::Done) return outcome;

  const SubJob& authoring = Find(kAuthoring, 0);
  Progress(authoring, 0);
  const std::filesystem::path disc = work / "disc", layout = work / "dvdauthor.xml";
  if (!WriteAuthorXml(plan_, titleFiles, menuFiles, disc, layout, error)) return Outcome::Failed;
  outcome = RunTool({"dvdauthor", "-x", layout.string()}, toolOptions, error);
  if (outcome != Outcome::Done) return outcome;
  std::error_code ec;
  std::filesystem::create_directories(disc / "AUDIO_TS", ec);
  // The encoded streams are in the disc now.
  for (const auto& f : titleFiles) RemoveQuietly(f);
  for (const auto& f : menuFiles) RemoveQuietly(f);
  Done(authoring);

  std::filesystem::path iso;
  if (!plan_.isoPath.empty() || plan_.burn) {
    const SubJob& image = Find(kImage, 0);
    Progress(image, 0);
    // Without a path of its own the image exists only for the burn and goes away with the work
    // folder.
    iso = plan_.isoPath.empty() ? work / "disc.iso" : plan_.isoPath;
    // A bare file name has an empty parent path, which stands for the current directory.
    const std::filesystem::path folder = iso.parent_path().empty() ? "." : iso.parent_path();
    std::filesystem::create_directories(folder, ec);
    HeldPath part;
    if (!ReserveTempFile(folder, ".iso", part))
      return error = "cannot write in the folder " + folder.string(), Outcome::Failed;
    // The tool writes to a reserved file in the image's folder, and the image's own name is
    // touched only after the tool has succeeded.
    outcome = RunTool({"genisoimage", "-quiet", "-dvd-video", "-V", IsoVolumeLabel(plan_.label), "-o",
                       part.path().string(), disc.string()},
                      {}, error);
    if (outcome == Outcome::Done && !PutInPlace(part, iso, error)) outcome = Outcome::Failed;
    // genisoimage leaves an empty file behind when it fails.
    if (outcome != Outcome::Done) {
      RemoveQuietly(part.path());
      return outcome;
    }
    Done(image);
  }

  // Must come after the image: this moves VIDEO_TS out of the built disc, which genisoimage reads.
  if (!plan_.folder.empty() && !ReplaceVideoFolder(disc, error)) return Outcome::Failed;

  if (plan_.burn) {
    const SubJob& burn = Find(kBurn, 0);
    Progress(burn, 0);
    bool trayOpen = false;
    const bool ok = BurnIsoImage(iso, plan_.burnerIndex, [&](int percent) { Progress(burn, percent); }, trayOpen, error);
    // Sent before the result is looked at, so the open tray is also reported after a failed or
    // stopped burn.
    if (trayOpen) Notify(kNotifyTrayOpen, 0, 0);
    if (StopRequested()) return Outcome::Stopped;
    if (!ok) return Outcome::Failed;
    Done(burn);
  }
  return Outcome::Done;
}

// Swaps the new VIDEO_TS in by renames. The slow part, a copy from another file system, goes into
// a staging folder inside the DVD folder first, so the earlier disc stays in place until the new
// one is complete and only renames within that folder remain.
bool DvdJob::ReplaceVideoFolder(const std::filesystem::path& built, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(plan_.folder, ec);
  // Held, so that no job cleaning this folder as its temporary folder takes
  // it; a killed job's is left alone, as it may hold the only earlier disc.
  HeldPath held;
  if (!HoldWorkFolder(plan_.folder, held, false))
    return error = "cannot write in the DVD folder " + plan_.folder.string(), false;
  const std::filesystem::path staging = held.path();
  const std::filesystem::path target = plan_.folder / "VIDEO_TS", fresh = staging / "VIDEO_TS", old = staging / "old";
  bool ok = MoveTree(built / "VIDEO_TS", fresh, error);
  bool hadOld = false;
  if (ok && std::filesystem::exists(target, ec)) {
    // The earlier disc has to step aside, since a folder cannot be renamed onto one that still has
    // files.
    std::filesystem::rename(target, old, ec);
    hadOld = !ec;
    if (ec) ok = false, error = "cannot replace " + target.string() + ": " + ec.message();
  }
  if (ok) {
    std::filesystem::rename(fresh, target, ec);
    if (ec) {
      ok = false;
      error = "cannot replace " + target.string() + ": " + ec.message();
      // The new disc did not get its place, so the earlier one is moved back to its name; this
      // reuses ec, which is why the message is built before it.
      if (hadOld) std::filesystem::rename(old, target, ec);
    }
  }
  RemoveQuietly(staging);
  if (ok) {
    // Built in a private folder: readable by others as the umask allows.
    GiveUsualModes(target);
    std::filesystem::create_directory(plan_.folder / "AUDIO_TS", ec);
  }
  return ok;
}

}  // namespace outputengine
