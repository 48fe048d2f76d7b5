#pragma once
// DS_Frame: a transform node. Its world matrix comes from its local matrix,
// or from a controller that computes it (the animation controllers of the 3D
// objects), and is passed on to its child nodes.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"

class DS_Frame;

// Computes a node's world matrix (before the parent's matrix is applied).
class DS_FrameController {
 public:
  virtual ~DS_FrameController() = default;
  virtual void ComputeWorld(DS_Frame& node) = 0;
};

class DS_Frame {
 public:
  DS_Frame() = default;
  DS_Frame(DS_Frame&&) = default;
  DS_Frame& operator=(DS_Frame&&) = default;

  core::Matrix world = core::Identity();
  core::Matrix local = core::Identity();
  // Owned; destroyed with the node.
  std::unique_ptr<DS_FrameController> controller;
  // Set: the node is drawn mirrored, so its triangles face the other way
  // (the layer's DrawMeshInstances culls accordingly).
  std::uint8_t mirror = 1;
  // Not owned.
  std::vector<DS_Frame*> children;
};

// world = the controller's result, or local without a controller; then
// world x parent when a parent matrix is given. The children follow in list
// order with this node's world as their parent.
void UpdateFrame(DS_Frame& node, const core::Matrix* parent = nullptr);
