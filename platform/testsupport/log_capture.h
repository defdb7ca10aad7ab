#pragma once
// The log lines written while a LogCapture lives (for tests that link
// qvlog); the sink is removed at its end, whatever the outcome.
#include <mutex>
#include <string>

#include "qvlog.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    qvlog::SetLineSink([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      text_ += line + "\n";
    });
  }
  ~LogCapture() { qvlog::SetLineSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string Text() {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }

 private:
  std::mutex lock_;
  std::string text_;
};

}  // namespace testsupport
