/*
 * Loads and saves the constructors of the butterfly, the clock and the drifting mesh array, and
 * turns them into runtime objects. Each Transfer handles its own header and fields and then calls
 * its base class, so a record runs from the most derived level down. CreateObject gives a clone to
 * the runtime object, which works from that copy alone. For the butterfly and the clock,
 * DS_3DObjArray calls BuildModels on the clone, then CreateInstance for each instance needed, then
 * AttachInstances to link the nodes to the models.
 */
#include "objects3d/object_3d.h"

#include <numbers>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "objects3d/animation.h"
#include "objects3d/mesh_drift.h"

namespace {
// These flags exist for their initialisers, which register the classes during static
// initialisation. Each name matches the one in the class's own ClassHeader.
const bool butterfly_registered = ConstructorRegistry().Register<DS_ButterflyConstructor>(u"DS_ButterflyConstructor");
const bool clock_registered = ConstructorRegistry().Register<DS_ClockConstructor>(u"DS_ClockConstructor");
const bool array_registered =
    ConstructorRegistry().Register<DS_3D_in_2D_array_Constructor>(u"DS_3D_in_2D_array_Constructor");

// The picture of an image link through the current resource manager (null
// without one).
gfx::Ref<gfx::Texture> LinkTexture(const DS_ImageFileLink& link) {
  DS_DocResManager* manager = core::CurrentScene().resources;
  if (!manager) return nullptr;
  // An image set may hold several textures; the first one is used, and an empty set gives null.
  const ImageSet& set = manager->GetImageSet(link);
  return set.textures.empty() ? nullptr : set.textures.front().texture;
}

Model3D LoadModel(const DS_MeshFile& mesh, const DS_ImageFileLink& texture, bool secondPass) {
  Model3D model;
  // Without a resource manager the mesh stays empty, but a model is still returned, so the body or
  // face keeps index 0 and the parts keep index 1.
  if (DS_DocResManager* manager = core::CurrentScene().resources) model.mesh = manager->GetMesh(mesh, kObjectMeshStride);
  model.texture = LinkTexture(texture);
  model.secondPass = secondPass;
  return model;
}

// A child node with its own controller; the instance owns it.
template <typename Controller>
Controller* AddPart(Instance3D& instance, const core::Matrix& local, std::unique_ptr<Controller> controller) {
  // The node lives on the heap, so the plain pointer in the root's children stays valid when the
  // Instance3D is moved or its vector grows. The instance's root must exist before this is called.
  auto node = std::make_unique<DS_Frame>();
  node->local = local;
  Controller* raw = controller.get();
  node->controller = std::move(controller);
  instance.root->children.push_back(node.get());
  instance.parts.push_back(std::move(node));
  return raw;
}

}  // namespace

// --- DS_3D_Obj_Ctrl ---------------------------------------------------------

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl() = default;

// The order of these calls is the layout of the record, so moving one would misread documents
// already saved.
void DS_3D_Obj_Ctrl::Transfer(FieldIO& io) {
  Header(io, objectHeader);
  params::UInt32Direct(io, "count", count);
  params::UInt32Direct(io, "size", size);
  texture.Transfer(io, "texture");
  mesh.Transfer(io, "mesh");
  DS_ViewObjCtrl::Transfer(io);
}

std::unique_ptr<DS_ABObj> DS_3D_Obj_Ctrl::CreateObject() {
  // The runtime object gets its own copy, so it never shares settings with the constructor in the
  // document. The cast below relies on the clone having the same class as this object.
  std::unique_ptr<DS_ABObj_Constructor> clone = Clone();
  if (!clone) return nullptr;
  return std::make_unique<DS_3DObjArray>(
      std::unique_ptr<DS_3D_Obj_Ctrl>(static_cast<DS_3D_Obj_Ctrl*>(clone.release())));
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
  // A version 1 record has no such field, so reading one leaves wingScale as it was, which is 1 in
  // a new object. The header has to be handled first because its version decides this.
  if (butterflyHeader.version >= 2) io.Float("wingScale", wingScale);
  DS_3D_Obj_Ctrl::Transfer(io);
}

// The order matters: AttachRootsAndParts gives the root nodes to the first model and the part
// nodes to the second.
void DS_ButterflyConstructor::BuildModels(std::vector<Model3D>& models) {
  models.clear();
  models.push_back(LoadModel(bodyMesh, bodyTexture, false));
  // Wings are seen from both sides.
  models.push_back(LoadModel(mesh, texture, true));
}

Instance3D DS_ButterflyConstructor::CreateInstance() {
  Instance3D instance;
  instance.root = std::make_unique<DS_Frame>();
  // The wings hang under this node, so they take on its quarter turn and half size as well as
  // their own wingScale.
  instance.root->local = core::RotationY(std::numbers::pi_v<float> / 2) * core::Scaling(0.5f, 0.5f, 0.5f);
  auto body = std::make_unique<AC_Butterfly>(this);
  AC_Butterfly* controller = body.get();
  instance.root->controller = std::move(body);
  const core::Matrix wing = core::Scaling(wingScale, wingScale, wingScale);
  // The body's controller keeps plain pointers to both wing controllers, which belong to nodes in
  // the same instance and live as long as its parts.
  controller->wingA = AddPart(instance, wing, std::make_unique<AC_ButterflyWing>());
  controller->wingB = AddPart(instance, wing, std::make_unique<AC_ButterflyWing>());
  return instance;
}

void DS_ButterflyConstructor::AttachInstances(std::vector<Instance3D>& instances, std::vector<Model3D>& models) {
  AttachRootsAndParts(instances, models);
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
  // A function without arguments selects the BindFunction overload that makes no initial call, so
  // the first run comes with the next change of the link.
  params::BindFunction(textureControls_, texture, this, &DS_ClockConstructor::OnFaceTextureChanged);
}

void DS_ClockConstructor::OnFaceTextureChanged() {
  // Until BuildModels has run on this object there is no model to update. The hands have their own
  // picture, so only model 0 changes.
  if (models && !models->empty()) (*models)[0].texture = LinkTexture(texture);
}

core::QuadSpec DS_ClockConstructor::GetViewQuad() const {
  return core::QuadSpec::Rectangle(static_cast<float>(placement.x1.value), static_cast<float>(placement.y1.value),
                                   static_cast<float>(placement.x2.value), static_cast<float>(placement.y2.value));
}

bool DS_ClockConstructor::HitTest(float x, float y) {
  // The clock is hit inside its own placement, tested with the screen mapping of the moment, so
  // clicks elsewhere in the view miss it.
  return placement.Contains(x, y, core::CurrentScene().Screen().mapping);
}

void DS_ClockConstructor::BuildModels(std::vector<Model3D>& built) {
  built.clear();
  built.push_back(LoadModel(mesh, texture, true));
  // The hands reuse the face's mesh; CreateInstance flattens it into their shape.
  Model3D hands = LoadModel(mesh, handsTexture, true);
  built.push_back(std::move(hands));
  // The address of the caller's vector is kept for later texture changes, so that vector must stay
  // in place while this object can receive them. DS_3DObjArray passes its own member, which does
  // not move.
  models = &built;
}

Instance3D DS_ClockConstructor::CreateInstance() {
  Instance3D instance;
  instance.root = std::make_unique<DS_Frame>();
  // The mesh's x-z disc faces the viewer: its z axis points up the screen.
  instance.root->local = core::Scaling(0.01f, 0.01f, 0.01f) * core::RotationX(std::numbers::pi_v<float> / 2);
  instance.root->controller = std::make_unique<AC_Static>(this);
  // The hands: thin, flattened copies of the disc pushed out along z; the
  // minute hand is longer and reaches further.
  AddPart(instance, core::Scaling(0.01f, 1.0f, 0.3f) * core::Translation(0, 0, 10), std::make_unique<AC_ClockArrow>(true));
  // The offsets are in mesh units and shrink with the root's scale: 13 becomes 0.13 here, and the
  // hour hand's 10 becomes 0.1.
  AddPart(instance, core::Scaling(0.01f, 1.0f, 0.38f) * core::Translation(0, 0, 13),
          std::make_unique<AC_ClockArrow>(false));
  return instance;
}

void DS_ClockConstructor::AttachInstances(std::vector<Instance3D>& instances, std::vector<Model3D>& built) {
  // Both lists are rebuilt, so a count change never leaves a removed
  // clock's hands behind.
  AttachRootsAndParts(instances, built);
}

void DS_ClockConstructor::Transfer(FieldIO& io) {
  Header(io, clockHeader);
  params::RectangleDirect(io, "placement", placement);
  handsTexture.Transfer(io, "handsTexture");
  DS_3D_Obj_Ctrl::Transfer(io);
}

// --- DS_3D_in_2D_array_Constructor ------------------------------------------

DS_3D_in_2D_array_Constructor::DS_3D_in_2D_array_Constructor() = default;

std::unique_ptr<DS_ABObj> DS_3D_in_2D_array_Constructor::CreateObject() {
  std::unique_ptr<DS_ABObj_Constructor> clone = Clone();
  if (!clone) return nullptr;
  return std::make_unique<DS_3D_in_2D_array>(
      std::unique_ptr<DS_3D_in_2D_array_Constructor>(static_cast<DS_3D_in_2D_array_Constructor*>(clone.release())));
}

void DS_3D_in_2D_array_Constructor::Transfer(FieldIO& io) {
  // This class derives straight from DS_ABObj_Constructor, so its record has no count, size or
  // links of the DS_3D_Obj_Ctrl level.
  Header(io, arrayHeader);
  io.String("arrayName", arrayName);
  // The count passes through as stored; the limit of kMaxPieces applies when the runtime object is
  // built, so saving keeps the document's number.
  io.UInt32("pieceCount", pieceCount);
  io.LibraryFile("pieceMediaA", pieceMediaA);
  io.LibraryFile("pieceMediaB", pieceMediaB);
  // The stored names count from 1 and the array from 0: "setting4" is settings[3], the choice of
  // motion.
  static const char* const kNames[5] = {"setting1", "setting2", "setting3", "setting4", "setting5"};
  for (int i = 0; i < 5; ++i) io.UInt32(kNames[i], settings[i]);
  io.UInt32("extraSetting", extraSetting);
  DS_ABObj_Constructor::Transfer(io);
}
