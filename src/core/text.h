#pragma once
// UTF-16 text: document strings are std::u16string; tools and logs use UTF-8;
// the Win32 boundary uses wchar_t, which is 16 bits wide on Windows.

#include <string>
#include <string_view>

namespace core {

// Ill-formed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

#if defined(_WIN32)
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::wstring ToWide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string FromWide(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
#endif

}  // namespace core
