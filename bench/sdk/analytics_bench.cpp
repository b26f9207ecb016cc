// What one analytics event costs the main thread: its parameters as JSON and its row in
// the event store (one commit each).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sdk/analytics/analytics.h"
#include "sdk/analytics/event_store.h"

namespace {

std::string TempStore(const char* tag) {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("parasite-bench-" + std::string(tag))).string();
  std::filesystem::remove_all(dir);
  return dir + "/analytics.sqlite";
}

void BM_EventStoreAppend(benchmark::State& state) {
  const std::string path = TempStore("events");
  sdk::EventStore store;
  store.Open(path, 1000000);
  int64_t level = 0;
  for (auto _ : state) {
    const std::string params = sdk::ParametersJson({{"has_ads", std::string("Yes")},
                                                    {"internet_available", std::string("Yes")},
                                                    {"level", ++level}});
    benchmark::DoNotOptimize(store.Append("event", "show_interstitial_ads", params, 0));
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_EventStoreAppend);

// A full store of uploaded rows (the usual state with a collector): every append also
// drops the oldest sent row.
void BM_EventStoreAppendWhenFull(benchmark::State& state) {
  const std::string path = TempStore("full");
  sdk::EventStore store;
  store.Open(path, 1000);
  std::vector<int64_t> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back(store.Append("event", "fill", "{}", 0));
  store.MarkSent(ids);
  for (auto _ : state) {
    const int64_t id = store.Append("event", "open_app", "{}", 0);
    store.MarkSent({id});
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_EventStoreAppendWhenFull);

}  // namespace
