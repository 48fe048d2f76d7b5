#include "app/background_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_temp_files.h"
#include "core/text.h"
#include "platform/memory/recording_audio_player.h"

namespace app {
namespace {

using platform::kNoAudioEvent;
using Calls = std::vector<std::string>;

AudioList MakeList(std::initializer_list<const char16_t*> names) {
  AudioList list;
  for (const char16_t* name : names) {
    list.push_back(std::make_unique<DS_AudioFile>());
    list.back()->data.file_name = name;
  }
  return list;
}

TEST(VolumeLevel, FollowsTheSettingInFourTenthsOfADecibelAndMuteSilences) {
  struct Case {
    std::uint32_t volume;
    bool mute;
    long level;
  };
  for (const Case& c : std::vector<Case>{{100, false, 0},
                                         {50, false, -2000},
                                         {0, false, -4000},
                                         {99, false, -40},
                                         {100, true, -10000},
                                         {0, true, -10000}}) {
    EXPECT_EQ(VolumeLevel(c.volume, c.mute), c.level) << c.volume << (c.mute ? " muted" : "");
  }
}

// A play list driven by the recording player, with the settings the test
// sets as the stored ones.
struct PlayListFixture : ::testing::Test {
  SoundSettings stored;
  int reads = 0;
  platform::RecordingAudioPlayer player;
  BackgroundMusic music{[this](const SoundSettings&) {
    ++reads;
    return stored;
  }};
  std::size_t position = 0;

  // Steps once and returns the calls the step made.
  Calls Step(const AudioList& list) {
    player.calls.clear();
    music.StepPlayList(list, position);
    return player.calls;
  }
};

TEST_F(PlayListFixture, OneFileRepeatsAfterEveryCompletion) {
  player.playable = {u"a.wav"};
  const AudioList list = MakeList({u"a.wav"});
  music.StartAudioGraph(player);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Step(list), (Calls{"play a.wav", "volume 0"})) << "step " << i;
    EXPECT_EQ(position, 0u);
  }
}

TEST_F(PlayListFixture, TwoFilesAlternateAndEachStepReadsTheSettingsAgain) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  music.StartAudioGraph(player);
  EXPECT_EQ(Step(list), (Calls{"play a.wav", "volume 0"}));
  stored.volume = 50;
  EXPECT_EQ(Step(list), (Calls{"play b.wav", "volume -2000"}));
  stored.muted = true;
  EXPECT_EQ(Step(list), (Calls{"play a.wav", "volume -10000"}));
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(music.settings().volume, 50);
}

TEST_F(PlayListFixture, AnEmptyListPlaysNothing) {
  music.StartAudioGraph(player);
  EXPECT_EQ(Step(AudioList{}), Calls{});
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(reads, 0);
}

TEST_F(PlayListFixture, AFileThatCannotPlayIsPassedOverOnceAroundTheList) {
  const AudioList list = MakeList({u"gone.wav", u"b.wav", u"bad.wav"});
  music.StartAudioGraph(player);
  player.playable = {u"b.wav"};
  EXPECT_EQ(Step(list), (Calls{"fail gone.wav", "play b.wav", "volume 0"}));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(Step(list), (Calls{"fail bad.wav", "fail gone.wav", "play b.wav", "volume 0"}));

  // Nothing playable: one round, silence, and the step ends where it began.
  player.playable.clear();
  EXPECT_EQ(Step(list), (Calls{"fail bad.wav", "fail gone.wav", "fail b.wav"}));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(reads, 2);
}

TEST_F(PlayListFixture, WithoutAGraphNothingPlaysAndThePositionStillMoves) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  // Preview and settings runs never start music.
  EXPECT_EQ(Step(list), Calls{});
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);
}

TEST_F(PlayListFixture, AGraphStartedLaterIsBuiltForTheFirstFile) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  music.StartAudioGraphLater(player);
  EXPECT_EQ(player.calls, Calls{});
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);
  EXPECT_EQ(Step(AudioList{}), Calls{});  // nothing to play: still no graph
  EXPECT_EQ(Step(list), (Calls{"start", "play a.wav", "volume 0"}));
  EXPECT_EQ(Step(list), (Calls{"play b.wav", "volume 0"}));
}

TEST_F(PlayListFixture, AfterAReleaseTheRestoredGraphPlaysTheNextFile) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  music.StartAudioGraph(player);
  Step(list);
  player.events = {platform::kAudioComplete};

  player.calls.clear();
  music.StopAudio();
  music.ReleaseAudioGraph();
  // An event message queued before the release finds no graph.
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);
  music.RestoreAudioGraph();
  music.StepPlayList(list, position);
  EXPECT_EQ(player.calls, (Calls{"stop", "release", "start", "play b.wav", "volume 0"}));
  EXPECT_EQ(player.playing, u"b.wav");
}

TEST(TempAudioName, KeepsAPlainLastNameAndMakesOneForAnythingElse) {
  struct Case {
    const char16_t* stored;
    const char16_t* name;
  };
  for (const Case& c : std::vector<Case>{
           {u"C:\\Music\\song.wav", u"song.wav"},
           {u"song.wav", u"song.wav"},
           {u"/home/me/tune.mp3", u"tune.mp3"},
           {u"C:\\Music/..\\../evil.wav", u"evil.wav"},
           {u"..", u"audio3"},
           {u"C:\\Music\\..", u"audio3"},
           {u"", u"audio3"},
           {u"C:\\Music\\", u"audio3"},
           {u"C:song.wav", u"audio3.wav"},
           {u"D:", u"audio3"},
           {u"song.wav:stream", u"audio3"},
           {u"C:\\Music\\CON", u"audio3"},
           {u"nul.wav", u"audio3.wav"},
           {u"Com1.mp3", u"audio3.mp3"},
           {u"lpt9", u"audio3"},
           {u"CON .wav", u"audio3.wav"},
           {u"song.wav.", u"audio3"},
           {u"song.wav ", u"audio3"},
           {u"what?.wav", u"audio3.wav"},
           {u"tab\there.wav", u"audio3.wav"},
           {u"a\\b.w*v", u"audio3"},
           {u"console.wav", u"console.wav"},
           {u"com10.wav", u"com10.wav"},
       }) {
    EXPECT_EQ(TempAudioName(c.stored, 3), c.name) << core::Utf16ToUtf8(c.stored);
  }
  EXPECT_EQ(TempAudioName(std::u16string(300, u'x') + u".wav", 0), u"audio0.wav");
}

struct ExtractFixture : ::testing::Test {
  platform::MemoryTempFiles files;
  DS_AudioFile entry;
  const std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 1, 2, 3};

  void SetUp() override {
    entry.data.file_name = u"D:\\Authoring\\Music\\theme.wav";
    entry.data.SetData(bytes);
  }
};

TEST_F(ExtractFixture, WritesTheBytesIntoTheTemporaryFolderAndNamesThatFile) {
  ExtractAudioFile(entry, 0, files);
  const std::u16string path = std::u16string(platform::MemoryTempFiles::kFolder) + u"theme.wav";
  EXPECT_EQ(entry.data.file_name, path);
  EXPECT_EQ(entry.data.size(), 0u);
  ASSERT_TRUE(files.files.contains(path));
  EXPECT_EQ(files.files[path], bytes);
}

TEST_F(ExtractFixture, AHostileNameStillWritesOnlyInsideTheFolder) {
  entry.data.file_name = u"..\\..\\Windows\\System32\\..";
  ExtractAudioFile(entry, 4, files);
  EXPECT_EQ(entry.data.file_name, std::u16string(platform::MemoryTempFiles::kFolder) + u"audio4");
  EXPECT_EQ(files.files.size(), 1u);
}

TEST_F(ExtractFixture, AFileAtTheRecordedPathIsUsedInstead) {
  files.files[entry.data.file_name] = {9, 9};
  ExtractAudioFile(entry, 0, files);
  EXPECT_EQ(entry.data.file_name, u"D:\\Authoring\\Music\\theme.wav");
  EXPECT_EQ(entry.data.size(), 0u);
  EXPECT_EQ(files.files.size(), 1u);
}

TEST_F(ExtractFixture, NothingHappensWithoutBytesOrWhenWritingFails) {
  files.fail_writes = true;
  ExtractAudioFile(entry, 0, files);
  EXPECT_EQ(entry.data.file_name, u"D:\\Authoring\\Music\\theme.wav");
  EXPECT_EQ(entry.data.size(), bytes.size());

  files.fail_writes = false;
  entry.data.SetData({});
  ExtractAudioFile(entry, 0, files);
  EXPECT_EQ(entry.data.file_name, u"D:\\Authoring\\Music\\theme.wav");
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace app
