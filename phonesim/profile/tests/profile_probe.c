// A phone image for the profile's tests, built with debug information: calls of known counts, code inlined into
// its caller, a loop whose branch back goes to its function's first instruction, and a function that never runs.
typedef unsigned word;

__attribute__((noinline)) static word leaf(word x) { return x * 3 + 1; }

static inline __attribute__((always_inline)) word twice(word x) { return leaf(x) + leaf(x + 1); }

__attribute__((noinline)) static word caller(word n) {
  word sum = 0;
  for (word i = 0; i < n; ++i) sum += twice(i);
  return sum;
}

// Compiled as a loop whose head is the function's entry: each round branches back to it, and is no call.
__attribute__((noinline)) static const char* to_brace(const char* s) {
  while (*s && *s != '{') ++s;
  return s;
}

__attribute__((noinline)) static word seek(word text) {
  return (word)(to_brace((const char*)text) - (const char*)text);
}

__attribute__((noinline)) static word never_called(word x) {
  return x * x + 7;  // never runs
}

static const void* const procedures[] = {caller, never_called, seek};

int main(const char* name, const char* argument) {
  (void)name;
  (void)argument;
  return (int)procedures;
}
