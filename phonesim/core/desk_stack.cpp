/*
 * Defines the per-thread DeskStack, zeroed at compile time and needing no constructor.
 */
#include "phonesim/core/desk_stack.h"

namespace phonesim {

constinit thread_local DeskStack DeskStack::stack_{};

}  // namespace phonesim
