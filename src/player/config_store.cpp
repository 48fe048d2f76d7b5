/*
 * Keeps decimal settings as lines of text. Each read parses the file afresh and each write loads
 * all lines, changes the matching ones and writes the whole file back, so nothing is cached
 * between calls. Reading and writing find a setting the same way, by comparing LineName with
 * PlainName.
 */
#include "player/config_store.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>


namespace player {
namespace {

// Files larger than this are no settings file of ours and are not read.
constexpr std::uintmax_t kMaxConfigBytes = 64 * 1024;

// The value name without the quotes the registry's names carry.
std::string PlainName(const std::u16string& name) {
  // Code units above ASCII each become '?', so names that differ only in such characters share one
  // setting.
  std::string plain;
  for (char16_t c : name)
    if (c != u'"') plain += c < 0x80 ? static_cast<char>(c) : '?';
  return plain;
}

std::string Trim(const std::string& s) {
  // The carriage return is trimmed too, so that files with Windows line ends parse.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The name of a "Name=value" line, or empty.
std::string LineName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == '#') return {};
  // The first equals sign splits the line, here and in ReadDword: "A=b=c" has the name A and the
  // value "b=c".
  const auto eq = t.find('=');
  return eq == std::string::npos ? std::string() : Trim(t.substr(0, eq));
}

}  // namespace

std::filesystem::path DefaultConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
  if (xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
  else return {};
  return base / "glimmersaver" / "glimmerplayer.conf";
}

ConfigFileStore::ConfigFileStore(std::filesystem::path path) : path_(std::move(path)) {}

std::vector<std::string> ConfigFileStore::ReadLines() const {
  std::vector<std::string> lines;
  std::error_code error;
  if (path_.empty() || std::filesystem::file_size(path_, error) > kMaxConfigBytes || error) return lines;
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ConfigFileStore::ReadDword(const std::u16string&, const std::u16string& name, std::uint32_t& value) {
  const std::string wanted = PlainName(name);
  for (const std::string& line : ReadLines()) {
    if (LineName(line) != wanted) continue;
    const std::string text = Trim(line.substr(line.find('=') + 1));
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // strtoull would accept a minus sign and wrap the number round, hence the explicit test; *end
    // catches trailing text, as in "50%". The first line with the name decides: if its value is
    // bad, later duplicates are not tried and the caller's value stays untouched.
    if (text.empty() || text[0] == '-' || errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
  }
  return false;
}

bool ConfigFileStore::ReadBinary(const std::u16string&, const std::u16string&, std::span<std::uint8_t>) {
  return false;
}

void ConfigFileStore::WriteDword(const std::u16string&, const std::u16string& name, std::uint32_t value) {
  if (path_.empty()) return;
  const std::string wanted = PlainName(name);
  std::vector<std::string> lines = ReadLines();
  bool replaced = false;
  for (std::string& line : lines) {
    // The loop goes on after a match, so duplicates of a name all get the new value and
    // ReadDword's choice of the first one stays right.
    if (LineName(line) == wanted) {
      line = wanted + "=" + std::to_string(value);
      replaced = true;
    }
  }
  if (!replaced) lines.push_back(wanted + "=" + std::to_string(value));
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  std::ofstream out(path_, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

}  // namespace player
