// A phone with the editor's folder, the settings image allocated, and helpers to find what the reader built.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/services.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/stored_settings.h"
#include "phonesim/testing/test_phone.h"

namespace tarvel::testing {

inline const std::string kDescription = "0:\\Misc\\Patches\\ptc\\configs.txt";
inline std::string settingsFile(const std::string& name) { return "0:\\Misc\\Patches\\ptc\\" + name; }

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize)); }
  void TearDown() override {
    freeCatalogue();
    patch_n = 0;
    PTCFG_CUR = 0;
    while (editItemList) popItemStack();
    fw::mfree(ptc_buf);
    ptc_buf = nullptr;
    // Whatever the model allocated must have been given back.
    EXPECT_EQ(phone.phone().heap.release_all(nullptr).blocks, 0u);
  }

  void describe(const std::string& text) { phone.put(kDescription, text); }
  // Reads `text` as the whole description; the first patch.
  PatchConfig* read(const std::string& text) {
    describe(text);
    EXPECT_EQ(readConfig(0), 1);
    return ptcfgtop;
  }

  static PatchItem* item(ItemLevel& level, const char* label) {
    for (PatchItem* i = level.items; i; i = i->next)
      if (std::strcmp(i->name, label) == 0) return i;
    return nullptr;
  }
  template <typename T>
  static T& data(ItemLevel& level, const char* label) {
    PatchItem* i = item(level, label);
    if (!i) throw std::runtime_error(std::string("no item ") + label);
    return *static_cast<T*>(i->data);
  }
  // Runs `action` with its nth allocation failing, for n = 1, 2, ..., and `check(n, refused)` after each run (refused:
  // the failure was reached), until a run that reached no failure.
  template <typename Action, typename Check>
  void failEachAllocation(Action action, Check check) {
    auto& heap = phone.phone().heap;
    bool refused = false;
    heap.on_refused = [&refused](std::size_t, phonesim::Image*) { refused = true; };
    for (unsigned n = 1;; ++n) {
      refused = false;
      heap.fail_at(n);
      action();
      heap.fail_at(0);
      check(n, refused);
      if (!refused) break;
    }
    heap.on_refused = nullptr;
  }

  static int count(const ItemLevel& level) {
    int n = 0;
    for (PatchItem* i = level.items; i; i = i->next) ++n;
    return n;
  }

  phonesim::testing::TestPhone phone;
};

}  // namespace tarvel::testing
