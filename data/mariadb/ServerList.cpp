#include "data/mariadb/ServerList.h"

#include <charconv>

namespace velmor {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The port of "123"; 0 for anything but a whole number in the TCP range.
int PortOf(std::string_view digits) {
  int port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return port >= 1 && port <= 65535 ? port : 0;
}

ServerAddress AddressOf(std::string_view name, int nDefaultPort) {
  std::string_view host = name;
  std::string_view port;
  if (name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close != std::string_view::npos && close + 1 < name.size() && name[close + 1] == ':') {
      host = name.substr(1, close - 1);
      port = name.substr(close + 2);
    } else if (close == name.size() - 1) {
      return {std::string(name.substr(1, close - 1)), nDefaultPort};
    }
  } else if (const std::size_t colon = name.find(':');
             colon != std::string_view::npos &&
             name.find(':', colon + 1) == std::string_view::npos) {
    host = name.substr(0, colon);
    port = name.substr(colon + 1);
  }
  if (port.data() == nullptr) return {std::string(name), nDefaultPort};
  const int number = PortOf(port);
  if (number == 0 || host.empty()) return {std::string(name), nDefaultPort};
  return {std::string(host), number};
}

}  // namespace

std::vector<ServerAddress> ParseServers(std::string_view cHost, int nDefaultPort) {
  std::vector<ServerAddress> out;
  while (true) {
    const std::size_t comma = cHost.find(',');
    const std::string_view name = TrimBlanks(cHost.substr(0, comma));
    if (!name.empty()) out.push_back(AddressOf(name, nDefaultPort));
    if (comma == std::string_view::npos) break;
    cHost.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace velmor
