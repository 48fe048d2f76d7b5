#pragma once
// DS_3D_in_2D_array: small meshes drifting across the view, as the 2D
// sprite streams do, each turning slowly about itself. Its constructor's
// settings, in our reading:
//   settings[0]  a piece's size in view pixels (its mesh scaled so that its
//                bounding sphere's diameter is this); 0 takes 40
//   settings[1]  the drift speed in view pixels per second; 0 takes 60
//   settings[2]  the spin in degrees per second
//   settings[3]  the motion: 0 a straight stream (DS_SreamAnim), 1 falling
//                leaves that sway from side to side (DS_LeafFallAnim)
//   settings[4]  the drift's direction in degrees (0 to the right, 90 down)
// pieceMediaA is the pieces' mesh, pieceMediaB their picture; pieceCount
// pieces drift, at most kMaxPieces.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "objects3d/object_array.h"

class DS_3D_in_2D_array_Constructor;

// A piece drifting in a straight line; it comes back in on the other side
// when it has left the view.
class DS_SreamAnim : public DS_AnimationBase {
 public:
  struct Motion {
    float scale = 1;        // mesh units to view pixels
    float margin = 0;       // how far outside the view a piece may go
    core::Vec3 velocity;    // view pixels per second
    float spinRate = 0;     // radians per second
  };

  DS_SreamAnim(const Motion& motion, const core::Vec3& start);
  void Animate(DS_Frame& node) override;

  // Advances by d seconds within a view of width x height; wraps the piece
  // round when it has left it.
  virtual void Advance(float d, float width, float height);

  Motion motion;
  core::Vec3 position;
  float spinX = 0, spinY = 0;  // the turn so far, radians
  float tiltX, tiltY;          // each piece turns about its own mix of axes

 protected:
  // The extra turn about the screen's z axis (the leaf's sway), radians.
  virtual float Roll() const { return 0; }
};

// A piece falling like a leaf: the stream, plus a side-to-side sway that
// also rolls it.
class DS_LeafFallAnim : public DS_SreamAnim {
 public:
  DS_LeafFallAnim(const Motion& motion, const core::Vec3& start);
  void Advance(float d, float width, float height) override;

  float phase;           // radians
  float swayRate;        // radians per second
  float swayWidth;       // view pixels
  float swayOffset = 0;  // the sway's current sideways offset

 protected:
  float Roll() const override;
};

class DS_3D_in_2D_array : public DS_ABObj {
 public:
  static constexpr std::uint32_t kMaxPieces = 512;

  explicit DS_3D_in_2D_array(std::unique_ptr<DS_3D_in_2D_array_Constructor> clone);
  ~DS_3D_in_2D_array() override;

  void Render(DS_2D_Light& layer) override;
  void Move(float time) override;

  DS_3D_in_2D_array_Constructor* owner;
  Model3D model;
  std::vector<std::unique_ptr<DS_Frame>> pieces;
  std::vector<DS_SreamAnim*> animations;  // owned by the pieces' nodes
  float lastTime = 0;

 private:
  void LoadMedia();
};
