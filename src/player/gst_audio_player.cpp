/*
 * Plays files through a single playbin: StartAudioGraph creates it, PlayFile points it at a file
 * and starts it, NextAudioEvent polls its bus, and ReleaseAudioGraph drops it. Without a playbin
 * PlayFile fails and polling reports no event, so the graph has to be started first. The gain is
 * kept in volume_ and applied again for each file.
 */
#include "player/gst_audio_player.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace player {
namespace {

GstElement* Playbin(void* p) { return static_cast<GstElement*>(p); }

}  // namespace

double LinearVolume(long hundredths_of_db) {
  if (hundredths_of_db <= platform::kSilentVolume) return 0.0;
  // Amplitude gain is 10^(dB/20), and hundredths of a decibel make the divisor 2000: above the
  // silent level, -600 gives 10^-0.3, about 0.5. Positive levels are capped at a gain of 1.
  return std::pow(10.0, static_cast<double>(std::min(hundredths_of_db, 0L)) / 2000.0);
}

GstAudioPlayer::GstAudioPlayer() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

GstAudioPlayer::~GstAudioPlayer() { ReleaseAudioGraph(); }

void GstAudioPlayer::StartAudioGraph() {
  if (playbin_) return;
  GstElement* playbin = gst_element_factory_make("playbin", "glimmer-music");
  if (!playbin) return;
  // Audio only: no video window for files that carry pictures.
  GstElement* fakevideo = gst_element_factory_make("fakesink", nullptr);
  if (fakevideo) g_object_set(playbin, "video-sink", fakevideo, nullptr);
  playbin_ = playbin;
  // A level set before the graph was started is overwritten here, so callers set theirs
  // afterwards.
  SetVolume(0);
}

bool GstAudioPlayer::PlayFile(const std::u16string& path) {
  if (!playbin_ || path.empty()) return false;
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error || !std::filesystem::is_regular_file(file, error)) return false;
  gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
  if (!uri) return false;
  // Going to NULL stops the previous file before the address changes, and also flushes the
  // pipeline's bus, so an old end message is not taken for the new file's.
  gst_element_set_state(Playbin(playbin_), GST_STATE_NULL);
  g_object_set(Playbin(playbin_), "uri", uri, nullptr);
  g_free(uri);
  g_object_set(Playbin(playbin_), "volume", volume_, nullptr);
  // The change may complete later, so true means only that it did not fail at once; a later error
  // arrives through NextAudioEvent.
  return gst_element_set_state(Playbin(playbin_), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

long GstAudioPlayer::NextAudioEvent() {
  if (!playbin_) return platform::kNoAudioEvent;
  GstBus* bus = gst_element_get_bus(Playbin(playbin_));
  long code = platform::kNoAudioEvent;
  while (GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    const bool done = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    gst_message_unref(message);
    // A file that fails while playing ends as one that played through.
    if (done) {
      code = platform::kAudioComplete;
      break;
    }
  }
  gst_object_unref(bus);
  return code;
}

void GstAudioPlayer::SetVolume(long hundredths_of_db) {
  volume_ = LinearVolume(hundredths_of_db);
  if (playbin_) g_object_set(Playbin(playbin_), "volume", volume_, nullptr);
}

void GstAudioPlayer::StopAudio() {
  if (playbin_) gst_element_set_state(Playbin(playbin_), GST_STATE_NULL);
}

void GstAudioPlayer::ReleaseAudioGraph() {
  if (!playbin_) return;
  // GStreamer requires an element to be in the NULL state before its last reference is dropped.
  gst_element_set_state(Playbin(playbin_), GST_STATE_NULL);
  gst_object_unref(Playbin(playbin_));
  playbin_ = nullptr;
}

}  // namespace player
