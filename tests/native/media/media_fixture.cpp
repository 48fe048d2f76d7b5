/*
 * Supplies the media tests with input bytes and reads back device state. Pictures are encoded in
 * memory, while the mesh and effect come from fixture files; such bytes can fill library files,
 * which PackagedSet serialises.
 */
#include "media_fixture.h"

#include <stb/stb_image_write.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "document/resource_manager.h"
#include "effect_description.h"
#include "effect_writer.h"

ByteVector Png(int w, int h) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3, 0x80);
  ByteVector out;
  // The callback appends to out through ctx, so output arriving in several pieces still joins up
  // in order.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<ByteVector*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 3, pixels.data(), w * 3);
  return out;
}

static ByteVector ReadFixture(const char* path) {
  // A file that cannot be opened yields an empty vector here, not a test failure.
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/fixtures/gfx/" + path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

ByteVector CubeMesh() { return ReadFixture("cube.x"); }

ByteVector EffectData() {
  const ByteVector text = ReadFixture("brush_test.fxd");
  fxbuild::EffectDescription desc;
  ByteVector data;
  std::string error;
  // A failed parse skips the build; either failure is recorded without stopping the test, and data
  // is still returned.
  if (!fxbuild::ParseDescription(std::string(text.begin(), text.end()), &desc, &error) ||
      !fxbuild::BuildEffect(desc, &data, &error)) {
    ADD_FAILURE() << error;
  }
  return data;
}

std::uint32_t RefCount(gfx::Object* object) {
  // Release returns the count left after its own decrement, so the pair reports the count and
  // leaves it unchanged.
  object->AddRef();
  return object->Release();
}

LibraryFile MakeFile(const std::u16string& library, std::int32_t id, const ByteVector& copy,
                     const std::u16string& file_name) {
  LibraryFile file;
  file.library_name = library;
  file.resource_id = id;
  file.file_name = file_name;
  file.SetData(copy);
  return file;
}

ByteVector PackagedSet(const std::vector<float>& durations, const std::vector<LibraryFile>& files) {
  DS_IOF_W out;
  out.WriteInt32(static_cast<std::int32_t>(durations.size()));
  for (float d : durations) out.WriteFloat(d);
  out.WriteInt32(static_cast<std::int32_t>(files.size()));
  for (const LibraryFile& f : files) out.WriteLibraryFile(f);
  return out.Take();
}

int CountLines(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match only at the start of the line.
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
  return n;
}

MediaTest::MediaTest() = default;
MediaTest::~MediaTest() = default;
