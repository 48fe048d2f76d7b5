#pragma once
// The real Direct3D 9 device the Wine tests and helpers draw with: windowed
// in the given window, an X8R8G8B8 back buffer with a D24S8 depth-stencil
// surface, software vertex processing, presented without waiting.

#include <windows.h>

#include <d3d9.h>

namespace gfx::test {

inline HRESULT CreateWindowedDevice(IDirect3D9* d3d, HWND window, int width, int height,
                                    IDirect3DDevice9** device) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, device);
}

}  // namespace gfx::test
