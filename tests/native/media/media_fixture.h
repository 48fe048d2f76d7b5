#pragma once
// A recording device and in-memory module resources made current for one
// test, and small media files made on the spot.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/scene_context.h"
#include "document/archive.h"
#include "gfx/recording/recording_device.h"
#include "platform/memory/memory_module_resources.h"

using ByteVector = std::vector<std::uint8_t>;

// A PNG of w x h grey pixels.
ByteVector Png(int w, int h);
// The cube of tests/fixtures/gfx/cube.x (8 vertices, 12 faces).
ByteVector CubeMesh();
// Compiled effect data from tests/fixtures/gfx/brush_test.fxd.
ByteVector EffectData();
// The current reference count of a device object.
std::uint32_t RefCount(gfx::Object* object);
// A library file: a document copy (file name, no library) when library is
// empty, else resource id of that library carrying copy as its data.
LibraryFile MakeFile(const std::u16string& library, std::int32_t id, const ByteVector& copy,
                     const std::u16string& file_name = {});
// A packaged image set as a library resource holds it: int32 count, that
// many frame durations, int32 count, that many library files.
ByteVector PackagedSet(const std::vector<float>& durations, const std::vector<LibraryFile>& files);
// How many log lines start with prefix.
int CountLines(const std::vector<std::string>& log, const std::string& prefix);

class MediaTest : public ::testing::Test {
 protected:
  MediaTest();
  ~MediaTest() override;

  gfx::Ref<gfx::RecordingDevice> device_ = gfx::MakeRef<gfx::RecordingDevice>();
  platform::MemoryModuleResources modules_;
  // The device and the modules are the scene's while the test runs.
  core::ScopedSceneContext scene_{{.device = device_.Get(), .modules = &modules_}};
};
