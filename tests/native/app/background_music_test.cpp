/*
 * Checks background music from the volume arithmetic up to a player run on its own thread, and
 * checks how audio stored in a document becomes files on disk. Play list tests compare the exact
 * log of a recording player, so the order of calls matters as much as their content. The position
 * is held by the test and passed back into each step, which is how one step continues where the
 * last ended. In the threaded tests a gate holds up graph building, so queued work can be seen
 * before it runs. Extraction works against files held in memory.
 */
#include "app/background_music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// Levels are in hundredths of a decibel: (volume - 100) * 40, so 50 gives -2000 and 99 gives -40.
// Volume 0 stops at -4000, which is not the silent level; only mute gives -10000, whatever the
// volume.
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
  // Counts how often the settings are asked for, which shows that a step playing nothing does not
  // read them.
  int reads = 0;
  platform::RecordingAudioPlayer player;
  // The settings passed in are ignored, so a test changes what the next step sees just by writing
  // to stored. The player is declared before the music and therefore outlives it.
  BackgroundMusic music{[this](const SoundSettings&) {
    ++reads;
    return stored;
  }};
  // Index of the entry the next step tries first; StepPlayList moves it on and wraps it at the end
  // of the list.
  std::size_t position = 0;

  // Steps once and returns the calls the step made.
  Calls Step(const AudioList& list) {
    // Clearing first also drops the "start" logged by StartAudioGraph, so the result holds this
    // step's calls alone.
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
    // With one entry the next index wraps straight back: (0 + 1) % 1 = 0.
    EXPECT_EQ(position, 0u);
  }
}

TEST_F(PlayListFixture, TwoFilesAlternateAndEachStepReadsTheSettingsAgain) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  music.StartAudioGraph(player);
  EXPECT_EQ(Step(list), (Calls{"play a.wav", "volume 0"}));
  // Nothing tells the music about the change. The next step finds it by reading the settings
  // again: (50 - 100) * 40 = -2000.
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
  // Index 0 fails and index 1 plays, leaving the position at 2. The next step starts there, fails
  // at 2, wraps to fail at 0, and plays 1 again.
  EXPECT_EQ(Step(list), (Calls{"fail gone.wav", "play b.wav", "volume 0"}));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(Step(list), (Calls{"fail bad.wav", "fail gone.wav", "play b.wav", "volume 0"}));

  // Nothing playable: one round, silence, and the step ends where it began.
  player.playable.clear();
  // Starting from 2 the tries are 2, 0, 1. Stopping after as many tries as there are entries keeps
  // a wholly unplayable list from looping forever, and the position is back at 2.
  EXPECT_EQ(Step(list), (Calls{"fail bad.wav", "fail gone.wav", "fail b.wav"}));
  EXPECT_EQ(position, 2u);
  // Three steps ran but only two played a file, so the settings were read twice.
  EXPECT_EQ(reads, 2);
}

TEST_F(PlayListFixture, NamesThatAreNotLocalPathsAreNeverOpened) {
  const AudioList list = MakeList({u"\\\\server\\music\\a.wav", u"//server/music/a.wav", u"\\\\?\\C:\\a.wav",
                                   u"\\??\\UNC\\server\\a.wav", u"C:\\Music\\con.wav", u"b.wav"});
  // Every name is made playable, so an entry can be passed over only because of its name. The log
  // has no "fail" line either: the player is never asked about those paths.
  for (const auto& entry : list) player.playable.insert(entry->data.file_name);
  music.StartAudioGraph(player);
  EXPECT_EQ(Step(list), (Calls{"play b.wav", "volume 0"}));
  // b.wav is the last of six entries, so the next index wraps from 5 to 0.
  EXPECT_EQ(position, 0u);
}

TEST_F(PlayListFixture, WithoutAGraphNothingPlaysAndThePositionStillMoves) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  // Preview and settings runs never start music.
  EXPECT_EQ(Step(list), Calls{});
  // Without a graph a step counts as one entry, not as a full round of failures, which would have
  // ended at 0 again.
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);
}

TEST_F(PlayListFixture, AGraphStartedLaterIsBuiltForTheFirstFile) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  // Only notes the player for later. The "start" appears with the first step that has an entry to
  // play.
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
  // A completion is left waiting in the player, so the empty answer after the release comes from
  // the missing graph and not from an empty queue.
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

// A recording player driven from another thread: each call is recorded
// under a lock with the thread that made it, and building the graph waits
// until the test opens the gate (as a real graph takes its time).
class GatedPlayer : public platform::RecordingAudioPlayer {
 public:
  void StartAudioGraph() override {
    // The start is logged before the wait and the lock is let go in between. Waiting inside Record
    // would block WaitForCalls, and no test could see the graph being built.
    Record([this] { RecordingAudioPlayer::StartAudioGraph(); });
    // Far longer than any test waits; a caller stuck here fails the test.
    gate_.wait_for(std::chrono::seconds(20));
  }
  bool PlayFile(const std::u16string& path) override {
    bool ok = false;
    Record([&] { ok = RecordingAudioPlayer::PlayFile(path); });
    return ok;
  }
  long NextAudioEvent() override {
    long code = kNoAudioEvent;
    // Passing false keeps the fetching thread out of threads(). A fetch also adds nothing to
    // calls, so tests leave it out when they count calls to wait for.
    Record([&] { code = RecordingAudioPlayer::NextAudioEvent(); }, false);
    return code;
  }
  void SetVolume(long level) override {
    Record([&] { RecordingAudioPlayer::SetVolume(level); });
  }
  void StopAudio() override {
    Record([this] { RecordingAudioPlayer::StopAudio(); });
  }
  void ReleaseAudioGraph() override {
    Record([this] { RecordingAudioPlayer::ReleaseAudioGraph(); });
  }

  // May be called once per player, since a promise throws when set twice. The gate then stays
  // open, and a later graph start passes without waiting.
  void OpenGate() { opener_.set_value(); }
  // Waits (up to a few seconds) until `count` calls were recorded; the calls.
  Calls WaitForCalls(std::size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    // On a timeout the calls so far are returned, so a missing call shows up as a failed
    // comparison and not as a hang.
    changed_.wait_for(hold, std::chrono::seconds(5), [&] { return calls.size() >= count; });
    return calls;
  }
  std::set<std::thread::id> threads() {
    const std::lock_guard<std::mutex> hold(lock_);
    return threads_;
  }

 private:
  template <typename F>
  void Record(F call, bool counts = true) {
    {
      // The base class changes calls without a lock of its own, so the call itself must run under
      // this one. It is released before the notice so that a woken waiter can take it.
      const std::lock_guard<std::mutex> hold(lock_);
      call();
      if (counts) threads_.insert(std::this_thread::get_id());
    }
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::set<std::thread::id> threads_;
  std::promise<void> opener_;
  // Initialised from opener_, which must therefore stay declared above it.
  std::shared_future<void> gate_ = opener_.get_future().share();
};

struct OwnThreadFixture : ::testing::Test {
  GatedPlayer player;
  BackgroundMusic music{[](const SoundSettings& s) { return s; }};
  std::thread::id started_on;
  std::mutex ready_lock;
  std::condition_variable ready_changed;
  int ready = 0;  // calls of the events-ready notice
  std::size_t position = 0;

  // Starts the thread with two callbacks: one notes the thread's id, the other counts events-ready
  // notices. The id is written without a lock, so tests read it only after EndOwnThread.
  void Start() {
    music.RunOnOwnThread([this] { started_on = std::this_thread::get_id(); },
                         [this] {
                           {
                             const std::lock_guard<std::mutex> hold(ready_lock);
                             ++ready;
                           }
                           ready_changed.notify_all();
                         });
    music.StartAudioGraphLater(player);
  }
  int WaitForReady(int count) {
    std::unique_lock<std::mutex> hold(ready_lock);
    ready_changed.wait_for(hold, std::chrono::seconds(5), [&] { return ready >= count; });
    return ready;
  }
};

TEST_F(OwnThreadFixture, StepsReturnAtOnceAndRunInOrderOnThePlayerThread) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  Start();
  music.StepPlayList(list, position);
  music.StepPlayList(list, position);
  // Both steps returned while the graph is still being built.
  EXPECT_EQ(player.WaitForCalls(1), Calls{"start"});
  player.OpenGate();
  // One start, then a play and a volume call for each of the two steps.
  EXPECT_EQ(player.WaitForCalls(5), (Calls{"start", "play a.wav", "volume 0", "play b.wav", "volume 0"}));
  music.StopAudio();
  EXPECT_EQ(player.WaitForCalls(6).back(), "stop");
  music.EndOwnThread();
  // Read without the player's lock, which is possible only because the thread has ended by now.
  EXPECT_EQ(player.calls.back(), "release");
  EXPECT_EQ(position, 0u);
  // A single id in the set means that start, play, volume, stop and release all came from the
  // player thread.
  EXPECT_EQ(player.threads(), std::set<std::thread::id>{started_on});
  EXPECT_NE(started_on, std::this_thread::get_id());
}

TEST_F(OwnThreadFixture, EventsAreFetchedThereAndAnsweredOneByOne) {
  player.playable = {u"a.wav"};
  const AudioList list = MakeList({u"a.wav"});
  player.events = {2, platform::kAudioComplete};
  Start();
  player.OpenGate();
  music.StepPlayList(list, position);
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);  // asks for a fetch
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);  // one fetch at a time
  // One notice for each of the two waiting events.
  ASSERT_EQ(WaitForReady(2), 2);
  EXPECT_EQ(music.NextAudioEvent(), 2);
  EXPECT_EQ(music.NextAudioEvent(), platform::kAudioComplete);
  // Nothing more pending: the fetch it asks for finds nothing and says so
  // to nobody.
  EXPECT_EQ(music.NextAudioEvent(), kNoAudioEvent);
  music.StopAudio();
  // The four calls are start, play, volume and stop. Work runs in the order it was asked for, so a
  // logged stop proves that the empty fetch before it is done.
  player.WaitForCalls(4);
  EXPECT_EQ(WaitForReady(2), 2);  // the empty fetch ran before the stop
  music.EndOwnThread();
}

TEST_F(OwnThreadFixture, EndingDropsStepsNotTakenAndStillReleasesTheGraph) {
  player.playable = {u"a.wav", u"b.wav"};
  const AudioList list = MakeList({u"a.wav", u"b.wav"});
  Start();
  music.StepPlayList(list, position);
  music.StepPlayList(list, position);
  // Waits until the first step has been taken up; otherwise ending the run could drop it along
  // with the second.
  player.WaitForCalls(1);
  // The graph is still being built when the run ends.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    player.OpenGate();
  });
  music.EndOwnThread();
  opener.join();
  // The step that was building the graph ends; the one after it never ran.
  EXPECT_EQ(player.calls, (Calls{"start", "play a.wav", "volume 0", "stop", "release"}));
  // The dropped step did not move the position, so playing resumes with b.wav.
  EXPECT_EQ(position, 1u);
  // Without the thread the music is driven from the caller again.
  player.calls.clear();
  music.RestoreAudioGraph();
  music.StepPlayList(list, position);
  EXPECT_EQ(player.calls, (Calls{"start", "play b.wav", "volume 0"}));
}

// The name is what follows the last slash or backslash. If it is not plain, it becomes "audio"
// plus the entry's index, keeping the extension only if that is plain: "C:song.wav" gives
// audio3.wav, but "song.wav:stream" gives audio3. Device names count as reserved with an extension
// or trailing space too, while console and com10 merely resemble them.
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
  // 304 characters are too many, so the whole name is replaced and not cut; a name of 200 is still
  // kept in the extraction tests below.
  EXPECT_EQ(TempAudioName(std::u16string(300, u'x') + u".wav", 0), u"audio0.wav");
}

struct ExtractFixture : ::testing::Test {
  platform::MemoryTempFiles files;
  const std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 1, 2, 3};

  // A play list of entries carrying bytes: the stored name, then its bytes.
  static AudioList List(std::initializer_list<std::pair<std::u16string, std::vector<std::uint8_t>>> entries) {
    AudioList list;
    for (const auto& [name, data] : entries) {
      list.push_back(std::make_unique<DS_AudioFile>());
      list.back()->data.file_name = name;
      list.back()->data.SetData(data);
    }
    return list;
  }
  static std::u16string Temp(const std::u16string& name) { return platform::MemoryTempFiles::kFolder + name; }
};

TEST_F(ExtractFixture, WritesTheBytesIntoTheTemporaryFolderAndNamesThatFile) {
  AudioList list = List({{u"D:\\Authoring\\Music\\theme.wav", bytes}});
  ExtractAudioFiles(list, files);
  EXPECT_EQ(list[0]->data.file_name, Temp(u"theme.wav"));
  // Once written, the bytes are dropped from the entry, which from then on refers to the file.
  EXPECT_EQ(list[0]->data.size(), 0u);
  // Checked before indexing, because operator[] would add an empty entry for a missing name.
  ASSERT_TRUE(files.files.contains(Temp(u"theme.wav")));
  EXPECT_EQ(files.files[Temp(u"theme.wav")], bytes);
}

TEST_F(ExtractFixture, AHostileNameStillWritesOnlyInsideTheFolder) {
  // Four ordinary entries come first so that the made-up name shows the index, audio4. The last
  // part of the hostile path is "..", which is no file name.
  AudioList list = List({{u"a.wav", {1}}, {u"b.wav", {2}}, {u"c.wav", {3}}, {u"d.wav", {4}},
                         {u"..\\..\\Windows\\System32\\..", bytes}});
  ExtractAudioFiles(list, files);
  EXPECT_EQ(list[4]->data.file_name, Temp(u"audio4"));
  EXPECT_EQ(files.files.size(), 5u);
}

TEST_F(ExtractFixture, EntriesWithOneNameKeepFilesOfTheirOwn) {
  // Windows does not tell names apart by case.
  AudioList list = List({{u"E:\\CD1\\Track01.wav", {1}},
                         {u"E:\\CD2\\Track01.wav", {2}},
                         {u"E:\\CD3\\TRACK01.WAV", {3}},
                         {u"Track01-2.wav", {4}},
                         {u"F:\\x\\" + std::u16string(200 - 4, u'y') + u".wav", {5}},
                         {u"G:\\x\\" + std::u16string(200 - 4, u'y') + u".wav", {6}},
                         {u"noext", {7}},
                         {u"NoExt", {8}}});
  ExtractAudioFiles(list, files);
  // The number goes before the extension and the stem is shortened to make room: 194 + 2 + 4 is
  // again 200 characters.
  const std::u16string long_name = std::u16string(200 - 4 - 2, u'y') + u"-2.wav";
  // The first holder keeps its name; later ones count up from 2 until one is free, ignoring case.
  // TRACK01 finds -2 taken and gets -3, and the stored name Track01-2, already given away, becomes
  // Track01-2-2.
  const std::vector<std::u16string> expected = {
      Temp(u"Track01.wav"),   Temp(u"Track01-2.wav"),
      Temp(u"TRACK01-3.WAV"), Temp(u"Track01-2-2.wav"),
      Temp(std::u16string(200 - 4, u'y') + u".wav"), Temp(long_name),
      Temp(u"noext"),         Temp(u"NoExt-2")};
  ASSERT_EQ(files.files.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->data.file_name, expected[i]) << i;
    // Each entry's single byte is its index plus one, so a file overwritten by another entry would
    // show the wrong number.
    EXPECT_EQ(files.files[expected[i]], std::vector<std::uint8_t>{static_cast<std::uint8_t>(i + 1)}) << i;
  }
}

TEST_F(ExtractFixture, AFileAtALocalRecordedPathIsUsedInstead) {
  const std::u16string local = u"D:\\Authoring\\Music\\theme.wav";
  const std::u16string share = u"\\\\server\\music\\theme.wav";
  files.files[local] = {9, 9};
  files.files[share] = {9, 9};  // reachable, but not to be asked
  AudioList list = List({{local, bytes}, {share, bytes}});
  ExtractAudioFiles(list, files);
  EXPECT_EQ(list[0]->data.file_name, local);
  // The stored bytes are dropped here as well, although nothing was written for this entry.
  EXPECT_EQ(list[0]->data.size(), 0u);
  EXPECT_EQ(list[1]->data.file_name, Temp(u"theme.wav"));
  // The two files set up above plus one written for the share entry.
  EXPECT_EQ(files.files.size(), 3u);
}

TEST_F(ExtractFixture, NothingHappensWithoutBytesOrWhenWritingFails) {
  AudioList list = List({{u"D:\\Authoring\\Music\\theme.wav", bytes}});
  files.fail_writes = true;
  ExtractAudioFiles(list, files);
  EXPECT_EQ(list[0]->data.file_name, u"D:\\Authoring\\Music\\theme.wav");
  // A failed write leaves both name and bytes in place, so the entry loses nothing.
  EXPECT_EQ(list[0]->data.size(), bytes.size());

  files.fail_writes = false;
  // With no bytes there is nothing to write: the recorded name stays and no empty file appears.
  list[0]->data.SetData({});
  ExtractAudioFiles(list, files);
  EXPECT_EQ(list[0]->data.file_name, u"D:\\Authoring\\Music\\theme.wav");
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace app
