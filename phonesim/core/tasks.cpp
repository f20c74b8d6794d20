/*
 * Keeps the tasks that images create, each with a descriptor in its image, an instance the
 * firmware allocates, and handlers for create, message and close. create checks the descriptor,
 * allocates the instance, makes it the queue's current task and runs the create handler at once.
 * Messages and closes are queued on the scheduler and later run through run_image_code, with
 * handling_ naming the task while its handler runs. Tasks sit in tasks_, found through by_id_ and
 * grouped per image in ids_of_image_; create and remove keep the three in step. After image code
 * has run, check_states_and_names closes each task whose instance asks for it and logs name
 * changes.
 */
#include "phonesim/core/tasks.h"

#include <stdexcept>

#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"

namespace phonesim {

namespace {

// Word `index` of a record the firmware keeps, in the layout its images read.
template <typename L>
typename L::word& word_at(void* record, std::size_t index) {
  // `index` counts words of the layout's width: with 4-byte words, index 2 is byte 8.
  return static_cast<typename L::word*>(record)[index];
}

constexpr std::size_t kRootWords = 4;

}  // namespace

Tasks::Tasks(Phone& phone) : phone_(phone) {}

void Tasks::make_records() {
  // Images read the root in place, and only the firmware writes it. The queue record they write as well: an image
  // registers a task by making the queue's first task its current one for the time of the call.
  root_ = phone_.firmware_alloc_read_only(kRootWords * sizeof(fw::word));
  queue_ = phone_.firmware_alloc(kRootWords * sizeof(fw::word));
  if (!root_ || !queue_) throw std::runtime_error("no memory for the firmware's task root");
  // Points the root's queue word at the queue record, so the root is usable as soon as it is made.
  restore_records();
}

void Tasks::restore_records() {
  phone_.in_layout([&]<typename L>() {
    word_at<L>(root_, fw::kRootQueueWord) = static_cast<typename L::word>(phone_.address_of(queue_));
  });
}

fw::word Tasks::root_address() { return phone_.address_of(root_); }

std::u16string_view Tasks::name_of(const Task& task) const {
  return phone_.in_layout([&]<typename L>() -> std::u16string_view {
    using Descriptor = fw::BasicTaskDescriptor<L>;
    auto* descriptor = reinterpret_cast<const Descriptor*>(phone_.memory().host(task.descriptor, sizeof(Descriptor)));
    // A descriptor address that maps to no memory gives an empty name rather than a fault.
    if (!descriptor) return u"";
    const fw::word body = address_field(descriptor->name.body);
    // The name must lie inside the task's own image; its first 16-bit unit is the length.
    if (!task.image->contains(body, 2)) return u"";
    const auto* units = reinterpret_cast<const std::uint16_t*>(phone_.memory().host(body, 2));
    // The length is held to the name's capacity: a length word of 40 with capacity 16 reads 16
    // units.
    const std::size_t length = std::min<std::size_t>(units[0], descriptor->name.capacity);
    if (!task.image->contains(body, (length + 1) * 2)) return u"";
    units = reinterpret_cast<const std::uint16_t*>(phone_.memory().host(body, (length + 1) * 2));
    // The view points into the phone's memory after the length unit; it is not a copy.
    return std::u16string_view(reinterpret_cast<const char16_t*>(units + 1), length);
  });
}

int Tasks::create(fw::word address) {
  Image* image = phone_.caller();
  return phone_.in_layout([&]<typename L>() {
    using Descriptor = fw::BasicTaskDescriptor<L>;
    // The whole descriptor must lie in the calling image, and so must each handler it names.
    if (!image || !image->contains(address, sizeof(Descriptor))) phone_.fail("task descriptor outside the image");
    const auto& descriptor = *reinterpret_cast<const Descriptor*>(phone_.memory().host(address, sizeof(Descriptor)));
    const fw::word oncreate = address_field(descriptor.oncreate);
    for (fw::word handler : {address_field(descriptor.onmessage), oncreate, address_field(descriptor.onclose)})
      if (!image->contains(handler)) phone_.fail("task handler outside the image");
    const std::size_t size = descriptor.instance_size;
    // The instance must hold at least kInstanceWords words of the layout and at most 4096 bytes.
    if (size < fw::kInstanceWords * sizeof(typename L::word) || size > 4096)
      phone_.fail("task instance size " + std::to_string(size));
    void* instance = phone_.firmware_alloc(size);
    // As an allocation that finds no memory: no task, id 0, and the image goes on.
    if (!instance) return 0;
    tasks_.push_back({next_id_++, address, image, address_field(descriptor.onmessage),
                      address_field(descriptor.onclose), instance, phone_.address_of(instance), {}});
    Task& made = tasks_.back();
    // by_id_ keeps an iterator to the new element, which remove later erases through.
    by_id_[made.id] = std::prev(tasks_.end());
    ids_of_image_[image].insert(made.id);
    // The queue's current word names the new instance during its create handler, as the image
    // expects when it registers.
    word_at<L>(queue_, fw::kQueueCurrentWord) = static_cast<typename L::word>(made.instance_address);
    image->call(oncreate, {made.instance_address});
    // The name is read only after the create handler has run, since that handler may fill it in.
    made.name = name_of(made);
    phone_.log.event("task+ " + std::to_string(made.id) + " " + quoted(utf16_to_utf8(made.name)));
    return made.id;
  });
}

Task* Tasks::find(int id) {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &*it->second;
}

bool Tasks::has_tasks(const Image* image) const { return ids_of_image_.count(image) != 0; }

void Tasks::close(int id) {
  Task* task = find(id);
  // A task already closing is not queued again; the close handler runs later, from the scheduler.
  if (!task || task->closing) return;
  task->closing = true;
  phone_.scheduler.soon(nullptr, [this, id] { run_close(id); }, "closes tasks");
}

void Tasks::run_close(int id) {
  Task* task = find(id);
  if (!task) return;
  Image* image = task->image;
  const fw::word onclose = task->onclose, instance = task->instance_address;
  // handling_ names the task whose handler runs, for check_states_and_names; 0 means none.
  handling_ = id;
  phone_.run_image_code(image, [&] { image->call(onclose, {instance}); });
  handling_ = 0;
  // A stopped image's tasks are gone already.
  if (find(id)) {
    phone_.log.event("task- " + std::to_string(id));
    remove(id);
  }
}

void Tasks::remove(int id) {
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return;
  const auto task = found->second;
  phone_.firmware_free(task->instance);
  const auto ids = ids_of_image_.find(task->image);
  // An image's id set is dropped once empty, so has_tasks answers false for it.
  ids->second.erase(id);
  if (ids->second.empty()) ids_of_image_.erase(ids);
  by_id_.erase(found);
  tasks_.erase(task);
}

void Tasks::close_all() {
  // Only queues each close; no handler runs here.
  for (auto& task : tasks_) close(task.id);
}

void Tasks::deliver(Task& task, int message, fw::word submessage, fw::word data0, fw::word data1) {
  phone_.in_layout([&]<typename L>() {
    using Record = fw::BasicMessage<L>;
    // The firmware's record, kept while the handler reads it.
    auto* record = static_cast<Record*>(phone_.firmware_alloc(sizeof(Record)));
    if (!record) return;
    *record = {0, static_cast<std::int16_t>(message), static_cast<typename L::word>(submessage),
               static_cast<typename L::word>(data0), static_cast<typename L::word>(data1)};
    Image* image = task.image;
    const fw::word onmessage = task.onmessage, instance = task.instance_address;
    const fw::word address = phone_.address_of(record);
    handling_ = task.id;
    phone_.run_image_code(image, [&] { image->call(onmessage, {instance, address}); });
    handling_ = 0;
    phone_.firmware_free(record);
  });
}

void Tasks::broadcast(int message, fw::word submessage, fw::word data0, fw::word data1) {
  phone_.scheduler.soon(nullptr, [this, message, submessage, data0, data1] {
    // The ids are copied first because handlers may create or remove tasks; each is looked up
    // again and skipped if gone or closing.
    std::vector<int> ids;
    for (const auto& task : tasks_) ids.push_back(task.id);
    for (int id : ids) {
      Task* task = find(id);
      if (task && !task->closing) deliver(*task, message, submessage, data0, data1);
    }
  }, "broadcasts messages");
}

void Tasks::drop(Image* image) {
  const auto ids = ids_of_image_.find(image);
  if (ids == ids_of_image_.end()) return;
  // Iterates over a copy, since remove erases from this set and may erase the set itself.
  for (int id : std::vector<int>(ids->second.begin(), ids->second.end())) remove(id);
}

void Tasks::check_states_and_names(const std::vector<Image*>& ran) {
  // After one task's handler, as a firmware does: that task alone.
  if (Task* task = find(handling_); task && ran.size() == 1 && ran[0] == task->image)
    return check_state_and_name(*task);
  // Otherwise each image that ran is checked once, with all of its tasks.
  std::set<const Image*> seen;
  for (const Image* image : ran) {
    if (!seen.insert(image).second) continue;
    const auto ids = ids_of_image_.find(image);
    if (ids == ids_of_image_.end()) continue;
    for (int id : ids->second) check_state_and_name(*find(id));
  }
}

void Tasks::check_state_and_name(Task& task) {
  // A stopped image's instance is not read.
  if (task.image->stopped) return;
  const auto state = phone_.in_layout([&]<typename L>() {
    return static_cast<std::int32_t>(word_at<L>(task.instance, fw::kInstanceStateWord));
  });
  // A state word equal to kStateClose queues a close once; the closing flag stops a repeat on
  // later checks.
  if (!task.closing && state == fw::kStateClose) close(task.id);
  const std::u16string_view name = name_of(task);
  if (name != task.name) {
    task.name = name;
    phone_.log.event("name " + std::to_string(task.id) + " " + quoted(utf16_to_utf8(task.name)));
  }
}

}  // namespace phonesim
