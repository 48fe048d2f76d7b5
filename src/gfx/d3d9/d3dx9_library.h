#pragma once
// The D3DX9 functions the device uses, looked up at run time in
// d3dx9_43.dll (the program does not import D3DX9). A function the library
// lacks, or a missing library, leaves its pointer null.

#include <windows.h>

#include <d3dx9.h>

namespace gfx::d3d9 {

struct D3DX9Library {
  decltype(&::D3DXCreateTextureFromFileInMemoryEx) CreateTextureFromFileInMemoryEx = nullptr;
  decltype(&::D3DXLoadSurfaceFromSurface) LoadSurfaceFromSurface = nullptr;
  decltype(&::D3DXAssembleShader) AssembleShader = nullptr;
  decltype(&::D3DXCreateEffect) CreateEffect = nullptr;
  decltype(&::D3DXLoadMeshFromXInMemory) LoadMeshFromXInMemory = nullptr;
  decltype(&::D3DXComputeNormals) ComputeNormals = nullptr;
  decltype(&::D3DXComputeBoundingSphere) ComputeBoundingSphere = nullptr;
};

// Loaded on first use and kept for the life of the process.
const D3DX9Library& D3DX9();

}  // namespace gfx::d3d9
