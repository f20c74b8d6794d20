#include "phonesim/core/tasks.h"

#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"

namespace phonesim {

namespace {
// A message record stays the firmware's; one per delivery, kept alive while the handlers read it.
struct Delivery {
  fw::Message record;
};
}  // namespace

Tasks::Tasks(Phone& phone) : phone_(phone) { root_[fw::kRootQueueWord] = reinterpret_cast<fw::word>(queue_); }

std::u16string_view Tasks::name_of(const Task& task) const {
  const fw::WideText& record = task.descriptor->name;
  const auto body = reinterpret_cast<fw::word>(record.body);
  if (!task.image->contains(body, 2)) return u"";
  const std::size_t length = std::min<std::size_t>(record.body[0], record.capacity);
  if (!task.image->contains(body, (length + 1) * 2)) return u"";
  return std::u16string_view(reinterpret_cast<const char16_t*>(record.body + 1), length);
}

int Tasks::create(const fw::TaskDescriptor* descriptor) {
  Image* image = phone_.caller();
  if (!image || !image->contains(reinterpret_cast<fw::word>(descriptor), sizeof(*descriptor)))
    phone_.fail("task descriptor outside the image");
  for (auto handler : {reinterpret_cast<fw::word>(descriptor->onmessage), reinterpret_cast<fw::word>(descriptor->oncreate),
                       reinterpret_cast<fw::word>(descriptor->onclose)})
    if (!image->contains(handler)) phone_.fail("task handler outside the image");
  if (descriptor->instance_size < fw::kInstanceWords * sizeof(fw::word) || descriptor->instance_size > 4096)
    phone_.fail("task instance size " + std::to_string(descriptor->instance_size));
  Task task{next_id_++, descriptor, image, {}, {}};
  task.instance.assign((descriptor->instance_size + sizeof(fw::word) - 1) / sizeof(fw::word), 0);
  tasks_.push_back(std::move(task));
  Task& made = tasks_.back();
  queue_[fw::kQueueCurrentWord] = reinterpret_cast<fw::word>(made.instance.data());
  image->call(fw::code(descriptor->oncreate), {phone_.address_of(made.instance.data())});
  made.name = name_of(made);
  phone_.log.event("task+ " + std::to_string(made.id) + " " + quoted(utf16_to_utf8(made.name)));
  return made.id;
}

Task* Tasks::find(int id) {
  for (auto& task : tasks_)
    if (task.id == id) return &task;
  return nullptr;
}

bool Tasks::has_tasks(const Image* image) const {
  for (const auto& task : tasks_)
    if (task.image == image) return true;
  return false;
}

void Tasks::close(int id) {
  Task* task = find(id);
  if (!task || task->closing) return;
  task->closing = true;
  phone_.scheduler.soon(nullptr, [this, id] { run_close(id); });
}

void Tasks::run_close(int id) {
  Task* task = find(id);
  if (!task) return;
  Image* image = task->image;
  const fw::TaskDescriptor* descriptor = task->descriptor;
  const fw::word instance = phone_.address_of(task->instance.data());
  phone_.guest(image, [&] { image->call(fw::code(descriptor->onclose), {instance}); });
  // A stopped image's tasks are gone already.
  if (find(id)) {
    phone_.log.event("task- " + std::to_string(id));
    tasks_.remove_if([id](const Task& t) { return t.id == id; });
  }
}

void Tasks::close_all() {
  for (auto& task : tasks_) close(task.id);
}

void Tasks::broadcast(int message, fw::word submessage, fw::word data0, fw::word data1) {
  phone_.scheduler.soon(nullptr, [this, message, submessage, data0, data1] {
    Delivery delivery{{0, static_cast<std::int16_t>(message), submessage, data0, data1}};
    std::vector<int> ids;
    for (const auto& task : tasks_) ids.push_back(task.id);
    for (int id : ids) {
      Task* task = find(id);
      if (!task || task->closing) continue;
      const fw::word onmessage = fw::code(task->descriptor->onmessage);
      const fw::word instance = phone_.address_of(task->instance.data());
      Image* image = task->image;
      phone_.guest(image, [&] { image->call(onmessage, {instance, phone_.address_of(&delivery.record)}); });
    }
  });
}

void Tasks::drop(Image* image) { tasks_.remove_if([image](const Task& t) { return t.image == image; }); }

void Tasks::check_states_and_names() {
  for (auto& task : tasks_) {
    if (task.image->stopped) continue;
    if (!task.closing && static_cast<std::int32_t>(task.instance[fw::kInstanceStateWord]) == fw::kStateClose)
      close(task.id);
    const std::u16string_view name = name_of(task);
    if (name != task.name) {
      task.name = name;
      phone_.log.event("name " + std::to_string(task.id) + " " + quoted(utf16_to_utf8(task.name)));
    }
  }
}

}  // namespace phonesim
