#include "objects3d/object_3d.h"

#include "core/scene_context.h"
#include "document/param_io.h"

namespace {
const bool butterfly_registered = ConstructorRegistry().Register<DS_ButterflyConstructor>(u"DS_ButterflyConstructor");
const bool clock_registered = ConstructorRegistry().Register<DS_ClockConstructor>(u"DS_ClockConstructor");
const bool array_registered =
    ConstructorRegistry().Register<DS_3D_in_2D_array_Constructor>(u"DS_3D_in_2D_array_Constructor");
}  // namespace

// --- DS_3D_Obj_Ctrl ---------------------------------------------------------

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl() = default;

void DS_3D_Obj_Ctrl::Transfer(FieldIO& io) {
  Header(io, objectHeader);
  params::UInt32Direct(io, "count", count);
  params::UInt32Direct(io, "size", size);
  texture.Transfer(io, "texture");
  mesh.Transfer(io, "mesh");
  DS_ViewObjCtrl::Transfer(io);
}

// --- DS_ButterflyConstructor ------------------------------------------------

DS_ButterflyConstructor::DS_ButterflyConstructor() {
  // The inherited links are the wing picture and the wing mesh.
  mesh.key = ResourceKey::FromLibrary(u"shared_assets.dll", 69);
  viewOption = 1;
}

void DS_ButterflyConstructor::Transfer(FieldIO& io) {
  Header(io, butterflyHeader);
  bodyTexture.Transfer(io, "bodyTexture");
  bodyMesh.Transfer(io, "bodyMesh");
  params::UInt32Set(io, "settingA", settingA);
  params::UInt32Set(io, "settingB", settingB);
  if (butterflyHeader.version >= 2) io.Float("wingScale", wingScale);
  DS_3D_Obj_Ctrl::Transfer(io);
}

// --- DS_ClockConstructor ----------------------------------------------------

DS_ClockConstructor::DS_ClockConstructor() {
  mesh.key = ResourceKey::FromLibrary(u"shared_assets.dll", 70);
  texture.key = ResourceKey::FromLibrary(u"shared_assets.dll", 71);  // the face
  size.value = 400;
  // The centre defaults to the middle of the view size of the moment.
  const core::ScreenMapping& m = core::CurrentScene().Screen().mapping;
  placement.extra1.value = m.imageWidth / 2;
  placement.extra2.value = m.imageHeight / 2;
}

void DS_ClockConstructor::Transfer(FieldIO& io) {
  Header(io, clockHeader);
  params::RectangleDirect(io, "placement", placement);
  handsTexture.Transfer(io, "handsTexture");
  DS_3D_Obj_Ctrl::Transfer(io);
}

// --- DS_3D_in_2D_array_Constructor ------------------------------------------

DS_3D_in_2D_array_Constructor::DS_3D_in_2D_array_Constructor() = default;

void DS_3D_in_2D_array_Constructor::Transfer(FieldIO& io) {
  Header(io, arrayHeader);
  io.String("arrayName", arrayName);
  io.UInt32("pieceCount", pieceCount);
  io.LibraryFile("pieceMediaA", pieceMediaA);
  io.LibraryFile("pieceMediaB", pieceMediaB);
  static const char* const kNames[5] = {"setting1", "setting2", "setting3", "setting4", "setting5"};
  for (int i = 0; i < 5; ++i) io.UInt32(kNames[i], settings[i]);
  io.UInt32("extraSetting", extraSetting);
  DS_ABObj_Constructor::Transfer(io);
}
