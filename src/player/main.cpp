// glimmerplayer: plays a scene document natively on Linux (see options.h).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "player/options.h"
#include "player/player.h"

// The environment variable is applied only after the arguments have parsed, and getenv passes null
// when it is unset. If either step fails, the error and the usage text go to standard error;
// requested help goes to standard output.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  player::PlayerOptions options;
  std::string error;
  if (!player::ParseOptions(args, &options, &error) ||
      !player::ApplyScreensaverWindow(std::getenv(player::kScreensaverWindowVariable), &options, &error)) {
    std::cerr << "glimmerplayer: " << error << "\n" << player::UsageText();
    return player::kExitUsage;
  }
  if (options.help) {
    std::cout << player::UsageText();
    return player::kExitOk;
  }
  return player::RunPlayer(options, std::cout, std::cerr);
}
