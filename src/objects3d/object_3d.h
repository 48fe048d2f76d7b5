#pragma once
// Constructors of small animated 3D models over the slide's picture: the
// common DS_3D_Obj_Ctrl level, the butterfly and the clock, and the mesh
// array constructor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/file_link.h"
#include "objects/constructor_base.h"
#include "objects3d/object_array.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
 public:
  // A document's count is capped here: each instance is a small tree of
  // nodes with controllers, and the document is outside input.
  static constexpr std::uint32_t kMaxInstances = 1024;

  DS_3D_Obj_Ctrl();

  // The DS_3D_Obj_Ctrl level: header, count, size, texture and mesh links,
  // then the DS_ViewObjCtrl level.
  void Transfer(FieldIO& io) override;

  // A DS_3DObjArray owning a copy of this constructor; null for a class the
  // registry cannot copy.
  std::unique_ptr<DS_ABObj> CreateObject() override;
  // Fills the model vector: loads meshes and textures.
  virtual void BuildModels(std::vector<Model3D>& models) = 0;
  // Registers the instances' nodes with the models that draw them.
  virtual void AttachInstances(std::vector<Instance3D>& instances, std::vector<Model3D>& models) {}
  // One instance tree with its controllers.
  virtual Instance3D CreateInstance() = 0;
  // The marker style the bounds marker passes on.
  virtual int BoundsMarkerStyle() const { return 0; }
  // The count the runtime array keeps: the setting, at most kMaxInstances.
  std::uint32_t InstanceCount() const { return count.value < kMaxInstances ? count.value : kMaxInstances; }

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

  // Model 0: the body; model 1: the wings, drawn from both sides.
  void BuildModels(std::vector<Model3D>& models) override;
  // A body node driven by an AC_Butterfly and two wing nodes under it.
  Instance3D CreateInstance() override;
  void AttachInstances(std::vector<Instance3D>& instances, std::vector<Model3D>& models) override;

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

  // The square around the clock's centre (placement), not the view rectangle.
  core::QuadSpec GetViewQuad() const override;
  bool HitTest(float x, float y) override;
  // Model 0: the face; model 1: the hands (the same mesh with the hands'
  // picture); both drawn from both sides.
  void BuildModels(std::vector<Model3D>& models) override;
  // The face node (AC_Static) with the hour and the minute hand under it.
  Instance3D CreateInstance() override;
  void AttachInstances(std::vector<Instance3D>& instances, std::vector<Model3D>& models) override;
  int BoundsMarkerStyle() const override { return 1; }
  // Reloads the face model's texture when the face picture link changes.
  void OnFaceTextureChanged();

  ClassHeader clockHeader{u"DS_ClockConstructor", 1};
  // x1, x2, y1, y2: the clock's bounding box in view pixels (an output);
  // extra1, extra2: its centre.
  params::MediaRectangle placement;
  DS_ImageFileLink handsTexture{ResourceKey::FromLibrary(u"shared_assets.dll", 72)};
  // The runtime array's models, once it built them (not owned).
  std::vector<Model3D>* models = nullptr;

 private:
  params::ControlList textureControls_;
};

// Small meshes drifting across the view. Its record is read in full so that
// the items after it stay aligned.
class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
 public:
  DS_3D_in_2D_array_Constructor();
  void Transfer(FieldIO& io) override;
  // A DS_3D_in_2D_array owning a copy of this constructor (objects3d/mesh_drift.h).
  std::unique_ptr<DS_ABObj> CreateObject() override;

  ClassHeader arrayHeader{u"DS_3D_in_2D_array_Constructor", 1};
  std::u16string arrayName;
  std::uint32_t pieceCount = 0;
  LibraryFile pieceMediaA;  // embedded media of the pieces
  LibraryFile pieceMediaB;
  // Our meaning of the settings (see objects3d/mesh_drift.h): the piece's
  // size in view pixels, the drift speed in view pixels per second, the spin
  // in degrees per second, the motion (0 a stream, 1 falling leaves) and the
  // drift's direction in degrees (0 to the right, 90 down).
  std::uint32_t settings[5] = {};
  std::uint32_t extraSetting = 0;  // carried along, no effect
};
