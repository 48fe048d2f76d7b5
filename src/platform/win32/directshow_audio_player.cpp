#include "platform/win32/directshow_audio_player.h"

#include <vector>

#include "core/text.h"

namespace platform {

namespace {

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

void DirectShowAudioPlayer::StartAudioGraph() {
  if (graph_) return;
  if (!com_started_) {
    CoInitialize(nullptr);
    com_started_ = true;
  }
  // Each piece needs the one before; what is missing stays null.
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph_))))
    return;
  if (FAILED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)))) return;
  if (FAILED(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)))) return;
  if (FAILED(graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events_)))) return;
  if (FAILED(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_)))) return;
  events_->SetNotifyWindow(reinterpret_cast<OAHWND>(notify_window_), WM_APP, 0);
}

bool DirectShowAudioPlayer::PlayFile(const std::u16string& path) {
  if (!graph_) return false;
  const bool playing = StartFile(core::ToWide(path));
  // Earlier sources, and decoders the new file did not need, are left
  // unconnected: each would keep its file and threads for the rest of the
  // run, and every later switch would handle it again.
  RemoveUnconnectedFilters();
  return playing;
}

bool DirectShowAudioPlayer::StartFile(const std::wstring& name) {
  IBaseFilter* source = nullptr;
  graph_->AddSourceFilter(name.c_str(), name.c_str(), &source);
  if (source) {
    const bool switched = SwitchSource(source);
    source->Release();
    if (switched) return true;
  }
  // Build the whole chain for the file instead.
  if (control_) control_->Stop();
  if (FAILED(graph_->RenderFile(name.c_str(), nullptr))) return false;
  return control_ && SUCCEEDED(control_->Run());
}

std::vector<IBaseFilter*> DirectShowAudioPlayer::Filters() const {
  // The list is taken first: changing the graph invalidates an enumerator.
  std::vector<IBaseFilter*> filters;
  IEnumFilters* list = nullptr;
  if (graph_ && SUCCEEDED(graph_->EnumFilters(&list)) && list) {
    IBaseFilter* filter = nullptr;
    while (list->Next(1, &filter, nullptr) == S_OK) filters.push_back(filter);
    list->Release();
  }
  return filters;
}

void DirectShowAudioPlayer::RemoveUnconnectedFilters() {
  for (IBaseFilter* filter : Filters()) {
    bool connected = false;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
      IPin* pin = nullptr;
      while (!connected && pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        connected = SUCCEEDED(pin->ConnectedTo(&peer)) && peer;
        if (peer) peer->Release();
        pin->Release();
      }
      pins->Release();
    }
    if (!connected) graph_->RemoveFilter(filter);
    filter->Release();
  }
}

bool DirectShowAudioPlayer::SwitchSource(IBaseFilter* source) {
  IPin* output = nullptr;
  if (FAILED(source->FindPin(L"Output", &output)) || !output) return false;
  if (!control_) {
    output->Release();
    return false;
  }
  control_->Stop();

  // Taking every filter out and putting it back breaks all connections of
  // the previous chain; its filters stay available for the new one (the
  // previous source among them, until PlayFile removes what is left over).
  const std::vector<IBaseFilter*> filters = Filters();
  if (filters.empty()) {
    output->Release();
    return false;
  }
  for (IBaseFilter* filter : filters) {
    graph_->RemoveFilter(filter);
    graph_->AddFilter(filter, nullptr);
    filter->Release();
  }

  const HRESULT rendered = graph_->Render(output);
  output->Release();
  if (FAILED(rendered)) return false;
  if (seeking_) {
    LONGLONG start = 0;
    seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  return SUCCEEDED(control_->Run());
}

long DirectShowAudioPlayer::NextAudioEvent() {
  if (!events_) return kNoAudioEvent;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  if (events_->GetEvent(&code, &param1, &param2, 0) != S_OK) return kNoAudioEvent;
  events_->FreeEventParams(code, param1, param2);
  return code;
}

void DirectShowAudioPlayer::SetVolume(long hundredths_of_db) {
  if (audio_) audio_->put_Volume(hundredths_of_db);
}

void DirectShowAudioPlayer::StopAudio() {
  if (control_) control_->Stop();
}

void DirectShowAudioPlayer::ReleaseAudioGraph() {
  if (events_) events_->SetNotifyWindow(0, 0, 0);
  ReleaseAndClear(audio_);
  ReleaseAndClear(events_);
  ReleaseAndClear(seeking_);
  ReleaseAndClear(control_);
  ReleaseAndClear(graph_);
}

}  // namespace platform
