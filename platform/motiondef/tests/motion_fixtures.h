#pragma once
// What the motion and style tests share: loading a clip at a frame size in
// the players' sound format, and template stores kept in the test's own
// scratch folder.
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "Medialib.h"
#include "MotionTemplates.h"
#include "test_paths.h"

namespace motionfixtures {

inline bool Load(CClipObject& clip, int width, int height) {
  int rate = 44100, channels = 2, bits = 16;
  return clip.LoadData(&width, &height, &rate, &channels, &bits);
}

// A fresh folder for the test; the stores read and write their files there
// until the end of the test.
class ScratchTemplates {
 public:
  explicit ScratchTemplates(std::initializer_list<motiondef::CMotionTemplateStore*> stores) : stores_(stores) {
    QVInitializeMedialib();
    for (auto* s : stores_) s->SetFolder(dir.string());
  }
  ~ScratchTemplates() {
    for (auto* s : stores_) s->SetFolder({});
  }
  ScratchTemplates(const ScratchTemplates&) = delete;
  ScratchTemplates& operator=(const ScratchTemplates&) = delete;

  const std::filesystem::path dir = testsupport::ScratchDir();

 private:
  std::vector<motiondef::CMotionTemplateStore*> stores_;
};

}  // namespace motionfixtures
