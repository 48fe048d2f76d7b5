/*
 * Drifts copies of one mesh across the view. The constructor loads the mesh and picture, turns the
 * settings into one Motion shared by value, and gives each piece its own node and controller with
 * a random starting state. Move then advances the controllers by a limited time step and updates
 * the nodes, whose world matrices are built from that new state; Render draws them through a
 * single model. The pieces own the nodes and the nodes own the controllers, while animations and
 * model.nodes hold plain pointers to them.
 */
#include "objects3d/mesh_drift.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/random.h"
#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "objects3d/object_3d.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180.0f;

// x wrapped into [lo, hi) (an interval of at least one pixel).
float Wrap(float x, float lo, float hi) {
  const float span = std::max(hi - lo, 1.0f);
  if (x >= lo && x < hi) return x;
  // fmod keeps the sign of its first argument, so a value below lo leaves a negative remainder
  // that needs one span added. With lo -40 and hi 840, 850 leaves 10 and lands at -30, while -45
  // leaves -5, becomes 875 and lands at 835.
  const float r = std::fmod(x - lo, span);
  return lo + (r < 0 ? r + span : r);
}
}  // namespace

// --- DS_SreamAnim -----------------------------------------------------------

DS_SreamAnim::DS_SreamAnim(const Motion& motion_, const core::Vec3& start)
    : motion(motion_), position(start), tiltX(0.3f + 0.7f * core::RandomUnit()), tiltY(0.3f + 0.7f * core::RandomUnit()) {
  // Random starting angles keep the pieces from turning in step.
  spinX = core::RandomUnit() * 2 * kPi;
  spinY = core::RandomUnit() * 2 * kPi;
}

void DS_SreamAnim::Advance(float d, float width, float height) {
  position = position + motion.velocity * d;
  spinX += d * motion.spinRate * tiltX;
  spinY += d * motion.spinRate * tiltY;
  // Gone out on one side, back in on the other.
  position.x = Wrap(position.x, -motion.margin, width + motion.margin);
  position.y = Wrap(position.y, -motion.margin, height + motion.margin);
}

void DS_SreamAnim::Animate(DS_Frame& node) {
  const float s = motion.scale;
  // The factors apply from left to right: local centres the mesh, so the scale and the turns work
  // about its centre, and the translation comes last so that they do not affect it.
  node.world = node.local * core::Scaling(s, s, s) * core::RotationX(spinX) * core::RotationY(spinY) *
               core::RotationZ(Roll()) * core::Translation(position.x, position.y, 0);
}

// --- DS_LeafFallAnim --------------------------------------------------------

DS_LeafFallAnim::DS_LeafFallAnim(const Motion& motion_, const core::Vec3& start)
    : DS_SreamAnim(motion_, start),
      phase(core::RandomUnit() * 2 * kPi),
      swayRate(1.2f + core::RandomUnit()),
      swayWidth(motion_.margin * (1 + core::RandomUnit())) {}

void DS_LeafFallAnim::Advance(float d, float width, float height) {
  // The sway rides on the stream: take the old offset out, put the new in,
  // across the drift.
  const float speed = core::Length(motion.velocity);
  const core::Vec3 across = speed > 0 ? core::Vec3{-motion.velocity.y / speed, motion.velocity.x / speed, 0}
                                      : core::Vec3{1, 0, 0};
  // The old offset has to come out along the direction it went in, or the sway would add up from
  // step to step. This relies on the velocity keeping its direction between calls.
  position = position - across * swayOffset;
  phase = std::fmod(phase + d * swayRate, 2 * kPi);
  swayOffset = swayWidth * std::sin(phase);
  position = position + across * swayOffset;
  // The base step comes last so that the wrap sees the position with its sway.
  DS_SreamAnim::Advance(d, width, height);
}

// The sway follows the sine and the roll the cosine, so the tilt peaks at 0.5 radians, about 29
// degrees, as the leaf crosses its drift line and is zero at the ends of the swing.
float DS_LeafFallAnim::Roll() const { return 0.5f * std::cos(phase); }

// --- DS_3D_in_2D_array ------------------------------------------------------

DS_3D_in_2D_array::DS_3D_in_2D_array(std::unique_ptr<DS_3D_in_2D_array_Constructor> clone)
    : DS_ABObj(std::move(clone)), owner(static_cast<DS_3D_in_2D_array_Constructor*>(constructor.get())) {
  // The media come first: the mesh's radius sets the scale below, and its centre sets each node's
  // local matrix.
  LoadMedia();
  const std::uint32_t n = std::min(owner->pieceCount, kMaxPieces);
  const float size = owner->settings[0] ? static_cast<float>(owner->settings[0]) : 40.0f;
  const float speed = owner->settings[1] ? static_cast<float>(owner->settings[1]) : 60.0f;
  const float direction = static_cast<float>(owner->settings[4] % 360) * kDegrees;
  DS_SreamAnim::Motion motion;
  // The mesh's bounding sphere becomes the piece's size.
  motion.scale = model.mesh.radius > 0 ? size / (2 * model.mesh.radius) : 1.0f;
  // A full size is twice the scaled piece's radius, so a piece is wholly out of view when it
  // wraps.
  motion.margin = size;
  motion.velocity = {std::cos(direction) * speed, std::sin(direction) * speed, 0};
  // The remainder keeps the spin below ten turns per second; 3600 itself becomes 0.
  motion.spinRate = static_cast<float>(owner->settings[2] % 3600) * kDegrees;
  const float width = DS_ViewObjCtrl::ViewWidth(), height = DS_ViewObjCtrl::ViewHeight();
  pieces.reserve(n);
  animations.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = core::RandomUnit() * width;
    const float y = core::RandomUnit() * height;
    auto node = std::make_unique<DS_Frame>();
    // The mesh's centre at the node's origin.
    node->local = core::Translation(-model.mesh.center.x, -model.mesh.center.y, -model.mesh.center.z);
    std::unique_ptr<DS_SreamAnim> animation =
        owner->settings[3] == 1 ? std::make_unique<DS_LeafFallAnim>(motion, core::Vec3{x, y, 0})
                                : std::make_unique<DS_SreamAnim>(motion, core::Vec3{x, y, 0});
    // The plain pointer is taken before the move below empties animation.
    animations.push_back(animation.get());
    node->controller = std::move(animation);
    model.nodes.push_back(node.get());
    pieces.push_back(std::move(node));
  }
}

DS_3D_in_2D_array::~DS_3D_in_2D_array() = default;

void DS_3D_in_2D_array::LoadMedia() {
  model.secondPass = true;
  DS_DocResManager* manager = core::CurrentScene().resources;
  const LibraryFile& mesh = owner->pieceMediaA;
  const LibraryFile& picture = owner->pieceMediaB;
  // The document's own bytes, or a resource library's by id.
  if (mesh.size() != 0)
    model.mesh = MeshFromMemory(mesh.bytes(), kObjectMeshStride);
  else if (manager && mesh.resource_id != 0)
    model.mesh = manager->GetMesh(DS_MeshFile(ResourceKey::FromLibraryFile(mesh)), kObjectMeshStride);
  if (picture.size() != 0) {
    model.texture = TextureFromMemory(picture.bytes()).texture;
  } else if (manager && picture.resource_id != 0) {
    const ImageSet& set = manager->GetImageSet(DS_ImageFileLink(ResourceKey::FromLibraryFile(picture)));
    if (!set.textures.empty()) model.texture = set.textures.front().texture;
  }
}

void DS_3D_in_2D_array::Move(float time) {
  // The absolute difference and the cap keep pieces drifting forward in small steps when the time
  // jumps. Going from 10 back to 3 seconds gives 7, cut to 0.2, which is 12 pixels at a speed of
  // 60.
  float d = std::fabs(time - lastTime);
  if (d > 0.2f) d = 0.2f;
  lastTime = time;
  const float width = DS_ViewObjCtrl::ViewWidth(), height = DS_ViewObjCtrl::ViewHeight();
  for (DS_SreamAnim* animation : animations) animation->Advance(d, width, height);
  for (std::unique_ptr<DS_Frame>& piece : pieces) UpdateFrame(*piece);
}

void DS_3D_in_2D_array::Render(DS_2D_Light& layer) { layer.DrawMeshInstances(model.Instances()); }
