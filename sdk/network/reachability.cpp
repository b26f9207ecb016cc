/*
 * Derives the network report from the system's interface list and keeps one replaceable service
 * per runtime.
 */
#include "sdk/network/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "engine/core/runtime.h"

namespace sdk {

NetworkReachability LocalNetworkReachability::Reachability() const {
  ifaddrs* list = nullptr;
  // A failed query counts as no network.
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  // An entry can come without an address, hence the pointer test; loopback is left out because it
  // is up on a machine with no network at all.
  for (ifaddrs* a = list; a && !up; a = a->ifa_next)
    up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
         !(a->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

namespace {
struct Slot {
  std::unique_ptr<INetworkReachability> service;
};
Slot& TheSlot() { return engine::Runtime::Current().Global<Slot>(); }
}  // namespace

namespace Reachability {
INetworkReachability& Current() {
  Slot& s = TheSlot();
  if (!s.service) s.service = std::make_unique<LocalNetworkReachability>();
  return *s.service;
}
std::unique_ptr<INetworkReachability> Install(std::unique_ptr<INetworkReachability> service) {
  std::unique_ptr<INetworkReachability> previous = std::move(TheSlot().service);
  // Storing null is allowed: the next Current() builds the local service again.
  TheSlot().service = std::move(service);
  return previous;
}
}  // namespace Reachability

}  // namespace sdk
