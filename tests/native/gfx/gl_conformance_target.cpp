// The OpenGL device for the shared drawing cases: a device of the asked
// size on the test program's one headless context (Mesa through EGL).
#include <fstream>
#include <sstream>

#include "../../common/device_conformance.h"
#include "effect_description.h"
#include "effect_writer.h"
#include "gl_fixture.h"

namespace gfx::gl::test {

// The path is relative to the source directory. A file that cannot be opened leaves the text
// empty, which the parser refuses for having no technique, so the expectation below fails.
std::vector<std::uint8_t> BuildFixture(const std::string& path) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  fxbuild::EffectDescription description;
  std::vector<std::uint8_t> data;
  std::string error;
  // EXPECT, not ASSERT, because ASSERT returns without a value and this function must return one.
  // If parsing fails, BuildEffect is skipped and the data goes back empty.
  EXPECT_TRUE(fxbuild::ParseDescription(text.str(), &description, &error) &&
              fxbuild::BuildEffect(description, &data, &error))
      << path << ": " << error;
  return data;
}

}  // namespace gfx::gl::test

namespace gfx::test {
namespace {

class GlTarget : public ConformanceTarget {
 public:
  GlTarget(std::shared_ptr<gl::EglContext> context, Ref<Device> device)
      : context_(std::move(context)), device_(std::move(device)) {}
  Ref<Device> GetDevice() override { return device_; }
  bool ReadBack(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                std::uint32_t* height) override {
    return gl::ReadSurfacePixels(surface, argb, width, height);
  }
  std::vector<std::uint8_t> EffectData(const std::string& description) override {
    return gl::test::BuildFixture(description);
  }

 private:
  // Declared before the device so that it is destroyed after it: the device reference is released
  // while this one still holds the context.
  std::shared_ptr<gl::EglContext> context_;
  Ref<Device> device_;
};

}  // namespace

std::unique_ptr<ConformanceTarget> MakeConformanceTarget(std::uint32_t width, std::uint32_t height,
                                                         std::string* error) {
  auto context = gl::test::SharedContext(error);
  if (!context) return nullptr;
  // The context is not moved yet, since the target made below needs its own reference to it.
  auto device = gl::CreateGlDevice(context, width, height);
  if (!device) {
    *error = "the OpenGL device could not be made";
    return nullptr;
  }
  return std::make_unique<GlTarget>(std::move(context), std::move(device));
}

}  // namespace gfx::test
