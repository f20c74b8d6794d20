// The firmware's task registry: tasks made from descriptors, messages handed to every task in order of creation,
// task names as the outside task manager reads them, and closing. Descriptors are read in the image's layout;
// instances, the task root and message records lie in the phone's memory, where the image can reach them.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

class Phone;
struct Image;

struct Task {
  int id;
  fw::word descriptor;  // in the image
  Image* image;
  fw::word onmessage, onclose;
  void* instance;  // the firmware's block
  fw::word instance_address;
  std::u16string name;  // as last logged
  bool closing = false;
};

class Tasks {
 public:
  explicit Tasks(Phone& phone);
  // The firmware's task root and queue record, made once the phone's memory is there: they exist from the start,
  // so no image's use of the heap can leave the firmware without them.
  void make_records();
  // The root's word an image may only read, as the firmware keeps it: an image that wrote there leaves no trace for
  // the next one.
  void restore_records();

  // Service 0x107: the create handler has run when this returns the id; 0 when there is no memory for the task.
  int create(fw::word descriptor);
  // Service 0x1FC: the close handler runs later.
  void close(int id);
  void close_all();
  // Service 0x100: every task's handler gets it after the current work, the sender's too.
  void broadcast(int message, fw::word submessage, fw::word data0, fw::word data1 = 0);
  // Hands one message to one task's handler now, in a message record of the firmware's.
  void deliver(Task& task, int message, fw::word submessage, fw::word data0, fw::word data1);
  // Removes an image's tasks without running their handlers (the image was stopped).
  void drop(Image* image);
  // After deliverable code of `ran` ran: closes their tasks that asked to be, logs names that changed. After a
  // task's handler that task alone is looked at, elsewhere the tasks of the images that ran: a task's state and name
  // are its image's to write, and the cost of a call stays that of what it ran, however many tasks there are.
  void check_states_and_names(const std::vector<Image*>& ran);

  Task* find(int id);
  const std::list<Task>& all() const { return tasks_; }
  bool has_tasks(const Image* image) const;
  fw::word root_address();
  // The name record's text, as far as it lies in the image (read in place: this runs after every handler).
  std::u16string_view name_of(const Task& task) const;

 private:
  void run_close(int id);
  void check_state_and_name(Task& task);
  void remove(int id);
  Phone& phone_;
  std::list<Task> tasks_;  // in the order of creation
  std::unordered_map<int, std::list<Task>::iterator> by_id_;
  std::unordered_map<const Image*, std::set<int>> ids_of_image_;
  int next_id_ = 1;
  int handling_ = 0;  // the task whose handler runs, if any
  // The firmware's task root and its queue record, in the phone's memory.
  void* root_ = nullptr;
  void* queue_ = nullptr;
};

}  // namespace phonesim
