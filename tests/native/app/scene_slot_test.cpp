#include "app/scene_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/scene_document.h"
#include "core/scene_context.h"
#include "gfx/recording/recording_device.h"
#include "platform/memory/memory_temp_files.h"
#include "platform/memory/recording_audio_player.h"
#include "core/random.h"
#include "core/text.h"
#include "sprites/god_ray.h"

namespace app {
namespace {

using Calls = std::vector<std::string>;

const std::u16string kTemp = platform::MemoryTempFiles::kFolder;

struct AudioEntry {
  std::u16string stored_name;
  std::vector<std::uint8_t> bytes;
};

// A document of slides (the first and the third with a god-ray
// constructor) and the given audio entries.
std::vector<std::uint8_t> DocumentWith(const std::vector<AudioEntry>& entries, int slides = 2) {
  SceneDocument document;
  auto show = std::make_unique<DS_SlideShow_Light>();
  for (int i = 0; i < slides; ++i) {
    show->slides.push_back(std::make_unique<DS_SlideContainer>());
    show->slides.back()->layer = std::make_unique<DS_2D_Light>();
    if (i % 2 == 0) show->slides.back()->constructors.push_back(std::make_unique<DS_GodRayConstructor>());
  }
  for (const AudioEntry& e : entries) {
    show->audio.push_back(std::make_unique<DS_AudioFile>());
    show->audio.back()->data.file_name = e.stored_name;
    show->audio.back()->data.SetData(e.bytes);
  }
  document.root = std::move(show);
  document.resources = std::make_unique<DS_DocResManager>();
  return WriteSceneDocument(document);
}

std::size_t CountLines(const std::vector<std::string>& log, const std::string& start) {
  return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// Slots prepared against one document, one temporary folder and one player,
// as the program's device units are; each slot gets its own recording
// device when it is selected.
struct SlotFixture : ::testing::Test {
  // Whatever the test selects, the scene context it found comes back after.
  const core::ScopedSceneContext scene{core::CurrentScene()};
  std::vector<std::uint8_t> document =
      DocumentWith({{u"C:\\Authoring\\first.wav", {1, 2, 3}}, {u"C:\\Authoring\\second.wav", {4, 5}}});
  platform::MemoryTempFiles files;
  platform::RecordingAudioPlayer player;
  BackgroundMusic music{nullptr};
  bool stretch = true;
  SlotServices services{[this] { return std::span<const std::uint8_t>(document); }, files, music,
                        [this] { return stretch; }};
  SceneSlots slots;

  // What the host does before it prepares or draws a unit.
  gfx::RecordingDevice& Select(SceneSlot& slot, std::uint32_t width = 640, std::uint32_t height = 480) {
    if (!slot.device) slot.device = gfx::MakeRef<gfx::RecordingDevice>(width, height);
    SelectSceneSlot(slot, width, height);
    return static_cast<gfx::RecordingDevice&>(*slot.device);
  }
  // The unit's next `count` frames, 30 ms apart.
  void DrawFrames(SceneSlot& slot, int count) {
    Select(slot);
    for (int i = 0; i < count; ++i) DrawSceneSlot(slot, music, 0.03f * static_cast<float>(frames_++));
  }
  int frames_ = 0;

  void SetUp() override {
    player.playable = {kTemp + u"first.wav", kTemp + u"second.wav"};
    music.StartAudioGraph(player);
    player.calls.clear();
  }
};

TEST_F(SlotFixture, FirstPreparationMakesEverySlideReadyAndLeavesTheMusicForAfterTheFirstFrame) {
  document = DocumentWith({{u"C:\\Authoring\\first.wav", {1, 2, 3}}, {u"C:\\Authoring\\second.wav", {4, 5}}}, 3);
  for (const bool stretched : {true, false}) {
    SCOPED_TRACE(stretched ? "stretched" : "fitted");
    stretch = stretched;
    player.calls.clear();
    SceneSlot slot;
    Select(slot);
    ASSERT_EQ(PrepareSceneSlot(slot, services), core::kOk);
    ASSERT_TRUE(slot.slide_show);
    ASSERT_TRUE(slot.resources);
    EXPECT_EQ(core::CurrentScene().resources, slot.resources.get());
    // Every slide has its runtime objects and its constructors are gone.
    const auto& slides = slot.slide_show->slides;
    ASSERT_EQ(slides.size(), 3u);
    for (std::size_t i = 0; i < slides.size(); ++i) {
      EXPECT_EQ(slides[i]->objects.size(), i % 2 == 0 ? 1u : 0u) << i;
      EXPECT_TRUE(slides[i]->constructors.empty()) << i;
      EXPECT_FALSE(slides[i]->waitingForPreparation) << i;
      EXPECT_EQ(slides[i]->layer->stretch, stretched) << i;
    }
    // The audio went to the temporary folder; nothing plays yet.
    EXPECT_EQ(files.files[kTemp + u"first.wav"], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(files.files[kTemp + u"second.wav"], (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(slot.slide_show->audio[0]->data.size(), 0u);
    EXPECT_EQ(slot.slide_show->audio[0]->data.file_name, kTemp + u"first.wav");
    EXPECT_EQ(player.calls, Calls{});
    EXPECT_EQ(slot.play_position, 0u);

    // The first frame is drawn with nothing else done; the second starts
    // the music.
    const std::vector<Calls> frames = {{}, {"play C:\\Temp\\first.wav", "volume 0"}, {}};
    for (std::size_t f = 0; f < frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      player.calls.clear();
      DrawFrames(slot, 1);
      EXPECT_EQ(player.calls, frames[f]);
    }
    EXPECT_EQ(slot.play_position, 1u);
  }
}

// Draws noted by the objects below while a test watches.
std::vector<std::string>* g_draws = nullptr;

// Like the sprite families, an object that draws from the random generator
// when it is made and each time it moves; its constructor's name tells the
// draws of the slides apart.
class RandomDrawingObject : public DS_ABObj {
 public:
  explicit RandomDrawingObject(std::string name) : DS_ABObj(nullptr), name_(std::move(name)) {}
  void Move(float) override { Note("move"); }
  void Note(const std::string& what) {
    const int value = core::Random();
    if (g_draws) g_draws->push_back(what + " " + name_ + " " + std::to_string(value));
  }

 private:
  std::string name_;
};

class RandomDrawingConstructor : public DS_ABObj_Constructor {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, header);
    DS_ABObj_Constructor::Transfer(io);
  }
  std::unique_ptr<DS_ABObj> CreateObject() override {
    auto object = std::make_unique<RandomDrawingObject>(core::Utf16ToUtf8(name));
    object->Note("make");
    return object;
  }
  ClassHeader header{u"TestRandomDrawingConstructor", 1};
};
const bool random_drawing_registered =
    ConstructorRegistry().Register<RandomDrawingConstructor>(u"TestRandomDrawingConstructor");

TEST_F(SlotFixture, TheSlidesDrawTheirRandomNumbersInStoredOrderBeforeTheShowMovesAtAll) {
  // Three slides of one such object each (named after its slide).
  SceneDocument made;
  auto show = std::make_unique<DS_SlideShow_Light>();
  for (const char16_t* name : {u"0", u"1", u"2"}) {
    show->slides.push_back(std::make_unique<DS_SlideContainer>());
    show->slides.back()->layer = std::make_unique<DS_2D_Light>();
    auto constructor = std::make_unique<RandomDrawingConstructor>();
    constructor->name = name;
    show->slides.back()->constructors.push_back(std::move(constructor));
  }
  made.root = std::move(show);
  made.resources = std::make_unique<DS_DocResManager>();
  document = WriteSceneDocument(made);

  // The generator's values from the same start, in the order a show that
  // prepares its slides one after another, then moves, draws them.
  core::SeedRandom(7);
  std::vector<int> values;
  for (int i = 0; i < 8; ++i) values.push_back(core::Random());
  const auto v = [&](int i) { return std::to_string(values[static_cast<std::size_t>(i)]); };

  std::vector<std::string> draws;
  g_draws = &draws;
  core::SeedRandom(7);
  SceneSlot slot;
  Select(slot);
  ASSERT_EQ(PrepareSceneSlot(slot, services), core::kOk);
  DrawFrames(slot, 5);
  g_draws = nullptr;
  EXPECT_EQ(draws, (std::vector<std::string>{"make 0 " + v(0), "make 1 " + v(1), "make 2 " + v(2), "move 0 " + v(3),
                                             "move 0 " + v(4), "move 0 " + v(5), "move 0 " + v(6), "move 0 " + v(7)}));
}

TEST_F(SlotFixture, AResetBeforeTheMusicStartedStartsItOnce) {
  SceneSlot& slot = slots[0];
  Select(slot);
  PrepareSceneSlot(slot, services);
  DrawFrames(slot, 1);
  ReleaseSceneSlot(slot, music);
  player.calls.clear();
  Select(slot);
  ASSERT_EQ(PrepareSceneSlot(slot, services), core::kOk);
  DrawFrames(slot, 3);
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\first.wav", "volume 0"}));
}

TEST_F(SlotFixture, CompletionStepsTheListAndAResetBringsTheSlidesAndTheMusicBack) {
  SceneSlot& slot = slots[0];
  gfx::RecordingDevice& device = Select(slot);
  PrepareSceneSlot(slot, services);
  DrawFrames(slot, 2);  // the second frame starts the music
  DS_SlideShow_Light* show = slot.slide_show.get();
  const std::string targets = "CreateTexture(640, 480, 1, RenderTarget";
  EXPECT_EQ(CountLines(device.Log(), targets), 2u);

  player.calls.clear();
  OnSlotMediaEvent(slot, music, 2);  // not a completion
  OnSlotMediaEvent(slot, music, platform::kAudioComplete);
  OnSlotMediaEvent(slot, music, platform::kAudioComplete);
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\second.wav", "volume 0", "play C:\\Temp\\first.wav", "volume 0"}));

  // A device reset: the slides' volatile resources go and come back, the
  // music stops and goes on through the same graph with the next file; the
  // same slide show plays on.
  player.calls.clear();
  ReleaseSceneSlot(slot, music);
  EXPECT_FALSE(show->currentSlide->layer->BackgroundCopyTexture());
  device.ClearLog();
  ASSERT_EQ(PrepareSceneSlot(slot, services), core::kOk);
  EXPECT_EQ(slot.slide_show.get(), show);
  EXPECT_EQ(CountLines(device.Log(), targets), 2u);
  EXPECT_EQ(player.calls, (Calls{"stop", "play C:\\Temp\\second.wav", "volume 0"}));
  EXPECT_EQ(player.playing, kTemp + u"second.wav");
}

TEST_F(SlotFixture, EachSlotLoadsItsOwnCopyAndStepsItsOwnList) {
  Select(slots[0]);
  PrepareSceneSlot(slots[0], services);
  Select(slots[1]);
  PrepareSceneSlot(slots[1], services);
  for (int frame = 0; frame < 2; ++frame)
    for (SceneSlot* slot : {&slots[0], &slots[1]}) DrawFrames(*slot, 1);
  EXPECT_NE(slots[0].slide_show.get(), slots[1].slide_show.get());
  EXPECT_NE(slots[0].resources.get(), slots[1].resources.get());
  Select(slots[1]);
  EXPECT_EQ(core::CurrentScene().resources, slots[1].resources.get());
  // One player: the second slot's first file replaces the first slot's.
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\first.wav", "volume 0", "play C:\\Temp\\first.wav", "volume 0"}));
  EXPECT_EQ(slots[0].play_position, 1u);
  EXPECT_EQ(slots[1].play_position, 1u);
}

TEST_F(SlotFixture, SelectingASlotSwitchesDeviceResourcesAndScreen) {
  // Two screens of different sizes, each drawing its own first frame.
  gfx::RecordingDevice& small = Select(slots[0], 800, 600);
  PrepareSceneSlot(slots[0], services);
  gfx::RecordingDevice& large = Select(slots[1], 1920, 1080);
  PrepareSceneSlot(slots[1], services);
  for (std::size_t i : {0u, 1u}) {
    SelectSceneSlot(slots[i], slots[i].screen.backBufferWidth, slots[i].screen.backBufferHeight);
    DrawSceneSlot(slots[i], music, 0.5f);
  }
  for (std::size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    SelectSceneSlot(slots[i], i == 0 ? 800 : 1920, i == 0 ? 600 : 1080);
    EXPECT_EQ(core::CurrentScene().device, slots[i].device.Get());
    EXPECT_EQ(core::CurrentScene().resources, slots[i].resources.get());
    EXPECT_EQ(&core::CurrentScene().Screen(), &slots[i].screen);
  }
  // Each slide was laid out for its own back buffer.
  EXPECT_EQ(slots[0].slide_show->slides[0]->layer->layoutWidth, 800);
  EXPECT_EQ(slots[1].slide_show->slides[0]->layer->layoutWidth, 1920);
  EXPECT_FLOAT_EQ(slots[1].screen.mapping.scaleY, 1.0f);
  EXPECT_EQ(CountLines(small.Log(), "BeginScene"), 1u);
  EXPECT_EQ(CountLines(large.Log(), "BeginScene"), 1u);
}

TEST_F(SlotFixture, AFrameMovesAndDrawsInsideOneScene) {
  SceneSlot& slot = slots[0];
  gfx::RecordingDevice& device = Select(slot);
  PrepareSceneSlot(slot, services);
  device.ClearLog();
  DrawSceneSlot(slot, music, 0.0f);
  // The show moves first (its buffers are filled), then draws in the scene.
  const auto& log = device.Log();
  const auto begin = std::find(log.begin(), log.end(), "BeginScene()");
  ASSERT_NE(begin, log.end());
  EXPECT_EQ(log.back(), "EndScene()");
  EXPECT_EQ(CountLines({log.begin(), begin}, "Draw"), 0u);
  // The slide has no picture: its layer clears to black.
  EXPECT_EQ(CountLines({begin, log.end()}, "Clear"), 1u);
  EXPECT_EQ(slot.slide_show->currentSlide, slot.slide_show->slides[0].get());

  // A scene that cannot begin draws nothing, and it is still ended.
  device.BeginScene();
  device.ClearLog();
  DrawSceneSlot(slot, music, 0.1f);
  const auto failed = std::find(device.Log().begin(), device.Log().end(), "BeginScene() -> failed");
  EXPECT_EQ(std::vector<std::string>(failed, device.Log().end()),
            (std::vector<std::string>{"BeginScene() -> failed", "EndScene()"}));
}

TEST_F(SlotFixture, AFileAtTheRecordedPathIsPlayedFromThere) {
  files.files[u"C:\\Authoring\\first.wav"] = {9};
  player.playable.insert(u"C:\\Authoring\\first.wav");
  Select(slots[0]);
  PrepareSceneSlot(slots[0], services);
  DrawFrames(slots[0], 2);
  EXPECT_FALSE(files.files.contains(kTemp + u"first.wav"));
  EXPECT_EQ(player.playing, u"C:\\Authoring\\first.wav");
}

TEST_F(SlotFixture, AMissingOrUnreadableDocumentLeavesTheSlotEmpty) {
  const std::vector<std::uint8_t> good = document;
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"no document", {}},
      {"truncated", {good.begin(), good.begin() + good.size() / 2}},
      {"one byte short", {good.begin(), good.end() - 1}},
      {"a claimed string length of 2^31", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    document = bytes;
    SceneSlot slot;
    gfx::RecordingDevice& device = Select(slot);
    EXPECT_EQ(PrepareSceneSlot(slot, services), core::kErrMissingMedia);
    EXPECT_FALSE(slot.slide_show);
    EXPECT_FALSE(slot.resources);
    EXPECT_EQ(core::CurrentScene().resources, nullptr);
    OnSlotMediaEvent(slot, music, platform::kAudioComplete);
    // The unit draws black until the error box takes over.
    device.ClearLog();
    DrawSceneSlot(slot, music, 0.0f);
    EXPECT_EQ(device.Log(), (std::vector<std::string>{"BeginScene()", "Clear(Target, 0xFF000000, 1, 0)",
                                                      "EndScene()"}));
  }
  EXPECT_EQ(player.calls, Calls{});
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace app
