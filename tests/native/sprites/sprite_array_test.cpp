// The runtime sprite array on the recording device: buffers per count,
// one vertex-buffer lock per frame, the quads it writes, picture frames and
// sprite sheets.

#include "sprites/sprite_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"
#include "gfx/recording/recording_device.h"
#include "layers/layer_2d.h"
#include "test_screen.h"
#include "scene/slide_show.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"
#include "sprites/small_families.h"

namespace {

// Runs sprite arrays on a device that logs its calls, so a test can check both the quads in the
// buffers and how many locks, creations and draws they cost. Arrays are built from a family such
// as the flow below, which they then own, and driven by Move with a growing time. Counts cover the
// log since it was last cleared, so tests clear it after construction, and they read vertices back
// only after counting locks.
class SpriteArray : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sprites live in image coordinates of 1000 x 800, not in the 1920 x 1080 of the screen;
    // the god ray's half height of 400 below follows from this.
    screen_.Screen().mapping.imageWidth = 1000;
    screen_.Screen().mapping.imageHeight = 800;
    // Spawns draw random numbers, so a fixed seed makes each test repeatable on its own.
    core::SeedRandom(1);
  }

  // A drifting flow of n sprites, 10 pixels, moving right.
  static std::unique_ptr<DS_FlowConstructor> Flow(std::uint32_t n) {
    auto flow = std::make_unique<DS_FlowConstructor>();
    flow->count.value = n;
    flow->size.value = 10;
    flow->flowSpeed = 100;
    flow->flowAngle.SetValue(360);  // a change, so the direction follows
    return flow;
  }

  // The log lines that contain text.
  int LinesWith(const std::string& text) const {
    // Counts lines, not occurrences, and matches any part of a line: "Create" finds the creation
    // of every kind of resource.
    return static_cast<int>(std::count_if(device_->Log().begin(), device_->Log().end(),
                                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  // The vertices the array's buffer holds now.
  static std::vector<DX_V::PCT> Vertices(DS_SpriteArrayObj& array) {
    // Sized by the current vertex count, and returned empty when there is no buffer or the lock
    // fails, which is why callers check the size before indexing. The lock made here is logged
    // like any other.
    std::vector<DX_V::PCT> v(array.vertexCount);
    void* data = nullptr;
    if (!array.vertexBuffer || core::Failed(array.vertexBuffer->Lock(0, 0, &data, 0))) return {};
    std::memcpy(v.data(), data, v.size() * sizeof(DX_V::PCT));
    array.vertexBuffer->Unlock();
    return v;
  }

  // Declared before the screen, whose initializer takes the device's pointer; members are built in
  // the order of their declaration.
  gfx::Ref<gfx::RecordingDevice> device_{gfx::MakeRef<gfx::RecordingDevice>(1920, 1080)};
  TestScreen screen_{1920, 1080, device_.Get()};
};

TEST_F(SpriteArray, NoSpritesMakeNoBuffersAndWriteNothing) {
  DS_SpriteArrayObj array(Flow(0));
  EXPECT_TRUE(array.instances.empty());
  EXPECT_FALSE(array.vertexBuffer);
  EXPECT_FALSE(array.indexBuffer);
  // With no sprites there is nothing to lock, so the move has to get by without either buffer.
  array.Move(0.1f);
  EXPECT_EQ(LinesWith("CreateVertexBuffer"), 0);
  EXPECT_EQ(LinesWith("Lock"), 0);
}

TEST_F(SpriteArray, BuildsBuffersForItsCountWithSixIndicesPerQuad) {
  DS_SpriteArrayObj array(Flow(3));
  // Three sprites take four vertices and two triangles each, hence 12, 6 and the 18 indices read
  // below.
  EXPECT_EQ(array.vertexCount, 12u);
  EXPECT_EQ(array.triangleCount, 6u);
  EXPECT_EQ(array.primitiveType, gfx::PrimitiveType::TriangleList);
  ASSERT_TRUE(array.indexBuffer);
  void* data = nullptr;
  ASSERT_EQ(array.indexBuffer->Lock(0, 0, &data, 0), core::kOk);
  const auto* index = static_cast<const std::uint16_t*>(data);
  // Copied while the buffer is locked, because the pointer must not be used after the unlock.
  const std::vector<std::uint16_t> written(index, index + 18);
  array.indexBuffer->Unlock();
  // Each quad is split into 0, 1, 2 and 2, 1, 3, sharing the edge from 1 to 2; quad k adds 4 x k,
  // so the second starts at 4.
  EXPECT_EQ(written, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
  EXPECT_EQ(array.instances.size(), 3u);
}

TEST_F(SpriteArray, CountChangesKeepTheFirstSpritesAndDrawOnlyTheFirstOnes) {
  DS_SpriteArrayObj array(Flow(10));
  array.Move(0.05f);
  std::vector<core::Vec3> first;
  for (const SpriteInstance& s : array.instances) first.push_back(s.position);

  // Set through the array's own family with SetValue, so that the array hears of the change and
  // rebuilds its buffers.
  array.owner->count.SetValue(15);
  ASSERT_EQ(array.instances.size(), 15u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(array.instances[i].position.x, first[i].x) << i;
    EXPECT_EQ(array.instances[i].position.y, first[i].y) << i;
  }
  EXPECT_EQ(array.QuadCapacity(), 15u);

  // Shrinking lowers only the number drawn. All 15 sprites are kept and go on moving, while the
  // buffers hold 5 quads, or 10 triangles.
  array.owner->count.SetValue(5);
  EXPECT_EQ(array.instances.size(), 15u);
  EXPECT_EQ(array.QuadCapacity(), 5u);
  EXPECT_EQ(array.triangleCount, 10u);
  std::vector<float> before;
  for (const SpriteInstance& s : array.instances) before.push_back(s.position.x);
  array.Move(0.1f);
  for (std::size_t i = 0; i < 15; ++i) EXPECT_NE(array.instances[i].position.x, before[i]) << "sprite " << i << " moves";
  // The buffer holds the first five sprites' quads.
  const std::vector<DX_V::PCT> v = Vertices(array);
  ASSERT_EQ(v.size(), 20u);
  for (std::size_t k = 0; k < 5; ++k) {
    const SpriteInstance& s = array.instances[k];
    // Vertex 1 of a quad is its upper left corner, the centre less both half sizes while the axes
    // are not turned.
    EXPECT_FLOAT_EQ(v[4 * k + 1].x, s.position.x - s.halfWidth) << k;
    EXPECT_FLOAT_EQ(v[4 * k + 1].y, s.position.y - s.halfHeight) << k;
  }

  array.owner->count.SetValue(0);  // none left to draw
  EXPECT_FALSE(array.vertexBuffer);
  EXPECT_EQ(array.triangleCount, 0u);
}

TEST_F(SpriteArray, OneVertexLockPerFrameAndIndicesOncePerCountChange) {
  DS_SpriteArrayObj array(Flow(4));
  const std::string vb = gfx::RecordingDevice::NameOf(array.vertexBuffer.Get());
  const std::string ib = gfx::RecordingDevice::NameOf(array.indexBuffer.Get());
  // Building the array creates and locks both buffers, so the log is cleared to leave only the
  // work of the frames.
  device_->ClearLog();
  for (int frame = 1; frame <= 5; ++frame) array.Move(0.03f * frame);
  EXPECT_EQ(LinesWith(vb + ".Lock"), 5);
  EXPECT_EQ(LinesWith(ib + ".Lock"), 0);
  EXPECT_EQ(LinesWith("Create"), 0);

  array.owner->count.SetValue(6);
  EXPECT_EQ(LinesWith("CreateIndexBuffer"), 1);
  // Counts the locks of all buffers, because the names taken above belong to the buffers from
  // before the change.
  EXPECT_EQ(LinesWith(".Lock"), 7);  // five frames, the new indices and the new quads
}

TEST_F(SpriteArray, QuadsSpanTheSpriteAxesWithItsColour) {
  DS_SpriteArrayObj array(Flow(1));
  array.owner->speed.value = 0;  // hold the sprite still
  SpriteInstance& s = array.instances[0];
  s.position = {100, 200, 0};
  s.halfWidth = 10;
  s.halfHeight = 5;
  s.axisX = {0, 1, 0};  // turned a quarter
  s.axisY = {-1, 0, 0};
  s.vertexColor = 0x80123456;
  array.Move(0.1f);
  const std::vector<DX_V::PCT> v = Vertices(array);
  ASSERT_EQ(v.size(), 4u);
  // corner C = P - 10 X - 5 Y = (105, 190); width 20 along X, height 10 along Y
  const float want[4][4] = {{95, 190, 0, 1}, {105, 190, 0, 0}, {95, 210, 1, 1}, {105, 210, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_EQ(v[i].u, want[i][2]) << i;
    EXPECT_EQ(v[i].v, want[i][3]) << i;
    EXPECT_EQ(v[i].color, 0x80123456u) << i;
  }
}

TEST_F(SpriteArray, SheetFramesAndMirroringPickTheTextureColumns) {
  // Frame f of n covers the columns from f / n to (f + 1) / n, so frame 2 of 4 runs from 0.5 to
  // 0.75. Horizontal mirroring swaps u0 and u1, vertical mirroring swaps vA at the top and vB at
  // the bottom.
  struct Case {
    std::uint32_t frameCount, sheetFrame;
    int flipH, flipV;
    float u0, u1, vA, vB;
  } cases[] = {
      {4, 2, 1, 0, 0.75f, 0.5f, 0, 1},
      {4, 2, 0, 0, 0.5f, 0.75f, 0, 1},
      {4, 0, 0, 1, 0, 0.25f, 1, 0},
      {1, 0, 1, 1, 1, 0, 1, 0},
      {0, 0, 0, 0, 0, 1, 0, 1},  // a sheet claiming no frames shows the whole picture
  };
  for (const Case& c : cases) {
    auto flow = Flow(1);
    flow->sheetAnimation = 1;
    flow->frameCount = c.frameCount;
    flow->frameRate = 0;  // the sheet stays on its frame
    flow->flipHorizontal.value = c.flipH;
    flow->flipVertical.value = c.flipV;
    DS_SpriteArrayObj array(std::move(flow));
    // Set after construction, so the move that follows is what writes the chosen frame into the
    // quads.
    array.sheetFrame = c.sheetFrame;
    array.Move(0.1f);
    const std::vector<DX_V::PCT> v = Vertices(array);
    ASSERT_EQ(v.size(), 4u);
    const std::string what = std::to_string(c.sheetFrame) + " of " + std::to_string(c.frameCount);
    EXPECT_FLOAT_EQ(v[1].u, c.u0) << what;
    EXPECT_FLOAT_EQ(v[3].u, c.u1) << what;
    EXPECT_FLOAT_EQ(v[1].v, c.vA) << what;
    EXPECT_FLOAT_EQ(v[0].v, c.vB) << what;
  }
}

TEST_F(SpriteArray, SheetAdvancesAtItsFrameRate) {
  auto flow = Flow(1);
  flow->sheetAnimation = 1;
  flow->frameCount = 3;
  flow->frameRate = 4;  // a frame every quarter clock unit
  DS_SpriteArrayObj array(std::move(flow));
  std::vector<std::uint32_t> seen;
  for (int frame = 1; frame <= 12; ++frame) {
    array.Move(0.1f * frame);
    seen.push_back(array.sheetFrame);
  }
  // Each wait starts at the clock of the last change: 0.3, 0.6, 0.9 and 1.2. Counting in fixed
  // multiples of 0.25 would already change the frame at 0.8. After frame 2 the sheet starts over
  // at 0.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));
}

TEST_F(SpriteArray, StillPictureStaysOnItsFrame) {
  DS_SpriteArrayObj array(Flow(2));
  for (int frame = 1; frame <= 20; ++frame) array.Move(0.1f * frame);
  EXPECT_TRUE(array.frameDurations.empty());
  EXPECT_EQ(array.currentFrame, 0u);
}

TEST_F(SpriteArray, FrozenGeometryIsWrittenOnlyWhenTheSequenceAdvances) {
  auto flow = Flow(2);
  flow->freezeGeometry.value = 1;
  DS_SpriteArrayObj array(std::move(flow));
  // Two picture frames of a quarter clock unit each, put in by hand, give the array a sequence to
  // advance without loading an animated picture.
  array.frameDurations = {0.25f, 0.25f};
  const std::string vb = gfx::RecordingDevice::NameOf(array.vertexBuffer.Get());
  device_->ClearLog();
  std::vector<int> writes;
  std::vector<std::uint32_t> frames;
  for (int frame = 1; frame <= 8; ++frame) {
    array.Move(0.1f * frame);
    // A running total, so a step up from one entry to the next marks a frame that wrote.
    writes.push_back(LinesWith(vb + ".Lock"));
    frames.push_back(array.currentFrame);
  }
  // The sequence moves on at clock 0.3 and 0.6; only those frames write.
  EXPECT_EQ(frames, (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(writes, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2}));
  // Between writes the sprites go on moving; the quads keep the old place.
  const std::vector<DX_V::PCT> v = Vertices(array);
  // The last write came at 0.6 and the sprites have moved on to 0.8 since.
  EXPECT_NE(v[1].x, array.instances[0].position.x - array.instances[0].halfWidth);
}

TEST_F(SpriteArray, FrozenStillPictureShowsItsSpritesWhereTheySpawned) {
  auto flow = Flow(3);
  flow->freezeGeometry.value = 1;
  DS_SpriteArrayObj array(std::move(flow));
  std::vector<float> spawned;
  // Taken before any move: the left edges that the quads written during construction should show.
  for (const SpriteInstance& s : array.instances) spawned.push_back(s.position.x - s.halfWidth);
  const std::string vb = gfx::RecordingDevice::NameOf(array.vertexBuffer.Get());
  device_->ClearLog();
  for (int frame = 1; frame <= 5; ++frame) array.Move(0.1f * frame);
  EXPECT_EQ(LinesWith(vb + ".Lock"), 0);  // the sequence of a still picture never advances
  const std::vector<DX_V::PCT> v = Vertices(array);
  ASSERT_EQ(v.size(), 12u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(v[4 * k + 1].x, spawned[k]) << k;
    // The sprites themselves have moved away from their spawn, so the match above comes from the
    // frozen quads and not from sprites that stand still.
    EXPECT_NE(array.instances[k].position.x - array.instances[k].halfWidth, spawned[k]) << k;
  }
}

TEST_F(SpriteArray, NewSpritesStartFromTheCommonStartThenTheirFamily) {
  auto ray = std::make_unique<DS_GodRayConstructor>();
  ray->count.value = 40;
  ray->size.value = 30;
  ray->pulseSpeed = 0.5f;
  DS_SpriteArrayObj array(std::move(ray));
  int rising = 0;
  for (const SpriteInstance& s : array.instances) {
    EXPECT_EQ(s.timer, 0);
    // The rate has the size of the pulse speed and a random sign, so some rays begin by
    // brightening and others by fading.
    EXPECT_EQ(std::abs(s.alphaRate), 0.5f);
    rising += s.alphaRate > 0;
    EXPECT_FLOAT_EQ(s.halfHeight, 400);  // the god ray's own spawn ran
  }
  // The bounds are loose on purpose: out of 40 rays both signs must be common, without tying the
  // test to one exact split.
  EXPECT_GT(rising, 5);
  EXPECT_LT(rising, 35);
}

TEST_F(SpriteArray, HostileCountIsHeldToWhatSixteenBitIndicesReach) {
  DS_SpriteArrayObj array(Flow(0));
  array.owner->count.SetValue(0xFFFFFFFFu);
  // An index of 16 bits tells 65536 vertices apart, so at four a quad no more than 16384 quads can
  // be reached. The sprites are held to the same limit as the buffers.
  EXPECT_EQ(array.QuadCapacity(), DS_SpriteArrayObj::kMaxQuads);
  EXPECT_EQ(array.instances.size(), DS_SpriteArrayObj::kMaxQuads);
  device_->ClearLog();
  array.Move(0.1f);  // moves and writes: the buffers match the drawn count
  EXPECT_EQ(LinesWith(gfx::RecordingDevice::NameOf(array.vertexBuffer.Get()) + ".Lock"), 1);
}

TEST_F(SpriteArray, EachSwarmOfASlideIsOneDrawCallTwoWithAGlow) {
  auto slide = std::make_unique<DS_SlideContainer>();
  slide->layer = std::make_unique<DS_2D_Light>();
  gfx::Ref<gfx::Texture> picture, glow;
  device_->CreateTexture(1024, 1024, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture);
  device_->CreateTexture(32, 32, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &glow);
  auto rays = std::make_unique<DS_GodRayConstructor>();
  rays->count.value = 10;
  rays->size.value = 40;
  slide->constructors.push_back(std::move(rays));
  slide->constructors.push_back(Flow(300));
  slide->constructors.push_back(std::make_unique<DS_SparkleConstructor>());  // one sparkle by default
  slide->PrepareSlide();
  slide->layer->SetImage(picture, 1000, 800, 0.8f);
  // The objects stand in the order of their constructors, so the flow is number 1.
  ASSERT_EQ(slide->objects.size(), 3u);
  auto* flow = dynamic_cast<DS_SpriteArrayObj*>(slide->objects[1].get());
  ASSERT_TRUE(flow);
  // Set on the prepared object directly. The pointer stays good after the slide is moved into the
  // show, because the object itself does not move.
  flow->glowTexture = glow;

  DS_SlideShow_Light show;
  show.slides.push_back(std::move(slide));
  for (int frame = 1; frame <= 3; ++frame) {
    show.Move(0.03f * frame);
    // Cleared after the move and before the draw, so the counts belong to the drawing of this one
    // frame.
    device_->ClearLog();
    show.Draw();
    // One call each for the rays and the sparkle and two for the flow, whose glow is a second pass
    // over the same quads.
    EXPECT_EQ(LinesWith("DrawIndexedPrimitive(TriangleList"), 4) << "frame " << frame;
    // The flow's 300 sprites give 1200 vertices and 600 triangles, the 10 rays 40 and 20, and the
    // single sparkle 4 and 2, so the sizes tell the swarms apart.
    EXPECT_EQ(LinesWith("DrawIndexedPrimitive(TriangleList, 0, 0, 1200, 0, 600)"), 2) << "frame " << frame;
    EXPECT_EQ(LinesWith("DrawIndexedPrimitive(TriangleList, 0, 0, 40, 0, 20)"), 1) << "frame " << frame;
    EXPECT_EQ(LinesWith("DrawIndexedPrimitive(TriangleList, 0, 0, 4, 0, 2)"), 1) << "frame " << frame;
    EXPECT_EQ(LinesWith("SetTexture(0, " + gfx::RecordingDevice::NameOf(glow.Get()) + ")"), 1);
  }
}

// Every sprite family of the registry makes a sprite array of its own class's
// copy, with its first sprites spawned and written.
TEST_F(SpriteArray, EveryOneOfTheThirteenFamiliesMakesItsSpriteArray) {
  const char16_t* families[] = {
      u"DS_GodRayConstructor",   u"DS_FlowConstructor",      u"DS_RainConstructor",    u"DS_StatObjConstructor",
      u"DS_FlowerConstructor",   u"DS_DischargeConstructor", u"DS_SparkleConstructor", u"DS_FogConstructor",
      u"DS_LightingConstructor", u"DS_GrassConstructor",     u"DS_FishConstructor",    u"DS_BirdConstructor",
      u"DS_GhostConstructor"};
  for (const char16_t* name : families) {
    const std::u16string family(name);
    // Narrowing each character is lossless here, since the family names are plain ASCII.
    SCOPED_TRACE(std::string(family.begin(), family.end()));
    const auto factory = ConstructorRegistry().Find(family);
    ASSERT_TRUE(factory);
    std::unique_ptr<DS_IOF_Item> item = factory();
    auto* constructor = dynamic_cast<DS_BaseSpriteProp*>(item.get());
    ASSERT_TRUE(constructor);
    // Count and size are set before the object is made, so the array is built with three sprites
    // from the start.
    constructor->count.value = 3;
    constructor->size.value = 20;
    std::unique_ptr<DS_ABObj> object = constructor->CreateObject();
    auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get());
    ASSERT_TRUE(array);
    // Compares the dynamic types: the array's family must be of the full derived class, or the
    // spawn and update rules of the family would be lost.
    EXPECT_EQ(typeid(*array->owner), typeid(*constructor));
    EXPECT_EQ(array->instances.size(), 3u);
    EXPECT_EQ(array->vertexCount, 12u);
    array->Move(0.05f);
    // A second move at a later time also runs the update on sprites that have already been updated
    // once.
    array->Move(0.1f);
    const std::vector<DX_V::PCT> v = Vertices(*array);
    ASSERT_EQ(v.size(), 12u);
    for (const DX_V::PCT& vertex : v) ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
  }
}

}  // namespace
