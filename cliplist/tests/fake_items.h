#pragma once
// Items and observers for the clip list tests.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClipList.h"
#include "win32/wstring.h"

// An element with a name and a number; Initialize can be slowed (given up
// when the loader cancels it, as a picture decode is) or fail.
class FakeItem : public CElementObject {
 public:
  static inline std::atomic<int> alive{0};

  explicit FakeItem(std::string name, int value = 0, bool fails = false, int delayMs = 0)
      : name_(win32::FromUtf8(name)), value_(value), fails_(fails), delayMs_(delayMs) {
    ++alive;
  }
  ~FakeItem() override { --alive; }

  bool InitializeOK() override { return ready_; }
  bool Initialize() override {
    if (onInitialize) onInitialize(this);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
    while (std::chrono::steady_clock::now() < end && !CDecodeCancelScope::Cancelled())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ready_ = !fails_ && !CDecodeCancelScope::Cancelled();
    return ready_;
  }
  // Runs first in Initialize, on whichever thread prepares the item.
  std::function<void(FakeItem*)> onInitialize;
  const WCHAR* GetCaption() override { return name_.c_str(); }
  int ElementEqual(CElementObject* other, CompareType) override {
    const int o = static_cast<FakeItem*>(other)->value_;
    return value_ < o ? -1 : (value_ > o ? 1 : 0);
  }
  std::string Name() const { return win32::ToUtf8(name_); }
  int Value() const { return value_; }

 private:
  std::u16string name_;
  int value_;
  bool fails_;
  int delayMs_;
  bool ready_ = false;
};

// Records every call as a line such as "notice 103 0 4294967300".
class RecordingObserver : public CListObserver {
 public:
  ~RecordingObserver() override { DetachFromSubjects(); }
  void ListNotify(int code, int index, int64_t param, CClipList*) override {
    Add("notice " + std::to_string(code) + " " + std::to_string(index) + " " + std::to_string(param));
  }
  void SucceedLoad(const WCHAR* caption, int index, int percent, CClipList*) override {
    Add("succeed " + win32::ToUtf8(caption) + " " + std::to_string(index) + " " + std::to_string(percent));
  }
  void FailedLoad(const WCHAR* caption, CClipList*) override { Add("failed " + win32::ToUtf8(caption)); }
  void BeginLoad(const WCHAR* caption, CClipList*) override { Add("begin " + win32::ToUtf8(caption)); }
  void EndLoadAll(CClipList*) override { Add("end"); }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lk(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lk(mutex_);
    lines_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A list whose factories make fake items from names, with a settable limit.
class FakeList : public CClipList {
 public:
  // With sideBySide, batches are prepared on helper threads too.
  explicit FakeList(bool sideBySide = false) {
    if (sideBySide) PrepareSideBySide();
  }
  int limit = 1000000;
  ~FakeList() override { StopLoading(); }
  int GetMaxCaps() override { return limit; }
  std::string Names() {
    std::string out;
    for (int i = 0; i < GetCount(); ++i) out += static_cast<FakeItem*>(GetObjectW(i))->Name();
    return out;
  }

 protected:
  CElementObject* GetElementObject(const WCHAR* path, WCHAR*) override {
    return new FakeItem(win32::ToUtf8(path));
  }
};

// Adds items named by the letters of names and waits for them.
inline void AddNamed(CClipList& list, const std::string& names) {
  for (char c : names) list.AddObject(new FakeItem(std::string(1, c)), true);
}
