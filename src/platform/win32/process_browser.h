#pragma once
// The browser registered for http addresses, started with CreateProcess.

#include "platform/browser.h"

namespace platform::win32 {

class ProcessBrowser : public Browser {
 public:
  std::optional<std::u16string> RegisteredCommand() override;
  void Start(const std::u16string& command_line) override;
};

}  // namespace platform::win32
