// Every value the drawing code hands to the device carries Direct3D 9's (or
// D3DX9's) own number, so the device passes it through unchanged. These
// checks hold each one against the platform headers.
#include <d3dx9.h>

#include "gfx/types.h"

namespace gfx {
namespace {

// The casts bring the int macros to the DWORD that SetRenderState takes, so on/off states get
// exactly 0 or 1.
static_assert(kFalse == static_cast<DWORD>(FALSE) && kTrue == static_cast<DWORD>(TRUE));
// D3DX_DEFAULT is an all-ones UINT, 0xFFFFFFFF, which leaves the choice to D3DX. Another number
// could be taken as a real width, count or filter.
static_assert(kDefault == static_cast<DWORD>(D3DX_DEFAULT));
// Direct3D gets no element count with a vertex declaration and stops at this entry. A terminator
// with another stream or type would let it read past the end of the array.
static_assert(kDeclEnd.stream == 0xFF && kDeclEnd.type == D3DDECLTYPE_UNUSED);

// PrimitiveType
static_assert(static_cast<DWORD>(PrimitiveType::PointList) == static_cast<DWORD>(D3DPT_POINTLIST));
// Primitive types run from 1 to 6, so 0 is not a valid type. A list shares no vertices: 10 lines
// read 20 of them.
static_assert(static_cast<DWORD>(PrimitiveType::LineList) == static_cast<DWORD>(D3DPT_LINELIST));
// In a strip each line after the first adds one vertex, so 10 lines read 11. The draw call takes a
// primitive count, so a wrong type also reads the wrong number of vertices.
static_assert(static_cast<DWORD>(PrimitiveType::LineStrip) == static_cast<DWORD>(D3DPT_LINESTRIP));
static_assert(static_cast<DWORD>(PrimitiveType::TriangleList) == static_cast<DWORD>(D3DPT_TRIANGLELIST));
// 10 triangles need 30 vertices as a list but 12 as a strip.
static_assert(static_cast<DWORD>(PrimitiveType::TriangleStrip) == static_cast<DWORD>(D3DPT_TRIANGLESTRIP));
// A fan also reads count + 2 vertices, so mixing up 5 (strip) and 6 (fan) raises no error and just
// draws the wrong shape.
static_assert(static_cast<DWORD>(PrimitiveType::TriangleFan) == static_cast<DWORD>(D3DPT_TRIANGLEFAN));
// RenderState
static_assert(static_cast<DWORD>(RenderState::ZEnable) == static_cast<DWORD>(D3DRS_ZENABLE));
// State numbers have gaps: FillMode is 8 and ShadeMode 9, but ZWriteEnable is 14. Checking the
// first and last of the list would not catch a slip in between.
static_assert(static_cast<DWORD>(RenderState::FillMode) == static_cast<DWORD>(D3DRS_FILLMODE));
static_assert(static_cast<DWORD>(RenderState::ShadeMode) == static_cast<DWORD>(D3DRS_SHADEMODE));
static_assert(static_cast<DWORD>(RenderState::ZWriteEnable) == static_cast<DWORD>(D3DRS_ZWRITEENABLE));
static_assert(static_cast<DWORD>(RenderState::AlphaTestEnable) == static_cast<DWORD>(D3DRS_ALPHATESTENABLE));
// SrcBlend (19) and DestBlend (20) take Blend values. State and value are both plain numbers by
// the time they reach Direct3D, so a wrong state number sets some other state without a compile
// error.
static_assert(static_cast<DWORD>(RenderState::SrcBlend) == static_cast<DWORD>(D3DRS_SRCBLEND));
static_assert(static_cast<DWORD>(RenderState::DestBlend) == static_cast<DWORD>(D3DRS_DESTBLEND));
static_assert(static_cast<DWORD>(RenderState::CullMode) == static_cast<DWORD>(D3DRS_CULLMODE));
// ZFunc is 23, AlphaRef 24 and AlphaFunc 25. Off by one here, a comparison would be stored as the
// alpha reference.
static_assert(static_cast<DWORD>(RenderState::ZFunc) == static_cast<DWORD>(D3DRS_ZFUNC));
static_assert(static_cast<DWORD>(RenderState::AlphaRef) == static_cast<DWORD>(D3DRS_ALPHAREF));
static_assert(static_cast<DWORD>(RenderState::AlphaFunc) == static_cast<DWORD>(D3DRS_ALPHAFUNC));
static_assert(static_cast<DWORD>(RenderState::DitherEnable) == static_cast<DWORD>(D3DRS_DITHERENABLE));
// SrcBlend and DestBlend have no effect until this state is on. It is 27, well away from the
// similarly named AlphaTestEnable at 15.
static_assert(static_cast<DWORD>(RenderState::AlphaBlendEnable) == static_cast<DWORD>(D3DRS_ALPHABLENDENABLE));
static_assert(static_cast<DWORD>(RenderState::FogEnable) == static_cast<DWORD>(D3DRS_FOGENABLE));
static_assert(static_cast<DWORD>(RenderState::SpecularEnable) == static_cast<DWORD>(D3DRS_SPECULARENABLE));
static_assert(static_cast<DWORD>(RenderState::FogColor) == static_cast<DWORD>(D3DRS_FOGCOLOR));
static_assert(static_cast<DWORD>(RenderState::FogTableMode) == static_cast<DWORD>(D3DRS_FOGTABLEMODE));
// Start, end and density are floats whose bits travel in the DWORD: 1.0f must be sent as
// 0x3F800000, not as the integer 1.
static_assert(static_cast<DWORD>(RenderState::FogStart) == static_cast<DWORD>(D3DRS_FOGSTART));
static_assert(static_cast<DWORD>(RenderState::FogEnd) == static_cast<DWORD>(D3DRS_FOGEND));
static_assert(static_cast<DWORD>(RenderState::FogDensity) == static_cast<DWORD>(D3DRS_FOGDENSITY));
// RangeFogEnable is 48 and FogVertexMode 140, so neither follows from the run of fog states at 34
// to 38.
static_assert(static_cast<DWORD>(RenderState::RangeFogEnable) == static_cast<DWORD>(D3DRS_RANGEFOGENABLE));
static_assert(static_cast<DWORD>(RenderState::FogVertexMode) == static_cast<DWORD>(D3DRS_FOGVERTEXMODE));
// These values go into FogTableMode and FogVertexMode alike. D3DFOG_NONE is 0, so Exp has to be 1;
// an enum starting at zero would turn fog off where Exp was meant.
static_assert(static_cast<DWORD>(FogMode::Exp) == static_cast<DWORD>(D3DFOG_EXP));
static_assert(static_cast<DWORD>(FogMode::Exp2) == static_cast<DWORD>(D3DFOG_EXP2));
static_assert(static_cast<DWORD>(FogMode::Linear) == static_cast<DWORD>(D3DFOG_LINEAR));
static_assert(static_cast<DWORD>(RenderState::StencilEnable) == static_cast<DWORD>(D3DRS_STENCILENABLE));
// Holds the packed 0xAARRGGBB colour that TextureArg::TFactor reads and whose alpha weights
// TextureOp::BlendFactorAlpha.
static_assert(static_cast<DWORD>(RenderState::TextureFactor) == static_cast<DWORD>(D3DRS_TEXTUREFACTOR));
// Lighting is on by default in Direct3D 9. If a request to turn it off went to another state,
// geometry without lights or normals would come out dark, with no error.
static_assert(static_cast<DWORD>(RenderState::Lighting) == static_cast<DWORD>(D3DRS_LIGHTING));
static_assert(static_cast<DWORD>(RenderState::Ambient) == static_cast<DWORD>(D3DRS_AMBIENT));
static_assert(static_cast<DWORD>(RenderState::ColorVertex) == static_cast<DWORD>(D3DRS_COLORVERTEX));
// This is 143, not 142: D3DRS_LOCALVIEWER lies between it and ColorVertex at 141.
static_assert(static_cast<DWORD>(RenderState::NormalizeNormals) == static_cast<DWORD>(D3DRS_NORMALIZENORMALS));
// The point sizes are floats sent as bits, like the fog distances: 2.0f goes in as 0x40000000.
static_assert(static_cast<DWORD>(RenderState::PointSize) == static_cast<DWORD>(D3DRS_POINTSIZE));
static_assert(static_cast<DWORD>(RenderState::PointSizeMin) == static_cast<DWORD>(D3DRS_POINTSIZE_MIN));
static_assert(static_cast<DWORD>(RenderState::PointSpriteEnable) == static_cast<DWORD>(D3DRS_POINTSPRITEENABLE));
static_assert(static_cast<DWORD>(RenderState::PointScaleEnable) == static_cast<DWORD>(D3DRS_POINTSCALEENABLE));
// The upper limit is 166, apart from PointSize and PointSizeMin at 154 and 155.
static_assert(static_cast<DWORD>(RenderState::PointSizeMax) == static_cast<DWORD>(D3DRS_POINTSIZE_MAX));
// The value is a channel mask with red 1, green 2, blue 4 and alpha 8, so 15 writes the full
// colour and 7 leaves alpha untouched.
static_assert(static_cast<DWORD>(RenderState::ColorWriteEnable) == static_cast<DWORD>(D3DRS_COLORWRITEENABLE));
// Takes a D3DBLENDOP, which says how the two weighted colours are combined; a Blend factor does
// not belong here.
static_assert(static_cast<DWORD>(RenderState::BlendOp) == static_cast<DWORD>(D3DRS_BLENDOP));
// Blend
static_assert(static_cast<DWORD>(Blend::Zero) == static_cast<DWORD>(D3DBLEND_ZERO));
// Factors start at 1, so Zero is 1 and One is 2. A literal 1 passed instead of Blend::One would
// therefore mean a factor of zero.
static_assert(static_cast<DWORD>(Blend::One) == static_cast<DWORD>(D3DBLEND_ONE));
static_assert(static_cast<DWORD>(Blend::SrcColor) == static_cast<DWORD>(D3DBLEND_SRCCOLOR));
static_assert(static_cast<DWORD>(Blend::InvSrcColor) == static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
static_assert(static_cast<DWORD>(Blend::SrcAlpha) == static_cast<DWORD>(D3DBLEND_SRCALPHA));
// Together with SrcAlpha this gives ordinary transparency: at alpha 0.25 the result is 0.25 of the
// source plus 0.75 of the destination.
static_assert(static_cast<DWORD>(Blend::InvSrcAlpha) == static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
static_assert(static_cast<DWORD>(Blend::DestAlpha) == static_cast<DWORD>(D3DBLEND_DESTALPHA));
static_assert(static_cast<DWORD>(Blend::InvDestAlpha) == static_cast<DWORD>(D3DBLEND_INVDESTALPHA));
// For the destination, alpha comes first (7 and 8) and colour second (9 and 10), the reverse of
// the source factors. An enum laid out like the source half would swap them.
static_assert(static_cast<DWORD>(Blend::DestColor) == static_cast<DWORD>(D3DBLEND_DESTCOLOR));
static_assert(static_cast<DWORD>(Blend::InvDestColor) == static_cast<DWORD>(D3DBLEND_INVDESTCOLOR));
// Cull
static_assert(static_cast<DWORD>(Cull::None) == static_cast<DWORD>(D3DCULL_NONE));
// Compare
static_assert(static_cast<DWORD>(Compare::Never) == static_cast<DWORD>(D3DCMP_NEVER));
// Less one, the numbers act as bits: less 1, equal 2, greater 4. LessEqual is (1 | 2) + 1 = 4,
// NotEqual is (1 | 4) + 1 = 6, and Always is 7 + 1 = 8.
static_assert(static_cast<DWORD>(Compare::Less) == static_cast<DWORD>(D3DCMP_LESS));
static_assert(static_cast<DWORD>(Compare::Equal) == static_cast<DWORD>(D3DCMP_EQUAL));
static_assert(static_cast<DWORD>(Compare::LessEqual) == static_cast<DWORD>(D3DCMP_LESSEQUAL));
static_assert(static_cast<DWORD>(Compare::Greater) == static_cast<DWORD>(D3DCMP_GREATER));
static_assert(static_cast<DWORD>(Compare::NotEqual) == static_cast<DWORD>(D3DCMP_NOTEQUAL));
static_assert(static_cast<DWORD>(Compare::GreaterEqual) == static_cast<DWORD>(D3DCMP_GREATEREQUAL));
static_assert(static_cast<DWORD>(Compare::Always) == static_cast<DWORD>(D3DCMP_ALWAYS));
// Shade
static_assert(static_cast<DWORD>(Shade::Flat) == static_cast<DWORD>(D3DSHADE_FLAT));
// TextureStageState
static_assert(static_cast<DWORD>(TextureStageState::ColorOp) == static_cast<DWORD>(D3DTSS_COLOROP));
// ColorOp is 1 with its arguments at 2 and 3; AlphaOp is 4 with its arguments at 5 and 6.
static_assert(static_cast<DWORD>(TextureStageState::ColorArg1) == static_cast<DWORD>(D3DTSS_COLORARG1));
static_assert(static_cast<DWORD>(TextureStageState::ColorArg2) == static_cast<DWORD>(D3DTSS_COLORARG2));
static_assert(static_cast<DWORD>(TextureStageState::AlphaOp) == static_cast<DWORD>(D3DTSS_ALPHAOP));
static_assert(static_cast<DWORD>(TextureStageState::AlphaArg1) == static_cast<DWORD>(D3DTSS_ALPHAARG1));
static_assert(static_cast<DWORD>(TextureStageState::AlphaArg2) == static_cast<DWORD>(D3DTSS_ALPHAARG2));
// The 2x2 matrix runs row by row from 7 to 10. Its entries are floats sent as bits, so 0.5f is
// 0x3F000000.
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvMat00) == static_cast<DWORD>(D3DTSS_BUMPENVMAT00));
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvMat01) == static_cast<DWORD>(D3DTSS_BUMPENVMAT01));
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvMat10) == static_cast<DWORD>(D3DTSS_BUMPENVMAT10));
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvMat11) == static_cast<DWORD>(D3DTSS_BUMPENVMAT11));
// The value packs two things: a coordinate set index in the low 16 bits and a TexCoordGen above
// it. 0x10001 is CameraSpaceNormal with index 1.
static_assert(static_cast<DWORD>(TextureStageState::TexCoordIndex) == static_cast<DWORD>(D3DTSS_TEXCOORDINDEX));
// The numbers jump from 11 to 22 here. Scale and offset are floats sent as bits, and
// BumpEnvMapLuminance is the operation that uses them.
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvLScale) == static_cast<DWORD>(D3DTSS_BUMPENVLSCALE));
static_assert(static_cast<DWORD>(TextureStageState::BumpEnvLOffset) == static_cast<DWORD>(D3DTSS_BUMPENVLOFFSET));
// Takes TextureTransform values. The matrix itself is set separately, under the TransformState of
// the same stage.
static_assert(static_cast<DWORD>(TextureStageState::TextureTransformFlags) == static_cast<DWORD>(D3DTSS_TEXTURETRANSFORMFLAGS));
// The extra argument for three-input operations such as MultiplyAdd and Lerp. It is 26, not 1 as
// its name next to ColorArg1 might suggest.
static_assert(static_cast<DWORD>(TextureStageState::ColorArg0) == static_cast<DWORD>(D3DTSS_COLORARG0));
static_assert(static_cast<DWORD>(TextureStageState::AlphaArg0) == static_cast<DWORD>(D3DTSS_ALPHAARG0));
// Chooses the register the stage writes to, so the values that make sense are TextureArg::Current
// and TextureArg::Temp.
static_assert(static_cast<DWORD>(TextureStageState::ResultArg) == static_cast<DWORD>(D3DTSS_RESULTARG));
// TextureOp
static_assert(static_cast<DWORD>(TextureOp::Disable) == static_cast<DWORD>(D3DTOP_DISABLE));
// Disable is 1, not 0. Set as a stage's ColorOp it also stops the stages after it.
static_assert(static_cast<DWORD>(TextureOp::SelectArg1) == static_cast<DWORD>(D3DTOP_SELECTARG1));
static_assert(static_cast<DWORD>(TextureOp::SelectArg2) == static_cast<DWORD>(D3DTOP_SELECTARG2));
static_assert(static_cast<DWORD>(TextureOp::Modulate) == static_cast<DWORD>(D3DTOP_MODULATE));
// The factor makes up for the darkening of a product: 0.5 * 0.5 is 0.25 with Modulate, 0.5 with
// Modulate2x and 1.0 with Modulate4x.
static_assert(static_cast<DWORD>(TextureOp::Modulate2x) == static_cast<DWORD>(D3DTOP_MODULATE2X));
static_assert(static_cast<DWORD>(TextureOp::Modulate4x) == static_cast<DWORD>(D3DTOP_MODULATE4X));
static_assert(static_cast<DWORD>(TextureOp::Add) == static_cast<DWORD>(D3DTOP_ADD));
// Takes 0.5 off the sum, so 0.5 is neutral: 0.75 + 0.5 - 0.5 = 0.75.
static_assert(static_cast<DWORD>(TextureOp::AddSigned) == static_cast<DWORD>(D3DTOP_ADDSIGNED));
static_assert(static_cast<DWORD>(TextureOp::AddSigned2x) == static_cast<DWORD>(D3DTOP_ADDSIGNED2X));
static_assert(static_cast<DWORD>(TextureOp::Subtract) == static_cast<DWORD>(D3DTOP_SUBTRACT));
// Adds and then takes off the product: 0.5 and 0.5 give 0.75 where Add gives 1.0.
static_assert(static_cast<DWORD>(TextureOp::AddSmooth) == static_cast<DWORD>(D3DTOP_ADDSMOOTH));
static_assert(static_cast<DWORD>(TextureOp::BlendDiffuseAlpha) == static_cast<DWORD>(D3DTOP_BLENDDIFFUSEALPHA));
// The blend operations mix the same two arguments and differ in where the weight comes from:
// vertex, texture, texture factor or previous stage.
static_assert(static_cast<DWORD>(TextureOp::BlendTextureAlpha) == static_cast<DWORD>(D3DTOP_BLENDTEXTUREALPHA));
static_assert(static_cast<DWORD>(TextureOp::BlendFactorAlpha) == static_cast<DWORD>(D3DTOP_BLENDFACTORALPHA));
// This is 16, not 15: D3DTOP_BLENDTEXTUREALPHAPM takes 15, which breaks the run that starts at 12.
static_assert(static_cast<DWORD>(TextureOp::BlendCurrentAlpha) == static_cast<DWORD>(D3DTOP_BLENDCURRENTALPHA));
// Shifts the texture coordinates of the next stage through the bump matrix, so its effect shows in
// the stage after the one it is set on.
static_assert(static_cast<DWORD>(TextureOp::BumpEnvMap) == static_cast<DWORD>(D3DTOP_BUMPENVMAP));
static_assert(static_cast<DWORD>(TextureOp::BumpEnvMapLuminance) == static_cast<DWORD>(D3DTOP_BUMPENVMAPLUMINANCE));
// Treats colours as signed vectors, with 0.5 standing for zero, and copies the single result into
// the channels.
static_assert(static_cast<DWORD>(TextureOp::DotProduct3) == static_cast<DWORD>(D3DTOP_DOTPRODUCT3));
static_assert(static_cast<DWORD>(TextureOp::MultiplyAdd) == static_cast<DWORD>(D3DTOP_MULTIPLYADD));
static_assert(static_cast<DWORD>(TextureOp::Lerp) == static_cast<DWORD>(D3DTOP_LERP));
// SamplerState
static_assert(static_cast<DWORD>(SamplerState::AddressU) == static_cast<DWORD>(D3DSAMP_ADDRESSU));
// Sampler states are numbered separately from stage states: 1 is AddressU to SetSamplerState but
// ColorOp to SetTextureStageState. The enum type is what keeps the two apart.
static_assert(static_cast<DWORD>(SamplerState::AddressV) == static_cast<DWORD>(D3DSAMP_ADDRESSV));
static_assert(static_cast<DWORD>(SamplerState::AddressW) == static_cast<DWORD>(D3DSAMP_ADDRESSW));
static_assert(static_cast<DWORD>(SamplerState::BorderColor) == static_cast<DWORD>(D3DSAMP_BORDERCOLOR));
static_assert(static_cast<DWORD>(SamplerState::MagFilter) == static_cast<DWORD>(D3DSAMP_MAGFILTER));
static_assert(static_cast<DWORD>(SamplerState::MinFilter) == static_cast<DWORD>(D3DSAMP_MINFILTER));
// TextureFilter::None in this state turns mipmapping off.
static_assert(static_cast<DWORD>(SamplerState::MipFilter) == static_cast<DWORD>(D3DSAMP_MIPFILTER));
// A float sent as bits: -1.0f, which picks a level one step sharper, is 0xBF800000.
static_assert(static_cast<DWORD>(SamplerState::MipMapLodBias) == static_cast<DWORD>(D3DSAMP_MIPMAPLODBIAS));
// Names the most detailed level allowed, counting from 0 at the largest: 2 keeps the two largest
// levels out of use.
static_assert(static_cast<DWORD>(SamplerState::MaxMipLevel) == static_cast<DWORD>(D3DSAMP_MAXMIPLEVEL));
static_assert(static_cast<DWORD>(SamplerState::MaxAnisotropy) == static_cast<DWORD>(D3DSAMP_MAXANISOTROPY));
// TextureAddress
static_assert(static_cast<DWORD>(TextureAddress::Wrap) == static_cast<DWORD>(D3DTADDRESS_WRAP));
// TextureFilter
static_assert(static_cast<DWORD>(TextureFilter::None) == static_cast<DWORD>(D3DTEXF_NONE));
// TransformState
static_assert(static_cast<DWORD>(TransformState::View) == static_cast<DWORD>(D3DTS_VIEW));
static_assert(static_cast<DWORD>(TransformState::Projection) == static_cast<DWORD>(D3DTS_PROJECTION));
// Texture matrices fill 16 to 23, so the matrix for stage n is Texture0 + n. Checking the eight of
// them holds that sum for stages 0 to 7.
static_assert(static_cast<DWORD>(TransformState::Texture0) == static_cast<DWORD>(D3DTS_TEXTURE0));
static_assert(static_cast<DWORD>(TransformState::Texture1) == static_cast<DWORD>(D3DTS_TEXTURE1));
static_assert(static_cast<DWORD>(TransformState::Texture2) == static_cast<DWORD>(D3DTS_TEXTURE2));
static_assert(static_cast<DWORD>(TransformState::Texture3) == static_cast<DWORD>(D3DTS_TEXTURE3));
static_assert(static_cast<DWORD>(TransformState::Texture4) == static_cast<DWORD>(D3DTS_TEXTURE4));
static_assert(static_cast<DWORD>(TransformState::Texture5) == static_cast<DWORD>(D3DTS_TEXTURE5));
static_assert(static_cast<DWORD>(TransformState::Texture6) == static_cast<DWORD>(D3DTS_TEXTURE6));
static_assert(static_cast<DWORD>(TransformState::Texture7) == static_cast<DWORD>(D3DTS_TEXTURE7));
// D3DTS_WORLD is a macro for D3DTS_WORLDMATRIX(0), which is 256, and not the 1 that would fit just
// before View.
static_assert(static_cast<DWORD>(TransformState::World) == static_cast<DWORD>(D3DTS_WORLD));
// Format
static_assert(static_cast<DWORD>(Format::Unknown) == static_cast<DWORD>(D3DFMT_UNKNOWN));
// Names list channels from the highest bit down, so R8G8B8 lies in memory as blue, green, red.
static_assert(static_cast<DWORD>(Format::R8G8B8) == static_cast<DWORD>(D3DFMT_R8G8B8));
static_assert(static_cast<DWORD>(Format::A8R8G8B8) == static_cast<DWORD>(D3DFMT_A8R8G8B8));
// Same layout as A8R8G8B8, but the top byte carries no alpha and the pixel samples as opaque.
static_assert(static_cast<DWORD>(Format::X8R8G8B8) == static_cast<DWORD>(D3DFMT_X8R8G8B8));
static_assert(static_cast<DWORD>(Format::R5G6B5) == static_cast<DWORD>(D3DFMT_R5G6B5));
static_assert(static_cast<DWORD>(Format::X1R5G5B5) == static_cast<DWORD>(D3DFMT_X1R5G5B5));
static_assert(static_cast<DWORD>(Format::A1R5G5B5) == static_cast<DWORD>(D3DFMT_A1R5G5B5));
static_assert(static_cast<DWORD>(Format::A4R4G4B4) == static_cast<DWORD>(D3DFMT_A4R4G4B4));
// 27 belongs to D3DFMT_R3G3B2, so A8 is 28 and not the next number after A4R4G4B4 at 26.
static_assert(static_cast<DWORD>(Format::A8) == static_cast<DWORD>(D3DFMT_A8));
static_assert(static_cast<DWORD>(Format::X4R4G4B4) == static_cast<DWORD>(D3DFMT_X4R4G4B4));
// Red and blue trade places against A8R8G8B8: the bytes in memory run red, green, blue, alpha. A
// wrong number here shows up as swapped colours.
static_assert(static_cast<DWORD>(Format::A8B8G8R8) == static_cast<DWORD>(D3DFMT_A8B8G8R8));
static_assert(static_cast<DWORD>(Format::X8B8G8R8) == static_cast<DWORD>(D3DFMT_X8B8G8R8));
static_assert(static_cast<DWORD>(Format::L8) == static_cast<DWORD>(D3DFMT_L8));
static_assert(static_cast<DWORD>(Format::A8L8) == static_cast<DWORD>(D3DFMT_A8L8));
// Signed formats for bump offsets, numbered 60 to 64. FromMasks in the DDS reader returns some of
// them.
static_assert(static_cast<DWORD>(Format::V8U8) == static_cast<DWORD>(D3DFMT_V8U8));
static_assert(static_cast<DWORD>(Format::L6V5U5) == static_cast<DWORD>(D3DFMT_L6V5U5));
static_assert(static_cast<DWORD>(Format::X8L8V8U8) == static_cast<DWORD>(D3DFMT_X8L8V8U8));
static_assert(static_cast<DWORD>(Format::Q8W8V8U8) == static_cast<DWORD>(D3DFMT_Q8W8V8U8));
static_assert(static_cast<DWORD>(Format::V16U16) == static_cast<DWORD>(D3DFMT_V16U16));
// Depth formats skip numbers: 71, 73, 75, 77, 79 and then 80. D24S8 and D24X8 are both 32 bits
// wide, but D24X8 has no stencil.
static_assert(static_cast<DWORD>(Format::D32) == static_cast<DWORD>(D3DFMT_D32));
static_assert(static_cast<DWORD>(Format::D15S1) == static_cast<DWORD>(D3DFMT_D15S1));
static_assert(static_cast<DWORD>(Format::D24S8) == static_cast<DWORD>(D3DFMT_D24S8));
static_assert(static_cast<DWORD>(Format::D24X8) == static_cast<DWORD>(D3DFMT_D24X8));
static_assert(static_cast<DWORD>(Format::D24X4S4) == static_cast<DWORD>(D3DFMT_D24X4S4));
static_assert(static_cast<DWORD>(Format::D16) == static_cast<DWORD>(D3DFMT_D16));
// 16-bit indices reach vertex 65535 at most; larger meshes need Index32.
static_assert(static_cast<DWORD>(Format::Index16) == static_cast<DWORD>(D3DFMT_INDEX16));
static_assert(static_cast<DWORD>(Format::Index32) == static_cast<DWORD>(D3DFMT_INDEX32));
// DXT formats are four-character codes, first letter in the low byte: "DXT1" is 0x31545844.
// FromFourCC in the DDS reader depends on this when it casts a file's code straight to Format.
static_assert(static_cast<DWORD>(Format::DXT1) == static_cast<DWORD>(D3DFMT_DXT1));
static_assert(static_cast<DWORD>(Format::DXT2) == static_cast<DWORD>(D3DFMT_DXT2));
static_assert(static_cast<DWORD>(Format::DXT3) == static_cast<DWORD>(D3DFMT_DXT3));
static_assert(static_cast<DWORD>(Format::DXT4) == static_cast<DWORD>(D3DFMT_DXT4));
static_assert(static_cast<DWORD>(Format::DXT5) == static_cast<DWORD>(D3DFMT_DXT5));
// The value is -3 as a DWORD, 0xFFFFFFFD. It tells D3DX to keep the file's format and names no
// pixel layout.
static_assert(static_cast<DWORD>(Format::FromFile) == static_cast<DWORD>(D3DFMT_FROM_FILE));
// Pool
static_assert(static_cast<DWORD>(Pool::Default) == static_cast<DWORD>(D3DPOOL_DEFAULT));
// LightType
static_assert(static_cast<DWORD>(LightType::Point) == static_cast<DWORD>(D3DLIGHT_POINT));
// ImageFileFormat
static_assert(static_cast<DWORD>(ImageFileFormat::Bmp) == static_cast<DWORD>(D3DXIFF_BMP));
// TextureArg
static_assert(TextureArg::Diffuse == static_cast<DWORD>(D3DTA_DIFFUSE));
// Reads the previous stage's result; in stage 0, where there is none, it reads the diffuse colour.
static_assert(TextureArg::Current == static_cast<DWORD>(D3DTA_CURRENT));
static_assert(TextureArg::Texture == static_cast<DWORD>(D3DTA_TEXTURE));
static_assert(TextureArg::TFactor == static_cast<DWORD>(D3DTA_TFACTOR));
static_assert(TextureArg::Specular == static_cast<DWORD>(D3DTA_SPECULAR));
static_assert(TextureArg::Temp == static_cast<DWORD>(D3DTA_TEMP));
// Complement (0x10) and AlphaReplicate (0x20) are bits laid over a source in the low four bits:
// Texture | Complement is 0x12 and reads one minus the texture.
static_assert(TextureArg::Complement == static_cast<DWORD>(D3DTA_COMPLEMENT));
static_assert(TextureArg::AlphaReplicate == static_cast<DWORD>(D3DTA_ALPHAREPLICATE));
// TexCoordGen
static_assert(TexCoordGen::PassThru == static_cast<DWORD>(D3DTSS_TCI_PASSTHRU));
// The generators step by 0x10000 and are not flags: normal (0x10000) ORed with position (0x20000)
// would be 0x30000, the reflection vector.
static_assert(TexCoordGen::CameraSpaceNormal == static_cast<DWORD>(D3DTSS_TCI_CAMERASPACENORMAL));
static_assert(TexCoordGen::CameraSpacePosition == static_cast<DWORD>(D3DTSS_TCI_CAMERASPACEPOSITION));
static_assert(TexCoordGen::CameraSpaceReflection == static_cast<DWORD>(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
static_assert(TexCoordGen::SphereMap == static_cast<DWORD>(D3DTSS_TCI_SPHEREMAP));
// TextureTransform
static_assert(TextureTransform::Disable == static_cast<DWORD>(D3DTTFF_DISABLE));
static_assert(TextureTransform::Count1 == static_cast<DWORD>(D3DTTFF_COUNT1));
static_assert(TextureTransform::Count2 == static_cast<DWORD>(D3DTTFF_COUNT2));
static_assert(TextureTransform::Count3 == static_cast<DWORD>(D3DTTFF_COUNT3));
static_assert(TextureTransform::Count4 == static_cast<DWORD>(D3DTTFF_COUNT4));
// A bit, 0x100, that joins one of the counts: Count3 | Projected is 0x103 and divides the first
// two coordinates by the third.
static_assert(TextureTransform::Projected == static_cast<DWORD>(D3DTTFF_PROJECTED));
// Usage
static_assert(Usage::None == static_cast<DWORD>(0));
// Usages are single bits and can be combined: WriteOnly (8) with Dynamic (0x200) is 0x208.
static_assert(Usage::RenderTarget == static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
static_assert(Usage::DepthStencil == static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
static_assert(Usage::WriteOnly == static_cast<DWORD>(D3DUSAGE_WRITEONLY));
static_assert(Usage::Points == static_cast<DWORD>(D3DUSAGE_POINTS));
static_assert(Usage::Dynamic == static_cast<DWORD>(D3DUSAGE_DYNAMIC));
// LockFlags
static_assert(LockFlags::None == static_cast<DWORD>(0));
static_assert(LockFlags::ReadOnly == static_cast<DWORD>(D3DLOCK_READONLY));
// NoOverwrite promises not to touch data still in use, while Discard gives up the old contents.
// Both are meant for resources created with Usage::Dynamic.
static_assert(LockFlags::NoOverwrite == static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
static_assert(LockFlags::Discard == static_cast<DWORD>(D3DLOCK_DISCARD));
// Fvf
static_assert(Fvf::XYZ == static_cast<DWORD>(D3DFVF_XYZ));
// Position kinds are values in one field, not flags: XYZ (2) ORed with XYZRHW (4) is 6, which
// means D3DFVF_XYZB1. XYZRHW vertices are already in screen space.
static_assert(Fvf::XYZRHW == static_cast<DWORD>(D3DFVF_XYZRHW));
static_assert(Fvf::Normal == static_cast<DWORD>(D3DFVF_NORMAL));
static_assert(Fvf::PSize == static_cast<DWORD>(D3DFVF_PSIZE));
static_assert(Fvf::Diffuse == static_cast<DWORD>(D3DFVF_DIFFUSE));
static_assert(Fvf::Specular == static_cast<DWORD>(D3DFVF_SPECULAR));
// The number of coordinate sets sits in bits 8 to 11, so Tex0 is 0 and Tex2 is 0x200. Tex1 | Tex2
// is 0x300, which is Tex3.
static_assert(Fvf::Tex0 == static_cast<DWORD>(D3DFVF_TEX0));
static_assert(Fvf::Tex1 == static_cast<DWORD>(D3DFVF_TEX1));
static_assert(Fvf::Tex2 == static_cast<DWORD>(D3DFVF_TEX2));
static_assert(Fvf::Tex3 == static_cast<DWORD>(D3DFVF_TEX3));
static_assert(Fvf::Tex4 == static_cast<DWORD>(D3DFVF_TEX4));
// Masking with 0xF00 and shifting right by 8 gives the count back: 0x112 yields 1.
static_assert(Fvf::TexCountMask == static_cast<DWORD>(D3DFVF_TEXCOUNT_MASK));
// Compare the whole masked value with XYZ or XYZRHW; testing a single bit would also match other
// position kinds.
static_assert(Fvf::PositionMask == static_cast<DWORD>(D3DFVF_POSITION_MASK));
// ClearFlags
static_assert(ClearFlags::Target == static_cast<DWORD>(D3DCLEAR_TARGET));
// Flags combine, Target | ZBuffer being 3. Clearing depth with no depth surface set makes the
// whole Clear fail.
static_assert(ClearFlags::ZBuffer == static_cast<DWORD>(D3DCLEAR_ZBUFFER));
// Needs a depth format with stencil bits, such as D24S8; with D24X8 the Clear fails.
static_assert(ClearFlags::Stencil == static_cast<DWORD>(D3DCLEAR_STENCIL));
// DeclType
static_assert(DeclType::Float1 == static_cast<DWORD>(D3DDECLTYPE_FLOAT1));
// FloatN is N - 1 and takes 4 * N bytes, so Float2 is 1 and 8 bytes long. A zeroed type field
// therefore means Float1, not "none".
static_assert(DeclType::Float2 == static_cast<DWORD>(D3DDECLTYPE_FLOAT2));
static_assert(DeclType::Float3 == static_cast<DWORD>(D3DDECLTYPE_FLOAT3));
static_assert(DeclType::Float4 == static_cast<DWORD>(D3DDECLTYPE_FLOAT4));
static_assert(DeclType::Color == static_cast<DWORD>(D3DDECLTYPE_D3DCOLOR));
static_assert(DeclType::UByte4 == static_cast<DWORD>(D3DDECLTYPE_UBYTE4));
static_assert(DeclType::Short2 == static_cast<DWORD>(D3DDECLTYPE_SHORT2));
static_assert(DeclType::Short4 == static_cast<DWORD>(D3DDECLTYPE_SHORT4));
static_assert(DeclType::Unused == static_cast<DWORD>(D3DDECLTYPE_UNUSED));
// DeclUsage
static_assert(DeclUsage::Position == static_cast<DWORD>(D3DDECLUSAGE_POSITION));
// Usages have gaps: Position is 0 but Normal 3, since blend weights and blend indices lie between.
static_assert(DeclUsage::Normal == static_cast<DWORD>(D3DDECLUSAGE_NORMAL));
static_assert(DeclUsage::PSize == static_cast<DWORD>(D3DDECLUSAGE_PSIZE));
static_assert(DeclUsage::TexCoord == static_cast<DWORD>(D3DDECLUSAGE_TEXCOORD));
// Marks vertices already transformed, the declaration's counterpart of Fvf::XYZRHW; vertex
// processing is skipped for them.
static_assert(DeclUsage::PositionT == static_cast<DWORD>(D3DDECLUSAGE_POSITIONT));
static_assert(DeclUsage::Color == static_cast<DWORD>(D3DDECLUSAGE_COLOR));
// ImageFilter
static_assert(ImageFilter::None == static_cast<DWORD>(D3DX_FILTER_NONE));
// The D3DX filters start with None at 1, so 0 is not "no filter". None copies pixels without
// scaling.
static_assert(ImageFilter::Point == static_cast<DWORD>(D3DX_FILTER_POINT));
static_assert(ImageFilter::Linear == static_cast<DWORD>(D3DX_FILTER_LINEAR));
static_assert(ImageFilter::Triangle == static_cast<DWORD>(D3DX_FILTER_TRIANGLE));
static_assert(ImageFilter::Box == static_cast<DWORD>(D3DX_FILTER_BOX));
// The same all-ones value as kDefault: D3DX chooses the filter itself.
static_assert(ImageFilter::Default == static_cast<DWORD>(D3DX_DEFAULT));

}  // namespace
}  // namespace gfx
