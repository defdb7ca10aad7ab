#pragma once
// A DVD from a disc plan: each title and menu page encoded as an MPEG-2
// program stream, the pages given their buttons by spumux, the disc folder
// built by dvdauthor, then the ISO image and the burn when asked. All work
// happens in a fresh folder under the temporary folder; the DVD folder's
// VIDEO_TS and the ISO image are replaced only by complete results.
//
// Sub-jobs are announced before the work (10002, one 10003 each with the
// name as param and the ids in value, 10004), report 10000 with
// first id | second id << 8 | percent << 16 and 10001 with the ids when
// done; 10005 ends the whole job with 0, 1 or 2; 10006 tells that the
// drive's tray is open.
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DiscPlan.h"
#include "JobBase.h"

namespace outputengine {

class DvdJob : public JobBase {
 public:
  // Null, with a log line, for a plan without titles or pages.
  static std::unique_ptr<DvdJob> Create(DiscPlan plan, NotifyCallback callback, void* user);
  ~DvdJob() override;

 protected:
  void Run() override;

 private:
  DvdJob(DiscPlan plan, NotifyCallback callback, void* user);
  struct SubJob {
    std::u16string name;
    int first = 0, second = 0;
  };
  enum Kind { kTitle = 1, kMenu = 2, kAuthoring = 3, kImage = 4, kBurn = 5 };

  Outcome Work(const std::filesystem::path& work, std::string& error);
  Outcome Encode(FrameSource& source, const WriterSettings& settings, const std::filesystem::path& file,
                 const SubJob& job, std::string& error);
  Outcome RunTool(const std::vector<std::string>& argv, const ChildProcess::Options& options, std::string& error);
  bool ReplaceVideoFolder(const std::filesystem::path& built, std::string& error);
  void Progress(const SubJob& job, int percent);
  void Done(const SubJob& job);
  const SubJob& Find(int first, int second) const;

  DiscPlan plan_;
  std::vector<SubJob> subJobs_;
};

}  // namespace outputengine
