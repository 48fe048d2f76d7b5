// Real Direct3D 9 for the shared drawing cases: a device in a window of its
// own, read back through a copy in system memory (before Present).
#include "../../common/device_conformance.h"
#include "d3d9_fixture.h"

namespace gfx::test {
namespace {

class D3D9Target : public ConformanceTarget {
 public:
  bool Open(std::uint32_t width, std::uint32_t height, std::string* error) {
    return window_.Open(int(width), int(height), error);
  }
  Ref<Device> GetDevice() override { return window_.device; }
  bool ReadBack(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                std::uint32_t* height) override {
    return ReadSurface(window_.native, d3d9::NativeSurface(surface), argb, width, height);
  }
  // The effects fxbuild compiled when the tests were built.
  std::vector<std::uint8_t> EffectData(const std::string& description) override {
    static constexpr struct {
      const char* description;
      const char* compiled;
    } kEffects[] = {
        {"tests/fixtures/gfx/brush_test.fxd", GFX_TEST_EFFECT},
        {"tests/fixtures/gfx/lit_test.fxd", GFX_TEST_LIT_EFFECT},
        {"content/effects/heat_distortion.fxd", GFX_TEST_HEAT_EFFECT},
        {"content/effects/light_brush.fxd", GFX_TEST_LIGHT_BRUSH_EFFECT},
        {"content/effects/water_brush.fxd", GFX_TEST_WATER_BRUSH_EFFECT},
    };
    for (const auto& e : kEffects)
      if (description == e.description) return ReadFileBytes(e.compiled);
    // The other brushes' effects, compiled beside the tests under their
    // own names.
    static constexpr const char* kBrushEffects[] = {"background_copy", "waves_brush", "pattern_brush", "move_brush",
                                                    "underwater"};
    for (const char* name : kBrushEffects)
      if (description == std::string("content/effects/") + name + ".fxd")
        return ReadFileBytes((std::string(GFX_TEST_BRUSH_EFFECTS) + name + ".fxo").c_str());
    return {};
  }

 private:
  D3D9Window window_;
};

}  // namespace

std::unique_ptr<ConformanceTarget> MakeConformanceTarget(std::uint32_t width, std::uint32_t height,
                                                         std::string* error) {
  auto target = std::make_unique<D3D9Target>();
  if (!target->Open(width, height, error)) return nullptr;
  return target;
}

}  // namespace gfx::test
