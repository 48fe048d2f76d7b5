#pragma once
// Starting the default web browser: the platform knows the browser's
// registered command and starts a command line as a new process.

#include <optional>
#include <string>

namespace platform {

class Browser {
 public:
  virtual ~Browser() = default;
  // The command registered for opening web addresses; none when no browser
  // is registered.
  virtual std::optional<std::u16string> RegisteredCommand() = 0;
  // Starts the command line as a new process, with no shell in between.
  virtual void Start(const std::u16string& command_line) = 0;
};

}  // namespace platform
