#include "frame/settings_block.h"

#include "frame/services.h"

namespace cfg {

const char* successed_config_filename = "";

namespace {

constexpr int kNoMemory = -2;

int load(const Store& store, const char* path) {
  auto* scratch = static_cast<char*>(fw::malloc(store.size));
  if (!scratch) return kNoMemory;
  unsigned err = 0;
  int result = -1;
  int handle = fw::fopen(path, fw::kOpenRead, store.read_mode, &err);
  if (handle != -1) {
    const int got = fw::fread(handle, scratch, store.size, &err);
    bool accepted = got == static_cast<int>(store.size);
    if (store.exact_length) {
      const int length = fw::lseek(handle, 0, fw::kSeekEnd, &err, &err);
      accepted = accepted && length == static_cast<int>(store.size);
    }
    fw::fclose(handle, &err);
    if (accepted) {
      fw::memcpy(store.block, scratch, store.size);
      result = 0;
    }
  }
  if (result != 0) {
    handle = fw::fopen(path, fw::kOpenCreate, fw::kModeWrite, &err);
    if (handle != -1) {
      const int put = fw::fwrite(handle, store.block, store.size, &err);
      fw::fclose(handle, &err);
      result = put == static_cast<int>(store.size) ? 0 : -1;
    }
  }
  fw::mfree(scratch);
  if (result == 0) successed_config_filename = path;
  return result;
}

}  // namespace

int LoadConfigData(const Store& store, const char* path) { return load(store, path) == 0 ? 0 : -1; }

int InitConfig(const Store& store) {
  // A card file that could not be read for want of memory is still the one in use: the internal disk is not given
  // a file of the block's values in its place.
  const int result = load(store, store.card_path);
  if (result == kNoMemory) return -1;
  return result < 0 ? LoadConfigData(store, store.internal_path) : result;
}

}  // namespace cfg
