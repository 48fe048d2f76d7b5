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
// depth-stencil surface); BlitBackBuffer shows it in the context's window.
// Device loss does not happen: the lost/reset notifications of effects are
// no-ops.
//
// Vertex and pixel shaders are assembled (shader_assembler.h) and translated to
// GLSL by our own translator (shader_translate.h); either side links with
// the generated fixed-function side. Flat shading holds on either side,
// pixel shaders read all sixteen samplers, and fog follows the shaders as
// it follows the fixed-function stages (oFog, or the pixel's depth in the
// table mode). vs_2_0's static flow control runs on the int and bool
// constants; shader model 3 runs as far as shader_translate.h says, and
// ps_2_x / vs_2_x are refused. Compiled effects are
// read by the bounded walk of effect_data.h and applied by gl_effect.h,
// their passes' states included (transforms, lights and material too);
// values computed by expressions are not applied.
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

// A rectangle of a window in pixels from its top-left corner.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Draws the back buffer scaled into `part` of the window of the device's
// context (a window window_height pixels high) without showing it: devices
// whose contexts draw into the same window each draw their part, then one
// swap of the context shows them all (a device alone draws the whole
// window). The device's context is the current one.
bool BlitBackBuffer(Device* device, const WindowRect& part, int window_height);

// Clears the back buffer of the current context's window to black, for the
// parts of the window that no device draws into.
void ClearWindow();

}  // namespace gfx::gl
