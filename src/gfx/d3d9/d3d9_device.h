#pragma once
// The drawing device over a real Direct3D 9 device and D3DX9. The host
// creates the IDirect3DDevice9 and hands it over; the device keeps its own
// reference to it.

#include <d3d9.h>

#include "gfx/device.h"

namespace gfx::d3d9 {

Ref<Device> WrapDevice(IDirect3DDevice9* device);

// The Direct3D objects behind objects of such a device (null for null or
// for objects of another implementation); no reference is added.
IDirect3DDevice9* NativeDevice(Device* device);
IDirect3DSurface9* NativeSurface(Surface* surface);
IDirect3DTexture9* NativeTexture(Texture* texture);

}  // namespace gfx::d3d9
