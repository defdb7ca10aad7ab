#pragma once
// Shared pieces of the layer's objects.
#include <atomic>

#include "d3d9/d3d9.h"
#include "gl_context.h"

namespace d3d9impl {

// Reference counting as the interface defines it: made with one reference,
// deleted when the last goes.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Makes a device whose back buffer is params' size; adapter is what the
// Direct3D object learnt of the GL.
HRESULT CreateDeviceObject(const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& params, IDirect3DDevice9** out);

}  // namespace d3d9impl
