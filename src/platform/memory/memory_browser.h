#pragma once
// A browser registration held in memory that records what it was asked to
// start, for tests.

#include <vector>

#include "platform/browser.h"

namespace platform::memory {

class MemoryBrowser : public Browser {
 public:
  std::optional<std::u16string> RegisteredCommand() override { return command; }
  void Start(const std::u16string& command_line) override { started.push_back(command_line); }

  std::optional<std::u16string> command;
  std::vector<std::u16string> started;
};

}  // namespace platform::memory
