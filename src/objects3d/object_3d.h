#pragma once
// Constructors of small animated 3D models over the slide's picture: the
// common DS_3D_Obj_Ctrl level, the butterfly and the clock, and the mesh
// array constructor.

#include <cstdint>
#include <string>

#include "document/archive.h"
#include "document/file_link.h"
#include "objects/constructor_base.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
 public:
  DS_3D_Obj_Ctrl();

  // The DS_3D_Obj_Ctrl level: header, count, size, texture and mesh links,
  // then the DS_ViewObjCtrl level.
  void Transfer(FieldIO& io) override;

  ClassHeader objectHeader{u"DS_3D_Obj_Ctrl", 1};
  params::MediaParamT<std::uint32_t> count{1};  // number of instances
  params::MediaParamT<std::uint32_t> size{50};  // each family turns it into a scale
  DS_ImageFileLink texture;                     // picture of the main model part
  DS_MeshFile mesh;                             // mesh of the main model part
};

class DS_ButterflyConstructor : public DS_3D_Obj_Ctrl {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_ButterflyConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader butterflyHeader{u"DS_ButterflyConstructor", kCurrentVersion};
  DS_ImageFileLink bodyTexture{ResourceKey::FromLibrary(u"shared_assets.dll", 6)};
  DS_MeshFile bodyMesh{ResourceKey::FromLibrary(u"shared_assets.dll", 68)};
  // Two settings read, copied and stored, with no effect on playback.
  params::UINTSclaleTo<float> settingA{50, 1.0f, 0.0f};
  params::UINTSclaleTo<float> settingB{50, 1.0f, 0.0f};
  float wingScale = 1;  // stored from version 2 on
};

class DS_ClockConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_ClockConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader clockHeader{u"DS_ClockConstructor", 1};
  // x1, x2, y1, y2: the clock's bounding box in view pixels (an output);
  // extra1, extra2: its centre.
  params::MediaRectangle placement;
  DS_ImageFileLink handsTexture{ResourceKey::FromLibrary(u"shared_assets.dll", 72)};
};

// Small meshes drifting across the view. Its record is read in full so that
// the items after it stay aligned.
class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
 public:
  DS_3D_in_2D_array_Constructor();
  void Transfer(FieldIO& io) override;

  ClassHeader arrayHeader{u"DS_3D_in_2D_array_Constructor", 1};
  std::u16string arrayName;
  std::uint32_t pieceCount = 0;
  LibraryFile pieceMediaA;  // embedded media of the pieces
  LibraryFile pieceMediaB;
  std::uint32_t settings[5] = {};
  std::uint32_t extraSetting = 0;
};
