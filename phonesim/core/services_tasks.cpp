// Tasks, messages, timers, queued procedures, the scheduler lock and pop-ups.
#include <algorithm>
#include <map>
#include <memory>

#include "frame/services.h"
#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"

namespace phonesim {

namespace {

constexpr int kMsgSettingsChanged = 1009;
constexpr int kMsgInterProcess = 1010;

// The log's view of a broadcast's data word.
std::string describe_data(Phone& phone, const Args& a, int message, word data) {
  // For a settings change the data word is taken as an 8-bit text and logged quoted.
  if (message == kMsgSettingsChanged) return quoted(to_utf8(a.text(3)));
  // An inter-process message with data 0 falls through and logs as the number 0.
  if (message == kMsgInterProcess && data != 0) {
    // Addressee, sender and the number, in words of the sender's layout.
    word record[3] = {};
    // Each word is read at the layout's width and widened into `record`, so what follows works the
    // same for every layout.
    phone.in_layout([&]<typename L>() {
      const auto* words = a.ptr<typename L::word>(3, 3 * sizeof(typename L::word));
      std::copy(words, words + 3, record);
    });
    phone.check_memory(record[0], 1, "addressee");
    phone.check_memory(record[1], 1, "sender");
    // A second Args over the record's first two words, under the same service number, lets text()
    // read both names as it reads call arguments.
    Args names(phone, a.number(), record, 2);
    return quoted(to_utf8(names.text(0))) + " " + quoted(to_utf8(names.text(1))) + " " +
           std::to_string(static_cast<std::int32_t>(record[2]));
  }
  // Any other data logs as a signed number: 0xFFFFFFFF logs as -1.
  return std::to_string(static_cast<std::int32_t>(data));
}

// Armed timers by record address, shared by start, stop and the image-gone hook.
struct Timers {
  struct Armed {
    Scheduler::Key key;
    Image* owner;
  };
  // Owner is the image that armed the timer; key cancels its scheduled call.
  std::map<word, Armed> armed;  // by the record's address
  // A timer armed by another image is that image's to stop or restart.
  void check_owner(Phone& p, word timer, const char* what) const {
    auto it = armed.find(timer);
    // Only an armed timer called from an image is checked; an unarmed record passes.
    if (it != armed.end() && p.caller() && it->second.owner != p.caller())
      p.fail(std::string(what) + " of another image's timer");
  }
};

}  // namespace

void register_task_services(Phone& phone) {
  // Its create handler runs before it answers.
  phone.add_service(0x107, [](Phone& p, const Args& a) {
    // Marked as running image code because create calls the task's create handler before returning
    // the id.
    return static_cast<word>(p.tasks.create(a[0]));
  }, RunsImageCode::yes);
  phone.add_service(0x1FC, [](Phone& p, const Args& a) {
    // Only queues the close; the task stays until the scheduler runs its close handler.
    p.tasks.close(a.i32(0));
    return word{0};
  });
  phone.tasks.make_records();
  // The root's queue word is written again before any image code runs.
  phone.before_image_code.push_back([&phone] { phone.tasks.restore_records(); });
  phone.add_slot(0x106, [&phone] { return phone.tasks.root_address(); });
  phone.add_service(0x100, [](Phone& p, const Args& a) {
    // The message is the low 16 bits, sign-extended: 0xFFFF gives -1.
    const int message = static_cast<std::int16_t>(a[1]);
    // Any process other than the broadcast one goes to fail.
    if (a.u32(0) != fw::kBroadcastProcess) p.fail("message to an unknown process");
    p.log.event("send " + std::to_string(message) + " " + std::to_string(a.u32(2)) + " " +
                describe_data(p, a, message, a[3]));
    // Logged now, while delivery waits for the scheduler, so the send appears before any handler
    // runs.
    p.tasks.broadcast(message, a[2], a[3]);
    return word{0};
  });
  // One task runs at a time in phonesim: the lock has nothing to stop.
  phone.add_service(0x146, [](Phone&, const Args&) { return word{0}; });
  phone.add_service(0x147, [](Phone&, const Args&) { return word{0}; });
  phone.add_service(0x171, [](Phone& p, const Args& a) {
    // Everything is copied into the queued call, which runs after this one has returned and `a` is
    // gone.
    const word procedure = a.code(0);
    Image* image = p.caller();
    const word first = a[1], second = a[2];
    p.scheduler.soon(image, [&p, image, procedure, first, second] {
      p.run_image_code(image, [&] { image->call(procedure, {first, second}); });
    }, "queues procedures", {procedure, 0});
    return word{0};
  });
  auto timers = std::make_shared<Timers>();
  phone.add_service(0x4D, [timers](Phone& p, const Args& a) {
    const word timer = a[0];
    // The record is the starter's: a timer on another image's would be stopped at that image's close, or by it.
    if (const Image* owner = p.owner_of(timer); owner && p.caller() && owner != p.caller())
      p.fail("start of a timer on a record of the image " + owner->name);
    // Checks that the address holds a whole timer record before it is armed.
    a.out(0, p.record_size<fw::BasicTimer>());
    const word procedure = a.code(2);
    timers->check_owner(p, timer, "restart");
    // A restart cancels the pending call, so a record has at most one armed at a time.
    if (auto old = timers->armed.find(timer); old != timers->armed.end()) p.scheduler.cancel(old->second.key);
    Image* image = p.caller();
    const Scheduler::Key key = p.scheduler.at(a.u32(1), image, [&p, timers, timer, image, procedure] {
      // The entry is erased before the procedure runs, so the procedure may start the same timer
      // again and keep that new entry.
      timers->armed.erase(timer);
      p.run_image_code(image, [&] { image->call(procedure, {timer}); });
    }, {procedure, timer});
    // Overwrites any earlier key and owner for this record.
    timers->armed[timer] = {key, image};
    return word{0};
  });
  phone.add_service(0x18C, [timers](Phone& p, const Args& a) {
    const word timer = a[0];
    timers->check_owner(p, timer, "stop");
    // Stopping a timer that is not armed only checks the record.
    a.ptr(0, p.record_size<fw::BasicTimer>());
    if (auto old = timers->armed.find(timer); old != timers->armed.end()) {
      p.scheduler.cancel(old->second.key);
      timers->armed.erase(old);
    }
    return word{0};
  });
  // Forgets every timer of an image that is gone, so later owner checks see no stale entry.
  phone.on_image_gone.push_back([timers](Image* image) {
    std::erase_if(timers->armed, [image](const auto& entry) { return entry.second.owner == image; });
  });
  // Both service numbers share one pop-up handler.
  for (unsigned number : {0x148u, 0x4Eu})
    phone.add_service(number, [](Phone& p, const Args& a) {
      p.log.event("popup " + std::to_string(a.i32(0)) + " " + quoted(to_utf8(a.text(1))));
      // With no screens the pop-up is only logged.
      if (p.screens()) p.screens()->popup(a.i32(0), to_utf8(a.text(1)));
      return word{0};
    });
}

}  // namespace phonesim
