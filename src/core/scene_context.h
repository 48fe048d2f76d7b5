#pragma once
// The scene context: what the scene code shares while it prepares, moves or
// draws one screen's scene. The host's device units (through their scene
// slots), the native player, tools and tests switch it, always as a whole:
// the unit selection assigns it for the unit that comes next, and
// ScopedSceneContext switches it for a scope and puts the previous one back.
// Everything else only reads it, through CurrentScene().

#include "core/unit_screen.h"

namespace gfx {
class Device;
}
namespace platform {
class ModuleResources;
}
class DS_DocResManager;

namespace core {

struct SceneContext {
  // The screen's drawing device; null while no unit is selected.
  gfx::Device* device = nullptr;
  // The resource manager of the document being played; null before one is
  // loaded. A manager that goes while current clears itself here.
  DS_DocResManager* resources = nullptr;
  // The unit's screen; null: a process-wide fallback screen (tools and tests
  // with one screen).
  UnitScreen* screen = nullptr;
  // Where resources by type and id come from (the program and its resource
  // libraries); null: nothing is found.
  platform::ModuleResources* modules = nullptr;

  UnitScreen& Screen() const;
};

// The context of the screen being prepared or drawn. Whoever puts a value in
// it keeps that value alive while it is there.
SceneContext& CurrentScene();

// Makes context current for its lifetime and then puts the previous one
// back, whatever happens in between (a failed test assertion included).
class ScopedSceneContext {
 public:
  explicit ScopedSceneContext(const SceneContext& context) : previous_(CurrentScene()) { CurrentScene() = context; }
  ScopedSceneContext(const ScopedSceneContext&) = delete;
  ScopedSceneContext& operator=(const ScopedSceneContext&) = delete;
  ~ScopedSceneContext() { CurrentScene() = previous_; }

 private:
  SceneContext previous_;
};

}  // namespace core
