#pragma once
// The audio player over a DirectShow filter graph. Graph events are posted to
// the notify window as WM_APP, so they are handled on the window's thread.

#include <windows.h>

#include <dshow.h>

#include <string>
#include <vector>

#include "platform/audio_player.h"

namespace platform {

class DirectShowAudioPlayer : public AudioPlayer {
 public:
  explicit DirectShowAudioPlayer(HWND notify_window) : notify_window_(notify_window) {}
  ~DirectShowAudioPlayer() override { ReleaseAudioGraph(); }
  DirectShowAudioPlayer(const DirectShowAudioPlayer&) = delete;
  DirectShowAudioPlayer& operator=(const DirectShowAudioPlayer&) = delete;

  void StartAudioGraph() override;
  bool HasAudioGraph() const override { return graph_ != nullptr; }
  bool PlayFile(const std::u16string& path) override;
  long NextAudioEvent() override;
  void SetVolume(long hundredths_of_db) override;
  void StopAudio() override;
  void ReleaseAudioGraph() override;

  // The graph (for tests that look inside it); null when there is none.
  IGraphBuilder* graph() const { return graph_; }

 private:
  // Starts the file: through a source filter of its own and the filters
  // already in the graph, else by building a whole new chain for it.
  bool StartFile(const std::wstring& name);
  // Plays from a source filter already added to the graph, reusing the
  // decoders and renderer of the previous file; false when a piece is missing.
  bool SwitchSource(IBaseFilter* source);
  // The graph's filters, each with a reference the caller releases.
  std::vector<IBaseFilter*> Filters() const;
  // Keeps the graph to the chain that plays: every filter with no connected
  // pin goes.
  void RemoveUnconnectedFilters();

  HWND notify_window_;
  bool com_started_ = false;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IBasicAudio* audio_ = nullptr;
};

}  // namespace platform
