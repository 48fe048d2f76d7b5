// The pictures of a sprite array: still images and frame sequences through
// the resource manager by file link, the glow picture, the pictures a
// version-1 record embedded, and the bounds marker.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/resource_manager.h"
#include "layers/layer_2d.h"
#include "test_screen.h"
#include "media/media_fixture.h"
#include "sprites/flow.h"
#include "sprites/sprite_array.h"

namespace {

class SpritePicture : public MediaTest {
 protected:
  SpritePicture() {
    screen_.Screen().mapping.imageWidth = 1000;
    screen_.Screen().mapping.imageHeight = 800;
    auto& library = modules_.AddLibrary(u"shared_assets.dll");
    library.Add(platform::kDdsResource, 27, Png(64, 16));
    library.Add(platform::kDdsResource, 40,
                PackagedSet({0.5f, 0.25f, 1.0f}, {MakeFile(u"", 0, Png(8, 16), u"a.png"),
                                                  MakeFile(u"", 0, Png(8, 16), u"b.png"),
                                                  MakeFile(u"", 0, Png(8, 16), u"c.png")}));
    library.Add(platform::kDdsResource, 41, Png(32, 32));
  }

  // A flow of n still sprites, 40 pixels, showing the library picture id.
  static std::unique_ptr<DS_FlowConstructor> Flow(std::uint32_t n, std::int64_t id, std::int32_t kind = 0) {
    auto flow = std::make_unique<DS_FlowConstructor>();
    flow->count.value = n;
    flow->size.value = 40;
    flow->image.key = ResourceKey::FromLibrary(u"shared_assets.dll", id);
    flow->imageKind = kind;
    return flow;
  }

  int LinesWith(const std::string& text) const {
    return static_cast<int>(std::count_if(device_->Log().begin(), device_->Log().end(),
                                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  DS_DocResManager manager_;
  TestScreen screen_{1920, 1080, nullptr, &manager_};
};

TEST_F(SpritePicture, PictureComesThroughTheLinkAsAStillImageOrAFrameSequence) {
  struct Case {
    const char* what;
    std::int64_t id;
    std::int32_t kind;
    std::size_t frames;
    std::vector<float> durations;
    float halfWidth, halfHeight;
  } cases[] = {
      // 64 x 16: wider than tall, so the width is the size.
      {"still image", 27, 0, 1, {}, 20, 5},
      // 8 x 16: the height is the size.
      {"frame sequence", 40, 1, 3, {0.5f, 0.25f, 1.0f}, 10, 20},
      // Nothing under the link: no frames, square sprites.
      {"missing picture", 99, 1, 0, {}, 20, 20},
  };
  for (const Case& c : cases) {
    DS_SpriteArrayObj array(Flow(2, c.id, c.kind));
    EXPECT_EQ(array.frames.size(), c.frames) << c.what;
    for (const auto& frame : array.frames) EXPECT_TRUE(frame) << c.what;
    EXPECT_EQ(array.frameDurations, c.durations) << c.what;
    ASSERT_EQ(array.instances.size(), 2u) << c.what;
    EXPECT_FLOAT_EQ(array.instances[1].halfWidth, c.halfWidth) << c.what;
    EXPECT_FLOAT_EQ(array.instances[1].halfHeight, c.halfHeight) << c.what;
    EXPECT_FALSE(array.glowTexture) << c.what;
  }
}

TEST_F(SpritePicture, FrameSequencePlaysItsDurationsAndDrawsTheCurrentFrame) {
  modules_.AddLibrary(u"shared_assets.dll")
      .Add(platform::kDdsResource, 42,
           PackagedSet({0.45f, 0.25f, 0.95f}, {MakeFile(u"", 0, Png(8, 16), u"a.png"),
                                               MakeFile(u"", 0, Png(8, 16), u"b.png"),
                                               MakeFile(u"", 0, Png(8, 16), u"c.png")}));
  DS_SpriteArrayObj array(Flow(1, 42, 1));
  ASSERT_EQ(array.frames.size(), 3u);
  DS_2D_Light layer;
  std::vector<std::uint32_t> shown;
  for (int frame = 1; frame <= 20; ++frame) {
    array.Move(0.1f * frame);  // speed 50: the clock follows the time
    device_->ClearLog();
    array.Render(layer);
    EXPECT_EQ(LinesWith("SetTexture(0, " + gfx::RecordingDevice::NameOf(array.frames[array.currentFrame].Get()) + ")"),
              1);
    shown.push_back(array.currentFrame);
  }
  // Frame 0 shows for more than 0.45, frame 1 for more than 0.25, frame 2
  // for more than 0.95 of clock time.
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}));
}

TEST_F(SpritePicture, GlowPictureIsTheSecondDrawOfTheSwarm) {
  auto flow = Flow(5, 27);
  flow->glowImage.key = ResourceKey::FromLibrary(u"shared_assets.dll", 41);
  flow->additive.value = 1;
  DS_SpriteArrayObj array(std::move(flow));
  ASSERT_TRUE(array.glowTexture);
  ASSERT_EQ(array.frames.size(), 1u);
  EXPECT_NE(array.glowTexture.Get(), array.frames[0].Get());
  array.Move(0.1f);
  DS_2D_Light layer;
  device_->ClearLog();
  array.Render(layer);
  const std::vector<std::string> want = {
      "SetTexture(0, " + gfx::RecordingDevice::NameOf(array.frames[0].Get()) + ")",
      "DrawIndexedPrimitive(TriangleList, 0, 0, 20, 0, 10)",
      "SetTexture(0, " + gfx::RecordingDevice::NameOf(array.glowTexture.Get()) + ")",
      "DrawIndexedPrimitive(TriangleList, 0, 0, 20, 0, 10)",
  };
  std::vector<std::string> seen;
  for (const std::string& line : device_->Log())
    if (line.rfind("SetTexture(0", 0) == 0 || line.rfind("DrawIndexedPrimitive", 0) == 0) seen.push_back(line);
  EXPECT_EQ(seen, want);
}

TEST_F(SpritePicture, VersionOnePicturesMoveToTheResourceManager) {
  // As a version-1 record leaves a flow: both levels at version 1, so the
  // speed is stored at the sprite level and the pictures are embedded.
  DS_FlowConstructor stored;
  stored.spriteHeader.version = 1;
  stored.viewHeader.version = 1;
  stored.speed.value = 80;
  stored.count.value = 1;
  stored.size.value = 40;
  stored.legacyFrames = {MakeFile(u"", 0, Png(16, 8), u"dust1.png"), MakeFile(u"", 0, Png(16, 8), u"dust2.png")};
  stored.legacyDurations = {0.3f, 0.6f};
  stored.legacyGlow = MakeFile(u"", 0, Png(4, 4), u"glow.png");

  std::unique_ptr<DS_ABObj> object = stored.CreateObject();
  auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get());
  ASSERT_TRUE(array);
  EXPECT_EQ(stored.image.key.name, u"dust1.png");
  EXPECT_EQ(stored.glowImage.key.name, u"glow.png");
  EXPECT_TRUE(stored.legacyFrames.empty());
  EXPECT_TRUE(stored.legacyDurations.empty());
  EXPECT_EQ(stored.legacyGlow.size(), 0u);
  EXPECT_EQ(manager_.ImageSets.at(stored.image.key).textures.size(), 2u);
  EXPECT_EQ(array->frames.size(), 2u);
  EXPECT_EQ(array->frameDurations, (std::vector<float>{0.3f, 0.6f}));
  EXPECT_TRUE(array->glowTexture);
  EXPECT_FLOAT_EQ(array->instances[0].halfHeight, 10);  // 16 x 8
  // The array's copy has the links in place of the embedded pictures.
  EXPECT_EQ(array->owner->image.key, stored.image.key);
  EXPECT_EQ(array->owner->glowImage.key, stored.glowImage.key);
  EXPECT_EQ(array->owner->speed.value, 80u);

  // A record whose image link is set keeps it; an empty glow copy is no
  // glow picture.
  DS_FlowConstructor linked;
  linked.image.key = ResourceKey::FromLibrary(u"shared_assets.dll", 27);
  linked.legacyFrames = {MakeFile(u"", 0, Png(16, 8), u"other.png")};
  linked.legacyGlow = MakeFile(u"shared_assets.dll", 41, {});
  object = linked.CreateObject();
  EXPECT_EQ(linked.image.key, ResourceKey::FromLibrary(u"shared_assets.dll", 27));
  EXPECT_TRUE(linked.glowImage.key.name.empty());
  EXPECT_TRUE(linked.legacyFrames.empty());
  EXPECT_FALSE(dynamic_cast<DS_SpriteArrayObj&>(*object).glowTexture);
}

TEST_F(SpritePicture, BoundsAreATranslucentBlackQuadOverTheViewRectangle) {
  DS_2D_Light layer;
  layer.Layout(1000, 800);
  // The view as a 1000 x 800 picture would publish it.
  screen_.Screen().mapping.imageWidth = 1000;
  screen_.Screen().mapping.imageHeight = 800;
  auto flow = Flow(1, 27);
  flow->viewLeft = 0.25f, flow->viewRight = 0.75f, flow->viewTop = 0.5f, flow->viewBottom = 1;
  DS_SpriteArrayObj array(std::move(flow));
  device_->ClearLog();
  array.DrawBounds(layer, true);
  EXPECT_EQ(LinesWith("DrawPrimitive(TriangleStrip, 0, 2)"), 1);
  EXPECT_EQ(device_->CurrentFvf(), DX_V::PC::kFvf);
  EXPECT_EQ(LinesWith("SetRenderState(AlphaBlendEnable, TRUE)"), 1);
  gfx::VertexBuffer* buffer = device_->CurrentStream0();
  ASSERT_TRUE(buffer);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), core::kOk);
  const auto* v = static_cast<const DX_V::PC*>(data);
  const float want[4][2] = {{250, 800}, {250, 400}, {750, 800}, {750, 400}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_EQ(v[i].color, 0x88000000u) << i;
  }
  buffer->Unlock();
}

}  // namespace
