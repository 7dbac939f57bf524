#pragma once
// The servers a connection may use: `cHost` names one server, or several separated by
// commas (the nodes of a cluster), each `host` or `host:port`.

#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct ServerAddress {
  std::string cHost;
  int nPort{0};
  bool operator==(const ServerAddress&) const = default;
};

// The servers of cHost in the order written. A name without a port gets nDefaultPort.
// Blanks around a name are dropped, and so are empty names (",," or a trailing comma).
// A bracketed address may carry a port ("[::1]:3307"); an unbracketed name with more
// than one colon is an IPv6 address without one. A port that is not a number from 1 to
// 65535 leaves the whole text as the name, so the server's lookup reports it as it
// reports any unknown name.
std::vector<ServerAddress> ParseServers(std::string_view cHost, int nDefaultPort);

}  // namespace velmor
