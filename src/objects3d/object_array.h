#pragma once
// The runtime side of the 3D objects: models (a mesh, its texture and the
// nodes that show it), instances (a tree of transform nodes per animated
// object, each node driven by an animation controller) and DS_3DObjArray,
// the runtime object that moves the instances and draws every model once
// per node.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/texture_cache.h"
#include "gfx/ref.h"
#include "layers/frame.h"
#include "layers/layer_2d.h"
#include "objects/runtime_object.h"
#include "params/function_controls.h"

class DS_3D_Obj_Ctrl;

// Vertex size of every mesh the 3D objects draw: position, normal and one
// texture coordinate pair.
inline constexpr std::uint32_t kObjectMeshStride = 32;

// One drawn part: the loaded mesh, its texture, whether the layer draws it
// in a second pass with the opposite culling (parts seen from both sides),
// and the nodes it is drawn at.
struct Model3D {
  MeshRecord mesh;
  gfx::Ref<gfx::Texture> texture;
  bool secondPass = false;
  std::vector<DS_Frame*> nodes;

  // What the layer's DrawMeshInstances takes.
  MeshInstances Instances() const;
};

// One animated object: its root node and the nodes under it (the root's
// children point into parts, which owns them).
struct Instance3D {
  std::unique_ptr<DS_Frame> root;
  std::vector<std::unique_ptr<DS_Frame>> parts;
};

// Model 0 draws every instance's root node and model 1 every node under a
// root; both lists are rebuilt. Fewer than two models: nothing changes.
void AttachRootsAndParts(std::vector<Instance3D>& instances, std::vector<Model3D>& models);

// Base of the animation controllers: computes a node's world matrix each
// frame (before the parent's matrix is applied).
class DS_AnimationBase : public DS_FrameController {
 public:
  virtual void Animate(DS_Frame& node) = 0;
  virtual void SetTime(float t) { time = t; }
  void ComputeWorld(DS_Frame& node) final { Animate(node); }

  float time = 0;
};

class DS_3DObjArray : public DS_ABObj {
 public:
  // Takes the copy of the constructor; builds its models and then the
  // instances for its count (which it follows from then on).
  explicit DS_3DObjArray(std::unique_ptr<DS_3D_Obj_Ctrl> clone);
  ~DS_3DObjArray() override;

  // Each model through the layer's DrawMeshInstances, in order.
  void Render(DS_2D_Light& layer) override;
  void DrawBounds(DS_2D_Light& layer, bool flag) override;
  // Steps the private clock, then updates every instance's node tree.
  void Move(float time) override;
  bool HitTest(const ::Point& point) override;

  DS_3D_Obj_Ctrl* owner;  // the owned clone
  std::vector<Instance3D> instances;
  std::vector<Model3D> models;

  static constexpr std::uint32_t kBoundsColour = 0x88000000u;

 private:
  void OnCountChanged(std::uint32_t);

  params::ControlList countControls_;
};
