// What the firmware's screens cost on the desk: a key on a long menu, with and without drawing the display, and
// a frame of each kind of screen. ScreenProbe supplies the screens.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/bench_setup.h"
#include "frame/services_screens.h"
#include "phonesim/core/phone.h"
#include "phonesim/screens/screens.h"
#include "phonesim/screens/ui.h"

namespace {

using phonesim::Phone;

phonesim::Ui& ui_of(Phone& phone) { return *static_cast<phonesim::Ui*>(phone.screens()); }

// A phone with ScreenProbe's menu of `items` open; the probe is in the folder BENCH_PROBE_DIR names.
std::unique_ptr<Phone> probe_phone(const char* items) {
  Phone::Options options;
  if (const char* dir = std::getenv("BENCH_PROBE_DIR")) options.elf_dir = dir;
  auto phone = std::make_unique<Phone>(options);
  phone->log.set_quiet(true);
  phonesim::attach_screens(*phone);
  require_setup(phone->start("ScreenProbe", std::string(items)) && !phone->faulted(), "ScreenProbe not placed");
  phone->run(1);
  require_setup(ui_of(*phone).top() != nullptr, "ScreenProbe opened no screen");
  return phone;
}

void tap(Phone& phone, int key) {
  phone.key(fw::kKeyPressed, key);
  phone.key(fw::kKeyReleased, key);
}

void KeyOnLongMenu(benchmark::State& state) {
  auto phone = probe_phone("1000");
  for (auto _ : state) tap(*phone, fw::kKeyDown);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyOnLongMenu);

void KeyAndFrameOnLongMenu(benchmark::State& state) {
  auto phone = probe_phone("1000");
  for (auto _ : state) {
    tap(*phone, fw::kKeyDown);
    benchmark::DoNotOptimize(phone->screens()->frame().pixels);
  }
}
BENCHMARK(KeyAndFrameOnLongMenu);

// Each kind of screen redrawn in full: the menu, the input screen (item 0), the drawn screen (item 1).
void FrameOf(benchmark::State& state) {
  auto phone = probe_phone("1000");
  for (int i = 0; i < state.range(0); ++i) tap(*phone, fw::kKeyDown);
  if (state.range(0) < 2 && state.range(1)) tap(*phone, fw::kKeyEnter);
  for (auto _ : state) {
    ui_of(*phone).changed();
    benchmark::DoNotOptimize(phone->screens()->frame().pixels);
  }
}
BENCHMARK(FrameOf)->ArgNames({"item", "open"})->Args({0, 0})->Args({0, 1})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
