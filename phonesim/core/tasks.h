// The firmware's task registry: tasks made from descriptors, messages handed to every task in order of creation,
// task names as the outside task manager reads them, and closing.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

class Phone;
struct Image;

struct Task {
  int id;
  const fw::TaskDescriptor* descriptor;
  Image* image;
  std::vector<fw::word> instance;
  std::u16string name;  // as last logged
  bool closing = false;
};

class Tasks {
 public:
  explicit Tasks(Phone& phone);

  // Service 0x107: the create handler has run when this returns the id.
  int create(const fw::TaskDescriptor* descriptor);
  // Service 0x1FC: the close handler runs later.
  void close(int id);
  void close_all();
  // Service 0x100: every task's handler gets it after the current work, the sender's too.
  void broadcast(int message, fw::word submessage, fw::word data0, fw::word data1 = 0);
  // Removes an image's tasks without running their handlers (the image was stopped).
  void drop(Image* image);
  // After deliverable code ran: closes tasks that asked to be, logs names that changed.
  void check_states_and_names();

  Task* find(int id);
  const std::list<Task>& all() const { return tasks_; }
  bool has_tasks(const Image* image) const;
  fw::word root_address() { return reinterpret_cast<fw::word>(root_); }
  // The name record's text, as far as it lies in the image (read in place: this runs after every handler).
  std::u16string_view name_of(const Task& task) const;

 private:
  void run_close(int id);
  Phone& phone_;
  std::list<Task> tasks_;
  int next_id_ = 1;
  // The firmware's task root and queue record, words as the frame expects them.
  fw::word queue_[4] = {};
  fw::word root_[4] = {};
};

}  // namespace phonesim
