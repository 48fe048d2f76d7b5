#pragma once
// Readable names of the device's enum values, for the recording log.
// Values without a name print as numbers.

#include <cstdint>
#include <string>

#include "gfx/types.h"

namespace gfx {

std::string NameOf(RenderState state);
// The value of a render state, named as that state's values are.
std::string RenderStateValueName(RenderState state, std::uint32_t value);
std::string NameOf(TextureStageState type);
std::string StageStateValueName(TextureStageState type, std::uint32_t value);
std::string NameOf(SamplerState type);
std::string SamplerStateValueName(SamplerState type, std::uint32_t value);
std::string NameOf(TransformState state);
std::string NameOf(PrimitiveType type);
std::string NameOf(Format format);
std::string NameOf(Pool pool);
std::string FvfName(std::uint32_t fvf);
std::string UsageName(std::uint32_t usage);
std::string ClearFlagsName(std::uint32_t flags);
std::string Hex(std::uint32_t value);
std::string FloatText(float value);

}  // namespace gfx
