/*
 * Keeps a set of animated instances in step with their constructor's count, moves them and draws
 * them. The constructor builds the models first and then binds the count, which creates the
 * instances; later count changes take the same path through OnCountChanged. Instances own their
 * nodes and models only point at them, so the node lists are rebuilt after each change.
 */
#include "objects3d/object_array.h"

#include <utility>

#include "layers/quad_mesh.h"
#include "objects3d/object_3d.h"

MeshInstances Model3D::Instances() const {
  MeshInstances m;
  // The buffers and the texture are handed over without ownership, so the model has to outlive the
  // result.
  m.vertices = mesh.vertices.Get();
  m.indices = mesh.indices.Get();
  m.texture = texture.Get();
  m.primitiveType = gfx::PrimitiveType::TriangleList;
  m.vertexCount = mesh.vertex_count;
  m.primitiveCount = mesh.face_count;
  m.secondPass = secondPass;
  m.nodes = nodes;
  return m;
}

void AttachRootsAndParts(std::vector<Instance3D>& instances, std::vector<Model3D>& models) {
  if (models.size() < 2) return;
  models[0].nodes.clear();
  models[1].nodes.clear();
  // Three clocks with two hands each give model 0 three nodes and model 1 six.
  for (Instance3D& instance : instances) {
    models[0].nodes.push_back(instance.root.get());
    for (std::unique_ptr<DS_Frame>& part : instance.parts) models[1].nodes.push_back(part.get());
  }
}

DS_3DObjArray::DS_3DObjArray(std::unique_ptr<DS_3D_Obj_Ctrl> clone)
    : DS_ABObj(std::move(clone)), owner(static_cast<DS_3D_Obj_Ctrl*>(constructor.get())) {
  // The models must exist before the binding below, whose first call attaches nodes to them.
  owner->BuildModels(models);
  // Binding delivers the count at once: the first instances are made here.
  params::BindFunction(countControls_, owner->count, this, &DS_3DObjArray::OnCountChanged);
}

// The instances go first: their controllers unlink from the clone's
// settings while the clone still lives.
DS_3DObjArray::~DS_3DObjArray() {
  countControls_.Clear();
  instances.clear();
}

void DS_3DObjArray::OnCountChanged(std::uint32_t) {
  // The argument is ignored in favour of the capped count: a setting of 5000 gives 1024 instances.
  const std::size_t n = owner->InstanceCount();
  if (instances.size() < n) instances.reserve(n);
  while (instances.size() < n) instances.push_back(owner->CreateInstance());
  // A lower count removes the oldest instances.
  if (instances.size() > n)
    instances.erase(instances.begin(), instances.begin() + static_cast<std::ptrdiff_t>(instances.size() - n));
  // This must also follow a removal, since the models still point at the erased nodes. Going from
  // 5 to 3 erases the first two instances and leaves their nodes listed until here.
  owner->AttachInstances(instances, models);
}

void DS_3DObjArray::Move(float time) {
  // The clock steps first so that the node updates work with the new time.
  owner->StepClock(time);
  for (Instance3D& instance : instances)
    if (instance.root) UpdateFrame(*instance.root);
}

void DS_3DObjArray::Render(DS_2D_Light& layer) {
  for (const Model3D& model : models) layer.DrawMeshInstances(model.Instances());
}

void DS_3DObjArray::DrawBounds(DS_2D_Light& layer, bool flag) {
  DS_SimpleMesh<DX_V::PC> bounds;
  // The quad is virtual, so the clock's marker surrounds its placement.
  layers::FillOutlineQuad(bounds, kBoundsColour, owner->GetViewQuad());
  layer.DrawMarkers(bounds, static_cast<std::uint32_t>(owner->BoundsMarkerStyle()), flag);
}

bool DS_3DObjArray::HitTest(const ::Point& point) {
  return owner->HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}
