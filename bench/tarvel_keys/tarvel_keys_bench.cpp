// What a key costs in Tarvel's patch list of 1000 patches, with and without drawing the display, and what a frame
// of the list and of an item editor costs. The disk is BENCH_DISK0 (a description of 1000 patches), the images
// are in BENCH_ELF_DIR.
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

std::unique_ptr<Phone> tarvel_phone() {
  Phone::Options options;
  if (const char* dir = std::getenv("BENCH_ELF_DIR")) options.elf_dir = dir;
  if (const char* disk = std::getenv("BENCH_DISK0")) options.disk0 = disk;
  auto phone = std::make_unique<Phone>(options);
  phone->log.set_quiet(true);
  phonesim::attach_screens(*phone);
  require_setup(phone->start("Tarvel", std::nullopt) && !phone->faulted(), "Tarvel not placed");
  phone->run(1);
  require_setup(static_cast<phonesim::Ui*>(phone->screens())->top() != nullptr, "Tarvel opened no patch list");
  return phone;
}

void tap(Phone& phone, int key) {
  phone.key(fw::kKeyPressed, key);
  phone.key(fw::kKeyReleased, key);
}

void redraw(Phone& phone) {
  static_cast<phonesim::Ui*>(phone.screens())->changed();
  benchmark::DoNotOptimize(phone.screens()->frame().pixels);
}

// Down through the list; it comes round from the last patch to the first, so every key moves.
void KeyOnPatchList(benchmark::State& state) {
  auto phone = tarvel_phone();
  for (auto _ : state) tap(*phone, fw::kKeyDown);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyOnPatchList);

void KeyAndFrameOnPatchList(benchmark::State& state) {
  auto phone = tarvel_phone();
  for (auto _ : state) {
    tap(*phone, fw::kKeyDown);
    benchmark::DoNotOptimize(phone->screens()->frame().pixels);
  }
}
BENCHMARK(KeyAndFrameOnPatchList);

// A frame of the patch list, and of the first patch's item editor.
void FrameOf(benchmark::State& state) {
  auto phone = tarvel_phone();
  if (state.range(0)) tap(*phone, fw::kKeyEnter);
  for (auto _ : state) redraw(*phone);
}
BENCHMARK(FrameOf)->ArgNames({"editor"})->Arg(0)->Arg(1);

// Typing into a value line of the item editor: every key parses the line into the item on redraw.
void KeyInItemEditor(benchmark::State& state) {
  auto phone = tarvel_phone();
  tap(*phone, fw::kKeyEnter);
  for (auto _ : state) tap(*phone, fw::kKeyDown);
}
BENCHMARK(KeyInItemEditor);

}  // namespace

BENCHMARK_MAIN();
