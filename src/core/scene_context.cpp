#include "layers/screen_mapping.h"

namespace layers {

namespace {
UnitScreen g_fallback_screen;
UnitScreen* g_current_screen = nullptr;
}  // namespace

UnitScreen& CurrentUnitScreen() { return g_current_screen ? *g_current_screen : g_fallback_screen; }

void SetCurrentUnitScreen(UnitScreen* screen) { g_current_screen = screen; }

ScopedUnitScreen::ScopedUnitScreen(std::uint32_t back_buffer_width, std::uint32_t back_buffer_height)
    : previous_(g_current_screen) {
  screen_.backBufferWidth = back_buffer_width;
  screen_.backBufferHeight = back_buffer_height;
  g_current_screen = &screen_;
}

ScopedUnitScreen::~ScopedUnitScreen() { g_current_screen = previous_; }

}  // namespace layers
