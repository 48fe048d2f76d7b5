// The string table of glimmersaver.scr holds exactly the texts that the
// error table names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "resource_ids.h"

namespace {

std::string LoadUtf8(int id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in text. That
  // string need not end in a null, so the returned length must bound it.
  const int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? core::Utf16ToUtf8(core::FromWide(std::wstring_view(text, n))) : std::string();
}

TEST(StringTable, ErrorTextsMatchTheErrorTable) {
  for (const core::ErrorInfo& e : core::ErrorTable())
    EXPECT_EQ(LoadUtf8(e.string_id), e.text) << e.name;
  EXPECT_EQ(LoadUtf8(IDS_WINDOW_TITLE), "Glimmersaver");
}

TEST(StringTable, DisplayTextsArePresent) {
  // The bound is inclusive, making thirteen ids; a missing one loads as empty and fails.
  for (int id = IDS_DISPLAY_FIRST; id <= IDS_DISPLAY_FIRST + 12; ++id) EXPECT_FALSE(LoadUtf8(id).empty()) << id;
  EXPECT_EQ(LoadUtf8(2212), "The screen saver cannot be displayed on this monitor.");
}

}  // namespace
