// The loader: an image placed and its main called, images stopped and freed once none of their code runs, and the
// end of the run.
#include "phonesim/core/phone.h"

#include <unistd.h>

#include <algorithm>

#include "frame/services.h"
#include "phonesim/core/codepages.h"
#include "phonesim/core/hex.h"
#include "phonesim/core/image_places.h"
#include "phonesim/core/phone_parts.h"

namespace phonesim {

void Phone::after_image_code() {
  tasks.check_states_and_names(ran_);
  ran_.clear();
  // Images handed to the free routine are freed only now, when none of their code is running.
  for (const auto& image : images.all())
    if (image->freeing) {
      release_image(image.get());
      return after_image_code();
    }
}

void Phone::stop_image(Image* image, const std::string& what) {
  faulted_ = true;
  image->stopped = true;
  log.event("fault " + image->name + " " + quoted(what));
  // Whatever comes of the fault, the lines that led to it are out.
  log.flush();
  tasks.drop(image);
  image->freeing = true;
}

// What of an image would run after its freeing, as its fault names it: the procedure, and a timer's record.
std::string Phone::left_pending(Image* image) {
  if (const Scheduler::Due* due = scheduler.first_of(image)) {
    const PendingCode& code = due->code;
    if (!code.record) return "a queued procedure still pending: " + function_name(*image, code.procedure);
    std::string record = object_name(*image, code.record);
    if (record.empty()) record = heap.contains(code.record, 1) ? "in a heap block" : "at " + hex(code.record);
    return "a timer still pending: " + function_name(*image, code.procedure) + ", its record " + record;
  }
  for (const auto& [owner, hook] : key_hooks)
    if (owner == image) return "its key hook still installed: " + function_name(*image, hook);
  return {};
}

void Phone::release_image(Image* image) {
  if (!image->stopped) {
    if (tasks.has_tasks(image)) {
      stop_image(image, "image freed while its task runs");
    } else if (const std::string pending = left_pending(image); !pending.empty()) {
      stop_image(image, "image freed with " + pending);
    }
  }
  tasks.drop(image);
  scheduler.forget(image);
  std::erase_if(key_hooks, [image](const auto& hook) { return hook.first == image; });
  for (auto& gone : on_image_gone) gone(image);
  if (screens_) screens_->image_gone(image);
  disks.close_all(image);
  const DeliverableHeap::Held held = heap.release_all(image);
  if (held.blocks && !image->stopped) {
    log.event("leak " + image->name + " " + std::to_string(held.bytes) + " " + std::to_string(held.blocks));
    // Where the blocks were allocated, a line per call, in the order of the places' names: the same on both
    // processors, whose addresses differ.
    std::vector<std::pair<std::string, DeliverableHeap::Amount>> sites;
    for (const auto& [site, amount] : held.by_site)
      sites.emplace_back(site.empty() ? "a call of the firmware's own" : call_place(*image, site), amount);
    std::sort(sites.begin(), sites.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, amount] : sites)
      log.event("allocated " + image->name + " " + std::to_string(amount.bytes) + " " +
                std::to_string(amount.blocks) + " at " + place);
  }
  log.event("free " + image->name);
  images.remove(image);
}

const std::string& Phone::folder_of_image(const std::string& name) const {
  auto holds = [&](const std::string& dir) { return access((dir + "/" + name + ".elf").c_str(), F_OK) == 0; };
  if (!holds(options_.elf_dir))
    for (const std::string& dir : options_.more_elf_dirs)
      if (holds(dir)) return dir;
  return options_.elf_dir;
}

bool Phone::start(const std::string& name, const std::optional<std::string>& argument) {
  std::string why;
  const std::string& folder = folder_of_image(name);
  Image* image = images.place(*processor_, folder, name, why);
  if (!image && why == "no image " + folder + "/" + name + ".elf") {
    // None of the folders holds it: say where the loader looked.
    why = "no image " + name + ".elf in " + options_.elf_dir;
    for (std::size_t i = 0; i < options_.more_elf_dirs.size(); ++i)
      why += (i + 1 < options_.more_elf_dirs.size() ? ", " : " or ") + options_.more_elf_dirs[i];
  }
  log.event("start " + name + (argument ? " " + *argument : ""));
  if (!image) {
    faulted_ = true;
    log.event("fault " + name + " " + quoted(why));
    return false;
  }
  image->argument = argument;
  // The loader's texts lie in the phone's memory while main runs.
  char* name_text = copy_to_firmware(*this, name);
  char* argument_text = argument ? copy_to_firmware(*this, from_utf8(*argument)) : nullptr;
  int result = 0;
  run_image_code(image, [&] { result = image->call(image->main, {address_of(name_text), address_of(argument_text)}); });
  firmware_free(name_text);
  if (argument_text) firmware_free(argument_text);
  if (images.holds(image) && !image->stopped) {
    log.event("main " + name + " " + std::to_string(result));
    // The loader frees an image whose main refused to run and left nothing behind.
    if (result != 0 && !tasks.has_tasks(image) && !scheduler.owns_anything(image)) {
      image->freeing = true;
      after_image_code();
    }
  }
  scheduler.drain();
  return true;
}

void Phone::quit() {
  tasks.close_all();
  scheduler.drain();
  // Give queued last procedures and closing timers a minute of phone time.
  constexpr std::uint64_t kSecond = fw::kTicksPerSecond;
  for (std::uint64_t waited = 0; !images.empty() && waited < 60 * kSecond; waited += kSecond) run(kSecond);
  while (!images.empty()) {
    Image* image = images.all().front().get();
    if (!image->stopped && tasks.has_tasks(image)) stop_image(image, "task did not close");
    image->freeing = true;
    after_image_code();
  }
  log.flush();
}

}  // namespace phonesim
