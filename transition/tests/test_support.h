#pragma once
// Frames for the transition tests and benchmarks, made in memory, and the
// log lines written meanwhile.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "VideoFrame.h"
#include "qvlog.h"

class TestFrame {
 public:
  // w x h pixels, transparent black; rows padded by padding extra bytes.
  TestFrame(int w, int h, int padding = 0);
  TestFrame(const TestFrame& other);
  TestFrame& operator=(const TestFrame&) = delete;

  tagVideoFrame* get() { return &frame_; }
  const tagVideoFrame& frame() const { return frame_; }
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  uint32_t& at(int x, int y);
  uint32_t at(int x, int y) const;
  void Fill(uint32_t argb);
  // The pixels without row padding, row by row.
  std::vector<uint32_t> Pixels() const;

 private:
  std::vector<unsigned char> bytes_;
  tagVideoFrame frame_{};
};

// Every pixel tells its place: red from x, green from y, blue from both.
TestFrame CoordinateFrame(int w, int h, int padding = 0);
TestFrame SolidFrame(int w, int h, uint32_t argb);
// Two pictures that a person tells apart at a glance, in any position: A a
// blue checkerboard with a light left edge, B orange rings with a dark top.
TestFrame PictureA(int w, int h);
TestFrame PictureB(int w, int h);

// Collects the log lines written while it lives.
class LogLines {
 public:
  LogLines() {
    qvlog::SetLineSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { qvlog::SetLineSink({}); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // Lines that start with the text.
  int Count(const std::string& start) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.rfind(start, 0) == 0;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
