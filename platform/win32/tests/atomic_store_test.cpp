// Stores and saves between programs: two processes updating one store,
// read-only targets, and saves killed between the temporary and the rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "win32/profile.h"
#include "win32/resources.h"
#include "win32/wstring.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The other program, its standard output on a pipe (-1 when not asked for).
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the helper program with the given arguments and returns without waiting, so two children
// can run at once. The caller must pass the result to Wait, which reaps the process and closes the
// pipe.
Child Spawn(const std::vector<std::string>& args, bool pipeOut = false) {
  std::vector<std::string> all = {QV_STORE_CHILD};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, so all must be complete before they are taken and
  // must outlive the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (pipeOut) {
    // O_CLOEXEC keeps the original pipe ends out of the child; the copy that dup2 makes on
    // standard output loses the flag and stays open there.
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  }
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeOut) {
    // With the parent's write end closed, a read returns 0 once the child is gone instead of
    // blocking forever.
    close(fds[1]);
    child.out = fds[0];
  }
  return child;
}

// Returns the raw wait status: 0 only for a normal exit with code 0, non-zero for a child that was
// killed.
int Wait(Child& child) {
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, 0), child.pid);
  if (child.out >= 0) close(child.out);
  return status;
}

// Counts the RCDATA records by probing every 16-bit id. A store that does not load gives -1, which
// keeps it apart from an empty one.
int RecordCount(const std::string& store) {
  HMODULE m = LoadLibraryExW(win32::FromUtf8(store).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return -1;
  int n = 0;
  for (unsigned id = 0; id < 0x10000; ++id) n += FindResourceW(m, MAKEINTRESOURCEW(id), RT_RCDATA) != nullptr;
  FreeLibrary(m);
  return n;
}

// rfind with position 0 tests for a prefix, so this finds names such as .shared.dll.saving-abc123.
std::vector<std::string> Temporaries(const fs::path& dir, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("." + name + ".saving-", 0) == 0) found.push_back(e.path().string());
  return found;
}

}  // namespace

TEST(StoreBetweenPrograms, TwoProcessesUpdatingOneStoreKeepEveryRecord) {
  const auto dir = testsupport::ScratchDir();
  const std::string store = (dir / "shared.dll").string();
  ASSERT_TRUE(win32::CreateResourceStore(store));
  // Both children start before either is waited for, so their updates overlap. Their ids do not, 1
  // to 200 and 201 to 400, so an update that overwrote the other's work would leave fewer than 400
  // records.
  Child a = Spawn({"update", store, "1", "200"});
  Child b = Spawn({"update", store, "201", "200"});
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  EXPECT_EQ(RecordCount(store), 400);
  EXPECT_TRUE(Temporaries(dir, "shared.dll").empty());
}

TEST(StoreBetweenPrograms, TwoProcessesWritingOneConfigurationKeepEveryKey) {
  const auto dir = testsupport::ScratchDir();
  const std::string config = (dir / "PXConfig.dat").string();
  Child a = Spawn({"config", config, "1", "200"});
  Child b = Spawn({"config", config, "201", "200"});
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  const win32::IniFile ini(config);
  EXPECT_EQ(ini.ReadSection(u"Keys").size(), 400u);
  // The size check above catches missing or doubled keys; this count catches keys whose value is
  // wrong.
  int lost = 0;
  for (int n = 1; n <= 400; ++n) {
    const std::u16string number = win32::FromUtf8(std::to_string(n));
    lost += ini.ReadString(u"Keys", u"K" + number, u"") != number;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(Temporaries(dir, "PXConfig.dat").empty());
}

TEST(StoreBetweenPrograms, TheLockTakesTurnsBetweenThreadsAndNestsWithinOne) {
  const auto dir = testsupport::ScratchDir();
  const std::string store = (dir / "turns.dll").string();
  ASSERT_TRUE(win32::CreateResourceStore(store));
  // Plain integers guarded by the store lock alone. If both threads ever got in together, most
  // could reach 2.
  int inside = 0, most = 0;
  auto work = [&] {
    for (int i = 0; i < 50; ++i) {
      win32::StoreLock outer(store);
      // Taking the lock again on the same thread must succeed at once; a lock that did not nest
      // would block here against itself.
      win32::StoreLock again((dir / "." / "turns.dll").string());  // the same store spelt otherwise
      EXPECT_TRUE(outer.Held() && again.Held());
      most = std::max(most, ++inside);
      // Yielding while inside gives the other thread a chance to enter if the lock would let it.
      std::this_thread::yield();
      --inside;
    }
  };
  std::thread t1(work), t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(most, 1);
  // The lock file stays beside the store after the last release.
  EXPECT_TRUE(fs::exists(store + ".lock"));
}

TEST(Saves, AReadOnlyTargetIsLeftUntouched) {
  const auto dir = testsupport::ScratchDir();
  const fs::path project = dir / "kept.pxs";
  std::ofstream(project) << "the user's project";
  fs::permissions(project, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A rename needs write permission on the folder, not on the target, so the file's mode alone
  // would not stop a replacement; the save itself has to refuse.
  EXPECT_FALSE(win32::WriteFileAtomically(project.string(), "new", 3));
  EXPECT_EQ(ReadAll(project), "the user's project");

  const std::string store = (dir / "kept.dll").string();
  ASSERT_TRUE(win32::CreateResourceStore(store));
  const std::string before = ReadAll(store);
  fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  HANDLE u = BeginUpdateResourceW(win32::FromUtf8(store).c_str(), FALSE);
  ASSERT_NE(u, nullptr);
  const char data[] = "x";
  ASSERT_TRUE(UpdateResourceW(u, RT_RCDATA, MAKEINTRESOURCEW(5), GetUserDefaultLangID(), data, 1));
  // Beginning and queueing an update succeed even on a read-only store. The refusal comes here,
  // where FALSE asks for the changes to be written rather than discarded.
  EXPECT_FALSE(EndUpdateResourceW(u, FALSE));
  EXPECT_EQ(ReadAll(store), before);
  EXPECT_TRUE(Temporaries(dir, "kept.pxs").empty());
  EXPECT_TRUE(Temporaries(dir, "kept.dll").empty());

  // Only the write permission changes before the same call succeeds, so the mode was the reason
  // for the refusal.
  fs::permissions(project, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(win32::WriteFileAtomically(project.string(), "new", 3));
  EXPECT_EQ(ReadAll(project), "new");
}

// Saves killed at any point leave their temporary behind; the next save
// removes those whose writer is gone, never one being written.
TEST(Saves, KilledSavesLeaveAtMostOneTemporaryAndTheNextSaveRemovesIt) {
  const auto dir = testsupport::ScratchDir();
  const fs::path target = dir / "project.pxs";
  constexpr size_t kBytes = 256 * 1024;
  for (int round = 0; round < 30; ++round) {
    Child saver = Spawn({"save", target.string(), std::to_string(kBytes)}, true);
    // Killed once it has finished a few saves, somewhere inside the next.
    for (int saves = 0; saves < 1 + round % 4;) {
      char c = 0;
      // The saver's output is taken as one byte per finished save, so rounds 0 to 3 wait for 1, 2,
      // 3 and 4 saves and the cycle then repeats.
      const ssize_t n = read(saver.out, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      ASSERT_EQ(n, 1) << "the saver stopped by itself";
      ++saves;
    }
    // SIGKILL cannot be caught, so the saver gets no chance to remove its temporary.
    kill(saver.pid, SIGKILL);
    Wait(saver);
    // The limit holds across all 30 rounds only because each new saver clears what the killed one
    // before it left.
    EXPECT_LE(Temporaries(dir, "project.pxs").size(), 1u) << round;
    EXPECT_EQ(fs::file_size(target), kBytes) << round;  // always a whole save
  }

  // A temporary still locked by its writer stays; once free it goes.
  const std::string busy = (dir / ".project.pxs.saving-abc123").string();
  const int fd = open(busy.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // An flock lock belongs to the open file, so a separate open of the same path conflicts with it
  // even inside this process.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(win32::WriteFileAtomically(target.string(), "done", 4));
  EXPECT_EQ(Temporaries(dir, "project.pxs"), std::vector<std::string>{busy});
  // Closing the only descriptor drops the lock, which makes the file a leftover for the next save
  // to remove.
  close(fd);
  ASSERT_TRUE(win32::WriteFileAtomically(target.string(), "done", 4));
  EXPECT_TRUE(Temporaries(dir, "project.pxs").empty());
  EXPECT_EQ(ReadAll(target), "done");
}
