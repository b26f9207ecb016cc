#pragma once
// Network reachability: whether the device reports a way to the network, as a phone's
// reachability query does (it says nothing about whether a server answers). The desktop
// service reports a network when a non-loopback interface is up with an address. Tests
// install their own to play offline or online.
//
//   if (sdk::Reachability::Current().Reachability() != sdk::NetworkReachability::NotReachable) ...

#include <cstdint>
#include <memory>

namespace sdk {

enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class INetworkReachability {
 public:
  virtual ~INetworkReachability() = default;
  virtual NetworkReachability Reachability() const = 0;
};

class LocalNetworkReachability : public INetworkReachability {
 public:
  NetworkReachability Reachability() const override;
};

// A fixed answer (tests, tools).
class FixedNetworkReachability : public INetworkReachability {
 public:
  explicit FixedNetworkReachability(NetworkReachability value) : value_(value) {}
  NetworkReachability Reachability() const override { return value_; }

 private:
  NetworkReachability value_;
};

namespace Reachability {
// The current runtime's service (a LocalNetworkReachability until one is installed).
INetworkReachability& Current();
std::unique_ptr<INetworkReachability> Install(std::unique_ptr<INetworkReachability> service);
}  // namespace Reachability

}  // namespace sdk
