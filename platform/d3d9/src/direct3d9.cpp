// The Direct3D object: the one adapter is the EGL display's GL renderer.
#include <cstring>

#include "objects.h"

namespace d3d9impl {
namespace {

class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  explicit Direct3D(AdapterInfo info) : info_(std::move(info)) {}

  UINT GetAdapterCount() override { return 1; }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
    if (adapter != D3DADAPTER_DEFAULT || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    // The zeroed struct and a limit one below the array's size keep the last byte zero, so a
    // renderer name longer than the field is cut short but still terminated.
    std::strncpy(id->Description, info_.renderer.c_str(), sizeof id->Description - 1);
    return D3D_OK;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
    // Vertices are always transformed by the GL.
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->MaxTextureWidth = info_.maxSize;
    caps->MaxTextureHeight = info_.maxSize;
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                          BOOL windowed) override {
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // A wrong adapter or type is a bad call; a well-formed question about an unsupported mode gets
    // D3DERR_NOTAVAILABLE. An A8R8G8B8 back buffer on an X8R8G8B8 display passes in a window and
    // fails full screen.
    const bool ok = display == D3DFMT_X8R8G8B8 && (backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8) &&
                    windowed;
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, DWORD, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** out) override {
    // Cleared before the checks, so a refused call leaves the caller null instead of whatever the
    // pointer held.
    if (out) *out = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !params || !out) return D3DERR_INVALIDCALL;
    return CreateDeviceObject(info_, *params, out);
  }

 private:
  AdapterInfo info_;
};

}  // namespace
}  // namespace d3d9impl

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  using namespace d3d9impl;
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  AdapterInfo info;
  // Probing first means a machine without a usable GLES 3 driver is found here, before an object
  // exists. On success the caller owns the object's single starting reference.
  if (!ProbeAdapter(info)) return nullptr;
  return new Direct3D(std::move(info));
}
