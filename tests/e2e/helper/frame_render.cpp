// Draws one frame of a scene with the saver's own scene code and real
// Direct3D 9, as the saver draws a screen, and writes it as a PNG: the
// other half of the comparison with the native player, which draws the same
// frame with OpenGL.
//
//   frame_render DOCUMENT SECONDS WIDTH HEIGHT stretch|fit OUT.png [FRAMES]
//
// With FRAMES it also measures, after the picture is written: FRAMES more
// frames, each presented, the scene's time advancing by 1/30 s each, and
// prints the frames per second and the process's CPU time per frame (the
// counterpart of glimmerplayer --headless --frames).
// DOCUMENT is a scene document or a saver carrying one; resource libraries
// are read from its folder. The frames run from 0 at 30 per second until
// SECONDS, as the player's screenshot does, so that every clock of the
// scene steps alike. Exit code 0 on success, 1 when the scene does not
// load, 2 for a bad command line, 3 when Direct3D fails.
#include <windows.h>

#include <d3d9.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../common/windowed_d3d9.h"
#include "gfx/d3d9/d3d9_device.h"
#include "player/scene_player.h"

namespace {

LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Settings that are never stored: the command line decides.
class NoSettings : public platform::SettingsStore {
 public:
  bool ReadDword(const std::u16string&, const std::u16string&, std::uint32_t&) override { return false; }
  bool ReadBinary(const std::u16string&, const std::u16string&, std::span<std::uint8_t>) override { return false; }
  void WriteDword(const std::u16string&, const std::u16string&, std::uint32_t) override {}
  void WriteBinary(const std::u16string&, const std::u16string&, std::span<const std::uint8_t>) override {}
};

// No music is played: audio files stay in the document.
class NoTempFiles : public platform::TempFiles {
 public:
  bool FileExists(const std::u16string&) const override { return false; }
  std::u16string WriteTempFile(const std::u16string&, std::span<const std::uint8_t>) override { return {}; }
};

bool SaveBackBuffer(IDirect3DDevice9* device, const char* path) {
  IDirect3DSurface9* rt = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc;
  bool ok = false;
  if (SUCCEEDED(device->GetRenderTarget(0, &rt)) && SUCCEEDED(rt->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(rt, copy))) {
    D3DLOCKED_RECT r;
    if (SUCCEEDED(copy->LockRect(&r, nullptr, D3DLOCK_READONLY))) {
      std::vector<std::uint8_t> rgb(std::size_t(desc.Width) * desc.Height * 3);
      for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.pBits) + y * r.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
          std::uint8_t* p = &rgb[(std::size_t(y) * desc.Width + x) * 3];
          p[0] = std::uint8_t(row[x] >> 16);
          p[1] = std::uint8_t(row[x] >> 8);
          p[2] = std::uint8_t(row[x]);
        }
      }
      copy->UnlockRect();
      std::FILE* f = std::fopen(path, "wb");
      if (f) {
        ok = stbi_write_png_to_func(
                 [](void* ctx, void* data, int size) { std::fwrite(data, 1, size, static_cast<std::FILE*>(ctx)); }, f,
                 int(desc.Width), int(desc.Height), 3, rgb.data(), int(desc.Width) * 3) != 0;
        ok = std::fclose(f) == 0 && ok;
      }
    }
  }
  if (copy) copy->Release();
  if (rt) rt->Release();
  return ok;
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

void MeasureFrames(player::ScenePlayer& scene, IDirect3DDevice9* device, double from, long frames) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  const double cpu_start = ProcessCpuSeconds();
  QueryPerformanceCounter(&start);
  for (long i = 0; i < frames; ++i) {
    scene.DrawFrame(static_cast<float>(from + static_cast<double>(i) / 30.0));
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  QueryPerformanceCounter(&end);
  const double wall = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  const double cpu = ProcessCpuSeconds() - cpu_start;
  std::printf("frame_render: %ld frames: %.2f s, %.2f frames per second, %.2f ms CPU per frame\n", frames, wall,
              static_cast<double>(frames) / wall, 1000.0 * cpu / static_cast<double>(frames));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: frame_render DOCUMENT SECONDS WIDTH HEIGHT stretch|fit OUT.png [FRAMES]\n");
    return 2;
  }
  player::PlayerOptions options;
  options.document = argv[1];
  options.at = std::atof(argv[2]);
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  options.stretch = std::string(argv[5]) == "stretch";
  options.mute = true;
  if (width <= 0 || height <= 0 || options.at < 0) return 2;

  player::SceneSource source;
  std::string error;
  if (!player::OpenSceneSource(options.document, &source, &error)) {
    std::fprintf(stderr, "frame_render: %s\n", error.c_str());
    return 1;
  }

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"glimmer_frame_render";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"frame render", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                              wc.hInstance, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!window || !d3d) return 3;
  IDirect3DDevice9* native = nullptr;
  if (FAILED(gfx::test::CreateWindowedDevice(d3d, window, width, height, &native)))
    return 3;

  int code = 0;
  {
    NoSettings settings;
    NoTempFiles temp_files;
    player::ScenePlayer scene(options, source, gfx::d3d9::WrapDevice(native), width, height, settings, temp_files,
                              nullptr);
    if (core::Failed(scene.Prepare())) {
      std::fprintf(stderr, "frame_render: %s: the scene does not load\n", argv[1]);
      code = 1;
    } else {
      player::DrawFramesUntil(scene, options.at, 30);
      if (!SaveBackBuffer(native, argv[6])) code = 3;
      const long frames = argc == 8 ? std::atol(argv[7]) : 0;
      if (code == 0 && frames > 0) MeasureFrames(scene, native, options.at, frames);
    }
  }
  native->Release();
  d3d->Release();
  DestroyWindow(window);
  return code;
}
