// How the trace shows each firmware service: its name and how each argument and the result are written.
#pragma once

namespace phonesim {

// One letter per argument, then the result's letter after a '='.
//   d  signed decimal            x  hexadecimal               t  8-bit text (phone code page), quoted
//   w  wide text record, quoted  p  address, by where it lies  v  a word that may be a number or an address
//   f  a heap block the call freed
// Only the arguments a service is given by contract are shown, so that a caller that passes spare words (a
// processor passes its argument registers whether used or not) traces the same.
struct ServiceShape {
  unsigned number;
  const char* name;
  const char* shape;
};

// Null for a number no service of the phone has.
const ServiceShape* service_shape(unsigned number);

}  // namespace phonesim
