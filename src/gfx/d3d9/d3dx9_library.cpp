/*
 * Loads d3dx9_43.dll and fills a table of D3DX9 function pointers by export name. Callers reach
 * the table through D3DX9() and must test a pointer before calling through it.
 */
#include "gfx/d3d9/d3dx9_library.h"

namespace gfx::d3d9 {
namespace {

template <typename Fn>
void Find(HMODULE module, const char* name, Fn* fn) {
  *fn = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

D3DX9Library Load() {
  D3DX9Library lib;
  HMODULE module = LoadLibraryW(L"d3dx9_43.dll");
  Find(module, "D3DXCreateTextureFromFileInMemoryEx", &lib.CreateTextureFromFileInMemoryEx);
  Find(module, "D3DXLoadSurfaceFromSurface", &lib.LoadSurfaceFromSurface);
  Find(module, "D3DXAssembleShader", &lib.AssembleShader);
  Find(module, "D3DXCreateEffect", &lib.CreateEffect);
  Find(module, "D3DXLoadMeshFromXInMemory", &lib.LoadMeshFromXInMemory);
  Find(module, "D3DXComputeNormals", &lib.ComputeNormals);
  Find(module, "D3DXComputeBoundingSphere", &lib.ComputeBoundingSphere);
  return lib;
}

}  // namespace

const D3DX9Library& D3DX9() {
  // The static is initialised once even if several threads arrive together. The module is not
  // freed, so the pointers stay valid.
  static const D3DX9Library lib = Load();
  return lib;
}

}  // namespace gfx::d3d9
