// Time per frame of each 3D transition at 720 x 576 and 1280 x 720, beside
// a crossfade of the same frames drawn and read back through the same 3D
// context (two textures, two passes, one read-back: the least a 3D frame
// does) and a plain per-pixel crossfade on the CPU, all in the same run.
// Counters: "median_ms" per frame, "worst_x_median" (the slowest frame over
// the median: a frame of the 3D rows should not jump above 2),
// "x_shader_fade" (the row's median over the 3D crossfade's, measured just
// before it), "cpu_ms" the processor time of all threads (the renderer's
// included) per frame and "caller_cpu_ms" that of the calling thread alone
// (uploads, read-back, what the renderer's threads cannot share), both of
// which a loaded machine changes less than the wall clock. With --checksums
// it prints instead a checksum of every pixel each row draws at several
// sizes and positions, which a change to the 3D layer must leave as it is.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "d3d9/d3dx9.h"
#include "d3dcontext.h"
#include "render/d3dtransitions.h"
#include "test_support.h"

namespace {

constexpr int64_t kDuration = 10'000'000;
// Frames in a row's series; a quick run takes a few.
int Frames() { return qvbench::Quick() ? 4 : 60; }

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{720, 576}, {1280, 720}};

using FrameFn = std::function<bool(const tagTransitionFrames&, int64_t position)>;

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct CpuPerFrame {
  double all = 0, caller = 0;  // seconds
};

// Seconds of each of n frames at positions spread over the transition.
std::vector<double> FrameTimes(Size size, const FrameFn& render, int n, bool* ok, CpuPerFrame* cpu = nullptr) {
  TestFrame a = PictureA(size.w, size.h), b = PictureB(size.w, size.h), out(size.w, size.h);
  const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
  std::vector<double> times;
  *ok = render(frames, 0);  // the device at this size, the kept objects made
  const double allStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), callerStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < n && *ok; ++i) {
    const int64_t position = static_cast<int64_t>(i * 37 % 100) * kDuration / 100;
    const auto start = std::chrono::steady_clock::now();
    *ok = render(frames, position);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (cpu) {
    cpu->all = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - allStart) / n;
    cpu->caller = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - callerStart) / n;
  }
  return times;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct FadeVertex {
  float x, y, z, u, v;
};

// A over black, then B over it at weight q: the crossfade a fragment stage
// does, drawn with the states the 3D transitions use and put back after.
bool ShaderCrossfade(const tagTransitionFrames& frames, int64_t position) {
  CDirect3DContext* context = GetDirect3DContext();
  CDirect3DContext::Hold hold(*context);
  const tagVideoFrame& a = *frames.from;
  if (!context->Resize(a.width, a.height)) return false;
  IDirect3DDevice9* device = context->Device();
  context->SetCamera(a.width, a.height);
  IDirect3DTexture9 *ta = nullptr, *tb = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  bool ok = context->CreateTextureFromFrame(&ta, a) && context->CreateTextureFromFrame(&tb, *frames.to) &&
            context->MakeVertexBuffer(&vertices, 4 * sizeof(FadeVertex));
  if (ok) {
    const float w = static_cast<float>(a.width), h = static_cast<float>(a.height);
    const FadeVertex strip[] = {{-w / 2, -h / 2, 0, 0, 1}, {-w / 2, h / 2, 0, 0, 0}, {w / 2, -h / 2, 0, 1, 1},
                                {w / 2, h / 2, 0, 1, 0}};
    void* data = nullptr;
    ok = SUCCEEDED(vertices->Lock(0, 0, &data, 0));
    if (ok) {
      std::memcpy(data, strip, sizeof strip);
      ok = SUCCEEDED(vertices->Unlock());
    }
  }
  if (ok) {
    const float q = static_cast<float>(position) / kDuration;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetStreamSource(0, vertices, 0, sizeof(FadeVertex));
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    D3DMATERIAL9 material = {};
    material.Diffuse = {1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetTexture(0, ta);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    material.Diffuse.a = q;
    device->SetMaterial(&material);
    device->SetTexture(0, tb);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    device->Present();
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ok = context->ReadBackFrame(*frames.out);
  }
  if (ta) ta->Release();
  if (tb) tb->Release();
  if (vertices) vertices->Release();
  return ok;
}

void CpuCrossfade(benchmark::State& state, Size size) {
  TestFrame a = PictureA(size.w, size.h), b = PictureB(size.w, size.h), out(size.w, size.h);
  const int weight = 128;  // halfway, out of 256
  for (auto _ : state) {
    for (int y = 0; y < size.h; ++y) {
      const auto* pa = reinterpret_cast<const uint8_t*>(&a.at(0, y));
      const auto* pb = reinterpret_cast<const uint8_t*>(&b.at(0, y));
      auto* po = reinterpret_cast<uint8_t*>(&out.at(0, y));
      for (int i = 0; i < size.w * 4; ++i)
        po[i] = static_cast<uint8_t>((pa[i] * (256 - weight) + pb[i] * weight) >> 8);
    }
    benchmark::DoNotOptimize(out.get()->bits);
  }
}

// One benchmark iteration is the whole series of frames, so that the
// median and the worst frame come from one sitting.
void Series(benchmark::State& state, Size size, FrameFn render) {
  for (auto _ : state) {
    bool ok = false;
    const std::vector<double> fade = FrameTimes(size, ShaderCrossfade, Frames() / 2, &ok);
    CpuPerFrame cpu;
    const std::vector<double> times = ok ? FrameTimes(size, render, Frames(), &ok, &cpu) : std::vector<double>{};
    if (!ok) {
      qvbench::Fail(state, "no 3D device, or a frame failed");
      return;
    }
    const double median = Median(times);
    state.counters["median_ms"] = median * 1e3;
    state.counters["worst_x_median"] = *std::max_element(times.begin(), times.end()) / median;
    state.counters["x_shader_fade"] = median / Median(fade);
    state.counters["cpu_ms"] = cpu.all * 1e3;
    state.counters["caller_cpu_ms"] = cpu.caller * 1e3;
  }
}

const bool registered = [] {
  for (const Size& size : kSizes) {
    const std::string tag = "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
    benchmark::RegisterBenchmark(("crossfade (per pixel)" + tag).c_str(), CpuCrossfade, size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("crossfade (3D device)" + tag).c_str(), Series, size, FrameFn(ShaderCrossfade))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const D3DTransitionRow& row : kD3DTransitionRows) {
      const FrameFn render = [proc = row.render](const tagTransitionFrames& frames, int64_t position) {
        return proc(&frames, kDuration, position);
      };
      benchmark::RegisterBenchmark(("3D transition " + std::to_string(row.id) + tag).c_str(), Series, size, render)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();  // the drawing runs on the renderer's own threads
    }
  }
  return true;
}();

}  // namespace

namespace {

uint64_t Fnv(uint64_t h, const void* bytes, size_t n) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

TestFrame Noise(int w, int h, unsigned seed, bool anyAlpha) {
  TestFrame f(w, h);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.at(x, y) = anyAlpha ? random() : random() | 0xFF000000u;
  return f;
}

// Each row over the two pictures, opaque noise and noise of any alpha, at
// four sizes (two odd), at 21 or 41 positions, some off the even steps.
bool PrintChecksums() {
  constexpr Size sizes[] = {{1280, 720}, {720, 576}, {96, 64}, {333, 217}};
  for (const D3DTransitionRow& row : kD3DTransitionRows) {
    uint64_t h = 1469598103934665603ull;
    for (const Size& size : sizes)
      for (int kind = 0; kind < 3; ++kind) {
        TestFrame a = kind == 0 ? PictureA(size.w, size.h) : Noise(size.w, size.h, 1 + kind, kind == 2);
        TestFrame b = kind == 0 ? PictureB(size.w, size.h) : Noise(size.w, size.h, 11 + kind, kind == 2);
        TestFrame out(size.w, size.h);
        const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
        const int n = size.w >= 720 ? 21 : 41;
        for (int i = 0; i < n; ++i) {
          if (!row.render(&frames, kDuration, kDuration * i / (n - 1) + (i % 3 == 1 ? 7 : 0))) return false;
          for (int y = 0; y < size.h; ++y) h = Fnv(h, &out.at(0, y), static_cast<size_t>(size.w) * 4);
        }
      }
    std::printf("checksum of every pixel of 3D transition %d: %016llx\n", row.id, static_cast<unsigned long long>(h));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--checksums") == 0) return PrintChecksums() ? 0 : 1;
  return qvbench::RunBenchmarks(argc, argv);
}
