// The phone put together: its parts made and taken down, and deliverable code run under the processor's containment.
#include "phonesim/core/phone.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "phonesim/trace/trace.h"

namespace phonesim {

namespace {

Phone* the_phone = nullptr;

}  // namespace

Phone::Phone(const Options& options)
    : processor_(options.processor(*this)),
      log(scheduler.now_ref()),
      disks(options.disk0, options.disk4),
      tasks(*this),
      options_(options),
      phone_words_(processor_->records_in_phone_words()) {
  the_phone = this;
  heap.set_memory(&processor_->memory());
  devices.family = options.family;
  set_date(std::time(nullptr));
  register_services();
  if (options.trace) {
    trace_ = std::make_unique<Trace>(log, *this);
  }
  heap.on_refused = [this](std::size_t size, Image* owner) {
    log.event("nomem " + (owner ? owner->name : std::string("phone")) + " " + std::to_string(size));
  };
  // Deliverable code that does not return within this much real time is stopped, so the phone never hangs.
  std::chrono::milliseconds image_code_limit{10'000};
  if (const char* limit = std::getenv("PHONESIM_GUEST_LIMIT_MS"))
    image_code_limit = std::chrono::milliseconds(std::atoll(limit));
  processor_->set_time_limit(image_code_limit);
  scheduler.set_busy_limit(image_code_limit, [this] { return caller(); },
                           [this](Image* image, const std::string& what) {
                             stop_image(image, "keeps the phone busy: " + what + " without end");
                             after_image_code();
                           });
}

Phone::~Phone() {
  screens_.reset();
  for (auto& [block, size] : firmware_memory_) memory().release(memory().host(block, size));
  firmware_memory_.clear();
  log.flush();
  if (the_phone == this) the_phone = nullptr;
}

Phone& Phone::current() { return *the_phone; }

void Phone::run_image_code(Image* image, const std::function<void()>& code) {
  if (!image || image->stopped) return;
  if (!stack_.empty()) {
    // Nested (a create handler inside main): faults unwind to the outermost call.
    ran_.push_back(image);
    stack_.push_back(image);
    code();
    stack_.pop_back();
    return;
  }
  for (auto& publish : before_image_code) publish();
  stack_.assign(1, image);
  ran_.assign(1, image);
  const std::string what = processor_->run_contained(code);
  Image* culprit = stack_.back();
  stack_.clear();
  if (!what.empty()) stop_image(culprit, what);
  after_image_code();
}

}  // namespace phonesim
