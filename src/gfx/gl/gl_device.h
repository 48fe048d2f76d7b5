#pragma once
// The drawing device on OpenGL 3.3 core: what the scene code asks of
// Direct3D 9 and D3DX9, drawn so that a frame looks as the Direct3D path
// draws it. Matrices are Direct3D's (row vectors, left-handed projection
// with depth from 0 to 1), pixel centres lie on whole pixel coordinates,
// texels keep Direct3D's memory layout (B, G, R, A for A8R8G8B8) and rows
// run from the top of the picture. The fixed-function stages are written
// out as GLSL (fixed_function.h).
//
// The device draws into a back buffer of its own (X8R8G8B8 with a D24S8
// depth-stencil surface); Present shows it in the context's window.
// Device loss does not happen: the lost/reset notifications of effects are
// no-ops.
//
// Vertex and pixel shaders are assembled with MojoShader and translated to
// GLSL by our own translator (shader_translate.h); either side links with
// the generated fixed-function side. Flat shading holds on either side,
// pixel shaders read all sixteen samplers, and fog follows the shaders as
// it follows the fixed-function stages (oFog, or the pixel's depth in the
// table mode). vs_2_0's static flow control runs on the int and bool
// constants; ps_2_x and shader model 3 are refused. Compiled effects are
// read by the bounded walk of effect_data.h and applied by gl_effect.h.
//
// Meshes come from the portable .x reader (x_mesh.h) in every form of the
// file: text, binary and compressed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl/egl_context.h"

namespace gfx::gl {

// A device on a context that is current on this thread, with a back buffer
// of the given size.
Ref<Device> CreateGlDevice(std::shared_ptr<EglContext> context, std::uint32_t width, std::uint32_t height);

// The pixels of a colour surface of an OpenGL device as ARGB words
// (0xAARRGGBB), rows from the top. False for surfaces of other devices and
// for formats that cannot be read back.
bool ReadSurfacePixels(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                       std::uint32_t* height);

// Shows the back buffer in the window of the device's context, scaled to
// the window's size, and swaps.
bool PresentBackBuffer(Device* device, int window_width, int window_height);

}  // namespace gfx::gl
