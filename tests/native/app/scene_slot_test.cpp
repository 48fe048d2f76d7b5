#include "app/scene_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/scene_document.h"
#include "platform/memory/memory_temp_files.h"
#include "platform/memory/recording_audio_player.h"

namespace app {
namespace {

using Calls = std::vector<std::string>;

const std::u16string kTemp = platform::MemoryTempFiles::kFolder;

struct AudioEntry {
  std::u16string stored_name;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> DocumentWith(const std::vector<AudioEntry>& entries) {
  SceneDocument document;
  auto show = std::make_unique<DS_SlideShow_Light>();
  for (const AudioEntry& e : entries) {
    show->audio.push_back(std::make_unique<DS_AudioFile>());
    show->audio.back()->data.file_name = e.stored_name;
    show->audio.back()->data.SetData(e.bytes);
  }
  document.root = std::move(show);
  document.resources = std::make_unique<DS_DocResManager>();
  return WriteSceneDocument(document);
}

// Slots prepared against one document, one temporary folder and one player,
// as the program's device units are.
struct SlotFixture : ::testing::Test {
  std::vector<std::uint8_t> document =
      DocumentWith({{u"C:\\Authoring\\first.wav", {1, 2, 3}}, {u"C:\\Authoring\\second.wav", {4, 5}}});
  platform::MemoryTempFiles files;
  platform::RecordingAudioPlayer player;
  BackgroundMusic music{nullptr};
  SlotServices services{[this] { return std::span<const std::uint8_t>(document); }, files, music};
  SceneSlots slots;

  void SetUp() override {
    player.playable = {kTemp + u"first.wav", kTemp + u"second.wav"};
    music.StartAudioGraph(player);
    player.calls.clear();
  }
  void TearDown() override { CurrentResourceManager() = nullptr; }
};

TEST_F(SlotFixture, FirstPreparationLoadsWritesTheAudioAndPlaysTheFirstFile) {
  ASSERT_EQ(PrepareSceneSlot(slots[0], services), core::kOk);
  SceneSlot& slot = slots[0];
  ASSERT_TRUE(slot.slide_show);
  ASSERT_TRUE(slot.resources);
  EXPECT_EQ(CurrentResourceManager(), slot.resources.get());
  EXPECT_EQ(files.files[kTemp + u"first.wav"], (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(files.files[kTemp + u"second.wav"], (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(slot.slide_show->audio[0]->data.size(), 0u);
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\first.wav", "volume 0"}));
  EXPECT_EQ(slot.play_position, 1u);
}

TEST_F(SlotFixture, CompletionStepsTheListAndAResetBringsTheMusicBack) {
  SceneSlot& slot = slots[0];
  PrepareSceneSlot(slot, services);
  DS_SlideShow_Light* show = slot.slide_show.get();

  player.calls.clear();
  OnSlotMediaEvent(slot, music, 2);  // not a completion
  OnSlotMediaEvent(slot, music, platform::kAudioComplete);
  OnSlotMediaEvent(slot, music, platform::kAudioComplete);
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\second.wav", "volume 0", "play C:\\Temp\\first.wav", "volume 0"}));

  // A device reset: the graph goes with the volatile resources and comes
  // back with them; the same slide show plays on with the next file.
  music.StopAudio();
  music.ReleaseAudioGraph();
  player.calls.clear();
  ASSERT_EQ(PrepareSceneSlot(slot, services), core::kOk);
  EXPECT_EQ(slot.slide_show.get(), show);
  EXPECT_EQ(player.calls, (Calls{"start", "play C:\\Temp\\second.wav", "volume 0"}));
}

TEST_F(SlotFixture, EachSlotLoadsItsOwnCopyAndStepsItsOwnList) {
  PrepareSceneSlot(slots[0], services);
  PrepareSceneSlot(slots[1], services);
  EXPECT_NE(slots[0].slide_show.get(), slots[1].slide_show.get());
  EXPECT_NE(slots[0].resources.get(), slots[1].resources.get());
  EXPECT_EQ(CurrentResourceManager(), slots[1].resources.get());
  // One player: the second slot's first file replaces the first slot's.
  EXPECT_EQ(player.calls, (Calls{"play C:\\Temp\\first.wav", "volume 0", "play C:\\Temp\\first.wav", "volume 0"}));
  EXPECT_EQ(slots[0].play_position, 1u);
  EXPECT_EQ(slots[1].play_position, 1u);
}

TEST_F(SlotFixture, AFileAtTheRecordedPathIsPlayedFromThere) {
  files.files[u"C:\\Authoring\\first.wav"] = {9};
  player.playable.insert(u"C:\\Authoring\\first.wav");
  PrepareSceneSlot(slots[0], services);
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
    EXPECT_EQ(PrepareSceneSlot(slot, services), core::kErrMissingMedia);
    EXPECT_FALSE(slot.slide_show);
    EXPECT_FALSE(slot.resources);
    EXPECT_EQ(CurrentResourceManager(), nullptr);
    OnSlotMediaEvent(slot, music, platform::kAudioComplete);
  }
  EXPECT_EQ(player.calls, Calls{});
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace app
