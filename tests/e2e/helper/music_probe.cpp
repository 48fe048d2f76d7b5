// Plays a play list through the saver's own music code (DirectShow player,
// play-list steps, sound settings from the registry) for the music tests:
//
//   music_probe SECONDS FILE...
//
// Starts the list, steps it on every playback-complete event, and after
// SECONDS stops, releases the graph and ends. Prints "complete" for every
// playback-complete event and, at the end, "sources=<n> filters=<n>" with
// how many source filters (and filters in all) the graph then holds, and
// "volume=<n> mute=<n>" with the settings the last step read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/background_music.h"
#include "app/app_settings.h"
#include "core/text.h"
#include "platform/win32/directshow_audio_player.h"
#include "platform/win32/registry_store.h"

namespace {

// Prints how many filters the graph holds, and how many of them read files.
void PrintGraph(IGraphBuilder* graph) {
  int sources = 0, filters = 0;
  IEnumFilters* list = nullptr;
  if (graph && SUCCEEDED(graph->EnumFilters(&list)) && list) {
    IBaseFilter* filter = nullptr;
    while (list->Next(1, &filter, nullptr) == S_OK) {
      ++filters;
      IFileSourceFilter* source = nullptr;
      if (SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source)))) {
        ++sources;
        source->Release();
      }
      filter->Release();
    }
    list->Release();
  }
  std::printf("sources=%d filters=%d\n", sources, filters);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: music_probe SECONDS FILE...\n");
    return 2;
  }
  const double seconds = _wtof(argv[1]);
  HWND window = CreateWindowExW(0, L"STATIC", L"music probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return 1;

  app::AudioList list;
  for (int i = 2; i < argc; ++i) {
    list.push_back(std::make_unique<DS_AudioFile>());
    list.back()->data.file_name = core::FromWide(argv[i]);
  }
  platform::DirectShowAudioPlayer player(window);
  platform::win32::RegistryStore store;
  const app::AppSettings settings(store);
  app::BackgroundMusic music([&](const app::SoundSettings& s) { return settings.ReadSoundSettings(s); });
  music.StartAudioGraph(player);
  std::size_t position = 0;
  music.StepPlayList(list, position);

  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (DWORD now = GetTickCount(); static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_APP) {
        DispatchMessageW(&msg);
        continue;
      }
      for (long code = music.NextAudioEvent(); code != platform::kNoAudioEvent; code = music.NextAudioEvent()) {
        if (code != platform::kAudioComplete) continue;
        std::printf("complete\n");
        std::fflush(stdout);
        music.StepPlayList(list, position);
      }
    }
  }
  PrintGraph(player.graph());
  music.StopAudio();
  music.ReleaseAudioGraph();
  std::printf("volume=%u mute=%d\n", static_cast<unsigned>(music.settings().volume),
              music.settings().muted ? 1 : 0);
  DestroyWindow(window);
  return 0;
}
