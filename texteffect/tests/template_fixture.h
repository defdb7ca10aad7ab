#pragma once
// A template store of the test's own: an empty store file in a scratch
// folder, the process's list opened on it, and a preview (no background)
// whose context the saves copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QVTextEffect.h"
#include "ResourceLoad.h"
#include "TextEffectInstance.h"
#include "TextEffectMgr.h"
#include "test_paths.h"
#include "win32/resources.h"
#include "win32/wstring.h"

class TemplateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvoDeinitializeTextEffect();
    dir_ = testsupport::ScratchDir();
    store_ = dir_ / kTextEffectStoreName;
    ASSERT_TRUE(win32::CreateResourceStore(store_.string()));
    SetTextEffectStorePath(store_.string());
    preview_ = QVInitTextEffectInstance(nullptr, nullptr, nullptr);
    ASSERT_NE(preview_, nullptr);
  }

  void TearDown() override {
    QVDeinitTextEffectInstance(preview_);
    OrvoDeinitializeTextEffect();
    SetTextEffectStorePath("");
  }

  // The list read again from the store, as at the next start of the host.
  static void Reload() { DeleteTextEffectMgr(); }

  // Saves n delivered templates named "T1".."Tn" (ids 1..n when the list
  // was empty), each with its own entrance duration.
  void SaveDelivered(int n) {
    for (int i = 1; i <= n; ++i) {
      QVSetEntranceEffectDuration(int64_t(i) * 1000000, preview_);
      QVSaveAsEffectTemplate(Name(i).c_str(), nullptr, preview_, 0);
    }
  }

  static std::u16string Name(int i) { return u"T" + win32::FromUtf8(std::to_string(i)); }

  // A record of the store; empty when missing.
  std::vector<unsigned char> Record(unsigned id) const {
    CResourceLoad store(win32::FromUtf8(store_.string()).c_str());
    CQVMemoryStream s;
    if (!store.LoadResource(id, &s)) return {};
    const auto* bytes = static_cast<const unsigned char*>(s.GetData());
    return {bytes, bytes + s.GetLength()};
  }

  void WriteRecord(unsigned id, CQVMemoryStream& s) const {
    CResourceLoad store(win32::FromUtf8(store_.string()).c_str());
    ASSERT_TRUE(store.UpdateResourceW(id, &s));
  }

  std::filesystem::path dir_;
  std::filesystem::path store_;
  CTextEffectInstance* preview_ = nullptr;
};

inline std::vector<unsigned char> Bytes(CQVMemoryStream* s) {
  if (!s) return {};
  const auto* bytes = static_cast<const unsigned char*>(s->GetData());
  return {bytes, bytes + s->GetLength()};
}

// A context's whole record, for comparing two contexts.
inline std::vector<unsigned char> RecordOf(CTextEffectContext& c) {
  CQVMemoryStream s;
  c.WriteToStream(&s);
  return Bytes(&s);
}
