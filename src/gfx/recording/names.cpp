/*
 * Turns the numeric values of device states, formats and flag sets into text. Tables pair numbers
 * with names: Lookup picks the one entry that equals a value, and Flags joins the entries whose
 * bits are set. The functions for state values first choose by the state how its 32 bits are to be
 * read, as a boolean, an enum value, a colour, a float or packed fields, and then format them that
 * way. The tables are constant and nothing else is shared, so calls may come in any order.
 */
#include "gfx/recording/names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace gfx {
namespace {

using Table = std::initializer_list<std::pair<std::uint32_t, const char*>>;

// Scans in order and returns the first match, or the value in decimal: 9 looked up in kCulls gives
// "9". The result is a string of its own, so a table written inside the call may end with that
// call.
std::string Lookup(Table table, std::uint32_t value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return std::to_string(value);
}

// Names come out in table order, and bits that no entry claims follow as one hex number. With
// entries 1 = A and 2 = B, the value 0x13 gives "A|B|0x00000010".
std::string Flags(Table table, std::uint32_t value) {
  if (value == 0) return "0";
  std::string out;
  for (const auto& [bit, name] : table) {
    // An entry of several bits needs all of them set. A zero entry would match every value, hence
    // the second test.
    if ((value & bit) == bit && bit != 0) {
      if (!out.empty()) out += "|";
      out += name;
      // Claimed bits are removed, so they do not show up again in the remainder.
      value &= ~bit;
    }
  }
  if (value) {
    if (!out.empty()) out += "|";
    out += Hex(value);
  }
  return out;
}

// Keys are the Direct3D render state numbers, which have gaps; a state without an entry is logged
// by its number. A new boolean state also belongs in IsBooleanState, or its values print as 0 and
// 1.
const Table kRenderStates = {
    {7, "ZEnable"},           {8, "FillMode"},          {9, "ShadeMode"},
    {14, "ZWriteEnable"},     {15, "AlphaTestEnable"},  {19, "SrcBlend"},
    {20, "DestBlend"},        {22, "CullMode"},         {23, "ZFunc"},
    {24, "AlphaRef"},         {25, "AlphaFunc"},        {26, "DitherEnable"},
    {27, "AlphaBlendEnable"}, {28, "FogEnable"},        {29, "SpecularEnable"},
    {34, "FogColor"},         {35, "FogTableMode"},     {36, "FogStart"},
    {37, "FogEnd"},           {38, "FogDensity"},       {48, "RangeFogEnable"},
    {52, "StencilEnable"},    {60, "TextureFactor"},    {137, "Lighting"},
    {139, "Ambient"},         {140, "FogVertexMode"},   {141, "ColorVertex"},
    {143, "NormalizeNormals"},
    {154, "PointSize"},       {155, "PointSizeMin"},    {156, "PointSpriteEnable"},
    {157, "PointScaleEnable"}, {166, "PointSizeMax"},   {168, "ColorWriteEnable"},
    {171, "BlendOp"},
};
const Table kBlends = {{1, "Zero"},        {2, "One"},         {3, "SrcColor"},  {4, "InvSrcColor"},
                       {5, "SrcAlpha"},    {6, "InvSrcAlpha"}, {7, "DestAlpha"}, {8, "InvDestAlpha"},
                       {9, "DestColor"},   {10, "InvDestColor"}};
const Table kCulls = {{1, "None"}, {2, "Clockwise"}, {3, "CounterClockwise"}};
const Table kCompares = {{1, "Never"},   {2, "Less"},     {3, "Equal"},        {4, "LessEqual"},
                         {5, "Greater"}, {6, "NotEqual"}, {7, "GreaterEqual"}, {8, "Always"}};
const Table kStageStates = {
    {1, "ColorOp"},       {2, "ColorArg1"},     {3, "ColorArg2"},     {4, "AlphaOp"},
    {5, "AlphaArg1"},     {6, "AlphaArg2"},     {7, "BumpEnvMat00"},  {8, "BumpEnvMat01"},
    {9, "BumpEnvMat10"},  {10, "BumpEnvMat11"}, {11, "TexCoordIndex"}, {22, "BumpEnvLScale"},
    {23, "BumpEnvLOffset"}, {24, "TextureTransformFlags"}, {26, "ColorArg0"}, {27, "AlphaArg0"},
    {28, "ResultArg"},
};
// The numbering has holes here, such as 15 and 17 to 21; those operations print as plain numbers.
const Table kTextureOps = {
    {1, "Disable"},     {2, "SelectArg1"},        {3, "SelectArg2"},       {4, "Modulate"},
    {5, "Modulate2x"},  {6, "Modulate4x"},        {7, "Add"},              {8, "AddSigned"},
    {9, "AddSigned2x"}, {10, "Subtract"},         {11, "AddSmooth"},       {12, "BlendDiffuseAlpha"},
    {13, "BlendTextureAlpha"}, {14, "BlendFactorAlpha"}, {16, "BlendCurrentAlpha"}, {22, "BumpEnvMap"},
    {23, "BumpEnvMapLuminance"}, {24, "DotProduct3"}, {25, "MultiplyAdd"},  {26, "Lerp"},
};
// Looked up with the low four bits of an argument only; the modifier bits are handled in
// StageStateValueName.
const Table kTextureArgs = {{0, "Diffuse"},  {1, "Current"}, {2, "Texture"}, {3, "TFactor"},
                            {4, "Specular"}, {5, "Temp"},    {6, "Constant"}};
const Table kSamplerStates = {{1, "AddressU"},  {2, "AddressV"},      {3, "AddressW"},
                              {4, "BorderColor"}, {5, "MagFilter"},   {6, "MinFilter"},
                              {7, "MipFilter"}, {8, "MipMapLodBias"}, {9, "MaxMipLevel"},
                              {10, "MaxAnisotropy"}};
const Table kAddresses = {{1, "Wrap"}, {2, "Mirror"}, {3, "Clamp"}, {4, "Border"}, {5, "MirrorOnce"}};
const Table kFilters = {{0, "None"}, {1, "Point"}, {2, "Linear"}, {3, "Anisotropic"}};
const Table kPrimitives = {{1, "PointList"},    {2, "LineList"},      {3, "LineStrip"},
                           {4, "TriangleList"}, {5, "TriangleStrip"}, {6, "TriangleFan"}};
// The DXT keys are taken from the Format enum, while the others are written out as numbers and
// have to be kept equal to the enum by hand.
const Table kFormats = {
    {0, "Unknown"},   {20, "R8G8B8"},   {21, "A8R8G8B8"}, {22, "X8R8G8B8"}, {23, "R5G6B5"},
    {24, "X1R5G5B5"}, {25, "A1R5G5B5"}, {26, "A4R4G4B4"}, {28, "A8"},       {32, "A8B8G8R8"},
    {33, "X8B8G8R8"}, {50, "L8"},       {51, "A8L8"},     {60, "V8U8"},     {61, "L6V5U5"},
    {62, "X8L8V8U8"}, {63, "Q8W8V8U8"}, {64, "V16U16"},   {71, "D32"},      {75, "D24S8"},
    {77, "D24X8"},    {80, "D16"},      {101, "Index16"}, {102, "Index32"},
    {static_cast<std::uint32_t>(Format::DXT1), "DXT1"}, {static_cast<std::uint32_t>(Format::DXT2), "DXT2"},
    {static_cast<std::uint32_t>(Format::DXT3), "DXT3"}, {static_cast<std::uint32_t>(Format::DXT4), "DXT4"},
    {static_cast<std::uint32_t>(Format::DXT5), "DXT5"},
};

// Lists states by the same numbers as kRenderStates. RenderStateValueName asks this first, so a
// state listed here never reaches its switch.
bool IsBooleanState(std::uint32_t s) {
  switch (s) {
    case 7: case 14: case 15: case 26: case 27: case 28: case 29: case 48: case 52: case 137: case 141: case 143:
    case 156: case 157:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Always eight digits, so 255 gives "0x000000FF"; with the prefix and the closing zero that takes
// 11 of the 16 bytes.
std::string Hex(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", value);
  return buf;
}

// %g keeps six significant digits and drops trailing zeros: 1.0 prints as "1" and 0.5 as "0.5".
// Floats that differ only beyond the sixth digit print alike.
std::string FloatText(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", value);
  return buf;
}

std::string NameOf(RenderState state) { return Lookup(kRenderStates, static_cast<std::uint32_t>(state)); }

std::string RenderStateValueName(RenderState state, std::uint32_t value) {
  const auto s = static_cast<std::uint32_t>(state);
  // A value other than 0 or 1 stays visible as a number instead of being folded into TRUE: ZEnable
  // set to 2 prints "2".
  if (IsBooleanState(s)) return value == 0 ? "FALSE" : value == 1 ? "TRUE" : std::to_string(value);
  switch (state) {
    case RenderState::SrcBlend:
    case RenderState::DestBlend: return Lookup(kBlends, value);
    case RenderState::CullMode: return Lookup(kCulls, value);
    case RenderState::ZFunc:
    case RenderState::AlphaFunc: return Lookup(kCompares, value);
    case RenderState::ShadeMode: return Lookup({{1, "Flat"}, {2, "Gouraud"}}, value);
    case RenderState::FogTableMode:
    case RenderState::FogVertexMode: return Lookup({{0, "None"}, {1, "Exp"}, {2, "Exp2"}, {3, "Linear"}}, value);
    // Colours are packed ARGB, so hex shows each channel as two digits.
    case RenderState::Ambient:
    case RenderState::FogColor:
    case RenderState::TextureFactor: return Hex(value);
    case RenderState::FogStart:
    case RenderState::FogEnd:
    case RenderState::FogDensity:
    case RenderState::PointSize:
    case RenderState::PointSizeMin:
    case RenderState::PointSizeMax: {
      float f;
      // The state carries the bits of a float, not a converted integer: 0x3F800000 prints as "1".
      // Copying the bytes reads them without breaking the aliasing rules that a pointer cast
      // would.
      std::memcpy(&f, &value, 4);
      return FloatText(f);
    }
    // Plain numbers, such as AlphaRef, and states without a table of value names end up here.
    default: return std::to_string(value);
  }
}

std::string NameOf(TextureStageState type) { return Lookup(kStageStates, static_cast<std::uint32_t>(type)); }

std::string StageStateValueName(TextureStageState type, std::uint32_t value) {
  switch (type) {
    case TextureStageState::ColorOp:
    case TextureStageState::AlphaOp: return Lookup(kTextureOps, value);
    case TextureStageState::ColorArg0:
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg0:
    case TextureStageState::AlphaArg1:
    case TextureStageState::AlphaArg2:
    case TextureStageState::ResultArg: {
      // The low four bits choose the source and the modifiers are separate bits above them, so
      // Texture with the complement bit gives "Texture|Complement".
      std::string s = Lookup(kTextureArgs, value & 0xF);
      if (value & TextureArg::Complement) s += "|Complement";
      if (value & TextureArg::AlphaReplicate) s += "|AlphaReplicate";
      return s;
    }
    case TextureStageState::TexCoordIndex: {
      // Two fields share the value: the coordinate set in the low 16 bits and the way coordinates
      // are generated in the high 16. 0x20001 gives "1|CameraSpacePosition", and a plain 1 gives
      // "1".
      std::string s = std::to_string(value & 0xFFFF);
      const std::uint32_t gen = value & 0xFFFF0000u;
      // The keys keep their place in the high half, so gen is compared without a shift; an unknown
      // one prints in decimal.
      if (gen) s += "|" + Lookup({{0x10000, "CameraSpaceNormal"},
                                  {0x20000, "CameraSpacePosition"},
                                  {0x30000, "CameraSpaceReflection"},
                                  {0x40000, "SphereMap"}},
                                 gen);
      return s;
    }
    case TextureStageState::TextureTransformFlags:
      // The low byte is the number of coordinates and bit 256 is the projection flag: 258 gives
      // "Count2|Projected".
      return value == 0 ? "Disable"
                        : ("Count" + std::to_string(value & 0xFF)) + ((value & 256) ? "|Projected" : "");
    case TextureStageState::BumpEnvMat00:
    case TextureStageState::BumpEnvMat01:
    case TextureStageState::BumpEnvMat10:
    case TextureStageState::BumpEnvMat11:
    case TextureStageState::BumpEnvLScale:
    // The bump matrix, scale and offset are floats stored bit for bit, as the fog and point size
    // render states are.
    case TextureStageState::BumpEnvLOffset: {
      float f;
      std::memcpy(&f, &value, 4);
      return FloatText(f);
    }
  }
  // Reached by any stage state that the switch does not list.
  return std::to_string(value);
}

std::string NameOf(SamplerState type) { return Lookup(kSamplerStates, static_cast<std::uint32_t>(type)); }

std::string SamplerStateValueName(SamplerState type, std::uint32_t value) {
  switch (type) {
    case SamplerState::AddressU:
    case SamplerState::AddressV:
    case SamplerState::AddressW: return Lookup(kAddresses, value);
    case SamplerState::MagFilter:
    case SamplerState::MinFilter:
    case SamplerState::MipFilter: return Lookup(kFilters, value);
    // Packed ARGB, shown in hex like the colours among the render states.
    case SamplerState::BorderColor: return Hex(value);
    default: return std::to_string(value);
  }
}

std::string NameOf(TransformState state) {
  const auto s = static_cast<std::uint32_t>(state);
  // The eight texture matrices are numbered in a row, so 18 gives "Texture2".
  if (s >= 16 && s <= 23) return "Texture" + std::to_string(s - 16);
  // Only 256 is named World; a further world matrix such as 257 prints as its number.
  return Lookup({{2, "View"}, {3, "Projection"}, {256, "World"}}, s);
}

std::string NameOf(PrimitiveType type) { return Lookup(kPrimitives, static_cast<std::uint32_t>(type)); }
std::string NameOf(Format format) { return Lookup(kFormats, static_cast<std::uint32_t>(format)); }
std::string NameOf(Pool pool) {
  return Lookup({{0, "Default"}, {1, "Managed"}, {2, "SystemMem"}, {3, "Scratch"}}, static_cast<std::uint32_t>(pool));
}

// Position comes first, then the single flags, the texture count and any remaining bits: a
// position of XYZ with a normal and one texture set gives "XYZ|NORMAL|TEX1".
std::string FvfName(std::uint32_t fvf) {
  if (fvf == 0) return "0";
  std::string out;
  auto add = [&](const char* s) {
    if (!out.empty()) out += "|";
    out += s;
  };
  // The position is a field of several bits whose values may share bits, so it is masked and
  // compared whole rather than tested bit by bit.
  switch (fvf & Fvf::PositionMask) {
    case Fvf::XYZ: add("XYZ"); break;
    case Fvf::XYZRHW: add("XYZRHW"); break;
    default: break;
  }
  if (fvf & Fvf::Normal) add("NORMAL");
  if (fvf & Fvf::PSize) add("PSIZE");
  if (fvf & Fvf::Diffuse) add("DIFFUSE");
  if (fvf & Fvf::Specular) add("SPECULAR");
  // The number of texture sets is a field that starts at bit 8; a count of 0 adds nothing. The
  // temporary string lives until add has copied its text.
  if (const std::uint32_t n = (fvf & Fvf::TexCountMask) >> 8) add(("TEX" + std::to_string(n)).c_str());
  // A flag given a name above must also be listed here, or its bit would be printed a second time
  // in the hex remainder.
  const std::uint32_t rest = fvf & ~(Fvf::PositionMask | Fvf::Normal | Fvf::PSize | Fvf::Diffuse | Fvf::Specular |
                                     Fvf::TexCountMask);
  if (rest) add(Hex(rest).c_str());
  return out;
}

// The order of this table is the order of the names in the log, whatever the numeric order of the
// bits.
std::string UsageName(std::uint32_t usage) {
  return Flags({{Usage::RenderTarget, "RenderTarget"},
                {Usage::DepthStencil, "DepthStencil"},
                {Usage::WriteOnly, "WriteOnly"},
                {Usage::Points, "Points"},
                {Usage::Dynamic, "Dynamic"}},
               usage);
}

// Clearing colour and depth together gives "Target|ZBuffer"; no flags at all gives "0".
std::string ClearFlagsName(std::uint32_t flags) {
  return Flags({{ClearFlags::Target, "Target"}, {ClearFlags::ZBuffer, "ZBuffer"}, {ClearFlags::Stencil, "Stencil"}},
               flags);
}

}  // namespace gfx
