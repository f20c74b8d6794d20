// How the trace shows each firmware service: the frame's table of services (frame/service_table.h) gives its name
// and how each word and the result are written. Only the words a service takes are shown, so that a caller that
// passes spare words (a processor passes its argument registers whether used or not) traces the same.
#pragma once

#include "frame/service_table.h"

namespace phonesim {

using ServiceShape = fw::Service;

// Null for a number no service of the phone has.
inline const ServiceShape* service_shape(unsigned number) { return fw::find_service(number); }

}  // namespace phonesim
