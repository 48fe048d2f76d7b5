#pragma once
// The Direct3D 9 and D3DX9 result codes that our devices answer, by their
// numeric values, so every implementation answers the same code for the
// same failure.

#include "core/errors.h"

namespace gfx {

constexpr core::HResult kInvalidCall = 0x8876086C;   // D3DERR_INVALIDCALL
constexpr core::HResult kNotAvailable = 0x8876086A;  // D3DERR_NOTAVAILABLE
constexpr core::HResult kNotFound = 0x88760866;      // D3DERR_NOTFOUND
constexpr core::HResult kInvalidData = 0x88760B59;   // D3DXERR_INVALIDDATA
constexpr core::HResult kOutOfVideoMemory = core::kErrOutOfVideoMemory;

}  // namespace gfx
