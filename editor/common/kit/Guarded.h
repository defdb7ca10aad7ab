#pragma once
// A value written on one thread and read on another (a caption a loading
// thread hands to a window): every access takes the lock, so a reader
// always sees a whole value.
#include <mutex>
#include <utility>

namespace kit {

template <typename T>
class Guarded {
 public:
  void Set(T value) {
    std::lock_guard<std::mutex> lk(mutex_);
    value_ = std::move(value);
  }
  T Get() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace kit
