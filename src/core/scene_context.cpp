/*
 * Holds the process-wide scene context and the fallback screen for contexts that have none.
 */
#include "core/scene_context.h"

namespace core {

namespace {
UnitScreen g_fallback_screen;
}  // namespace

UnitScreen& SceneContext::Screen() const { return screen ? *screen : g_fallback_screen; }

SceneContext& CurrentScene() {
  static SceneContext current;
  return current;
}

}  // namespace core
