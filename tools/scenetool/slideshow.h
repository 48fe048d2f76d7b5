#pragma once
// scenetool slideshow: a scene document from pictures and music, one slide
// per picture in the order given, each a plain picture that fades in from
// black, holds and fades out, the music as the show's play list.

#include <cstdint>
#include <string>
#include <vector>

#include "scene_json.h"

namespace scenetool {

struct SlideshowRequest {
  std::vector<std::string> pictures;
  std::vector<std::string> music;
  std::uint32_t hold = 10;  // seconds at full visibility
  std::uint32_t fade = 1;   // seconds of each fade, in and out
  std::string out;          // OUT.scene, or OUT.scr for a saver
  std::string saver;        // the saver that OUT.scr copies (--saver)
};

// Reads the arguments after "slideshow"; false with a message when they
// make no sense.
bool ParseSlideshowArgs(const std::vector<std::string>& args, SlideshowRequest* request, std::string* error);

// A picture ready for the document: its file name and bytes, scaled down
// when a side is larger than a texture the saver can make.
struct SlidePicture {
  std::string file_name;
  std::vector<std::uint8_t> bytes;
  bool scaled = false;
};

// The picture's bytes as the document carries them; false with a message
// naming the file when it is not a picture the saver reads.
bool PrepareSlidePicture(const std::string& path, const std::vector<std::uint8_t>& bytes, SlidePicture* picture,
                         std::string* error);

// True when the bytes start as one of the music files the players play
// (OGG, MP3, FLAC, WAV).
bool IsMusicFile(const std::vector<std::uint8_t>& bytes);

// The manifest of the show (the form scenetool pack reads), with every
// file's bytes in it.
Json SlideshowManifest(const std::vector<SlidePicture>& pictures, const std::vector<std::string>& music_names,
                       const std::vector<std::vector<std::uint8_t>>& music, std::uint32_t hold, std::uint32_t fade);

}  // namespace scenetool
