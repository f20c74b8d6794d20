// A tiny phone image for the processor's tests: main hands out a table of procedures, each of which leaves its
// code in one way (a software interrupt, a firmware routine, a nested call) or misuses the phone.
typedef unsigned word;
typedef word (*procedure)(word);

static int starts = 40;  // a global: each placed copy counts its own starts

static word six_arguments(word a, word b, word c, word d, word e, word f) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f;
}

__attribute__((naked, noinline)) static word thumb_interrupt(word x) {
  (void)x;
  __asm__ volatile("swi 0x42\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word arm_interrupt(word x) {
  (void)x;
  __asm__ volatile("swi 0x8014\n bx lr");
}

// Asks the firmware, which calls back into six_arguments before it answers.
static word nested(word x) { return thumb_interrupt(x) + 1; }

static word call_firmware(word address) { return ((procedure)address)(5) + 1; }

static word write_to(word address) {
  *(volatile word*)address = 1;
  return 0;
}

static word recurse(word depth) {
  volatile char frame[512];
  frame[0] = (char)depth;
  return depth == 0 ? frame[0] : recurse(depth - 1) + frame[0];
}

__attribute__((naked, noinline)) static word undefined_instruction(word x) {
  (void)x;
  __asm__ volatile(".inst.n 0xde00\n bx lr");
}

static word forever(word x) {
  volatile word spin = x;
  for (;;) ++spin;
  return spin;
}

// Asks the firmware without end: the routine at `address`, or the software interrupt where it is 0.
static word ask_forever(word address) {
  for (;;) address ? ((procedure)address)(0) : thumb_interrupt(0);
  return 0;
}

// The processor's setup as an operating system would change it: the memory's (the control coprocessor's system
// control, translation table base and domain access registers, each set to the argument), and the state register's
// mode, interrupt masks and flags.
__attribute__((naked, noinline, target("arm"))) static word write_system_control(word bits) {
  (void)bits;
  __asm__ volatile("mcr p15, 0, r0, c1, c0, 0\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word write_translation_base(word base) {
  (void)base;
  __asm__ volatile("mcr p15, 0, r0, c2, c0, 0\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word write_domains(word domains) {
  (void)domains;
  __asm__ volatile("mcr p15, 0, r0, c3, c0, 0\n bx lr");
}

// Asks for supervisor mode with interrupts masked and sets every flag; answers the state register it then has.
__attribute__((naked, noinline, target("arm"))) static word seize_processor(word x) {
  (void)x;
  __asm__ volatile("msr cpsr_f, #0xF0000000\n msr cpsr_c, #0xD3\n mrs r0, cpsr\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word state_register(word x) {
  (void)x;
  __asm__ volatile("mrs r0, cpsr\n bx lr");
}

// A store, then a thousand rounds of a loop and a software interrupt: none of them runs if the store stops the image.
static word store_then_ask(word address) {
  *(volatile word*)address = 1;
  for (volatile int round = 0; round < 1000; ++round) {
  }
  return thumb_interrupt(0);
}

// Instructions an ARM926 does not have (ARMv6's, the exclusive load) or refuses in user mode (the coprocessors'),
// first in each procedure; then the same kind under a condition that fails, which runs as no instruction.
__attribute__((naked, noinline, target("arm"))) static word arm_reverse(word x) {
  (void)x;
  __asm__ volatile(".inst 0xe6bf0f30\n bx lr");  // rev r0, r0
}

__attribute__((naked, noinline, target("arm"))) static word arm_extend(word x) {
  (void)x;
  __asm__ volatile(".inst 0xe6ef0070\n bx lr");  // uxtb r0, r0
}

__attribute__((naked, noinline, target("arm"))) static word arm_exclusive_load(word x) {
  (void)x;
  __asm__ volatile(".inst 0xe19d0f9f\n bx lr");  // ldrex r0, [sp]
}

__attribute__((naked, noinline, target("arm"))) static word arm_read_identity(word x) {
  (void)x;
  __asm__ volatile("mrc p15, 0, r0, c0, c0, 0\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word arm_read_debug(word x) {
  (void)x;
  __asm__ volatile("mrc p14, 0, r0, c0, c0, 0\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static word arm_skipped(word x) {
  (void)x;
  // revne; then strdne r2, r3, [r0], -pc, whose register offset the manual leaves unpredictable.
  __asm__ volatile("cmp r0, r0\n .inst 0x16bf0f30\n mcrne p15, 0, r0, c1, c0, 0\n .inst 0x10002dff\n mov r0, #7\n"
                   " bx lr");
}

__attribute__((naked, noinline)) static word thumb_reverse(word x) {
  (void)x;
  __asm__ volatile(".inst.n 0xba00\n bx lr");  // rev r0, r0
}

__attribute__((naked, noinline)) static word thumb_extend(word x) {
  (void)x;
  __asm__ volatile(".inst.n 0xb2c0\n bx lr");  // uxtb r0, r0
}

__attribute__((naked, noinline)) static word thumb_interrupts_off(word x) {
  (void)x;
  __asm__ volatile(".inst.n 0xb672\n bx lr");  // cpsid i
}

// The never condition's space, where ARMv5TE has no software interrupt.
__attribute__((naked, noinline, target("arm"))) static word arm_never_interrupt(word x) {
  (void)x;
  __asm__ volatile(".inst 0xffffffff\n bx lr");
}

static const void* const procedures[] = {
    six_arguments, thumb_interrupt, arm_interrupt, nested, call_firmware, write_to, recurse, undefined_instruction,
    forever, write_system_control, write_translation_base, write_domains, seize_processor, state_register,
    ask_forever, store_then_ask, arm_reverse, arm_extend, arm_exclusive_load, arm_read_identity, arm_read_debug,
    arm_skipped, thumb_reverse, thumb_extend, thumb_interrupts_off, arm_never_interrupt,
};

int main(const char* name, const char* argument) {
  (void)name;
  if (argument) return ++starts + argument[0];
  return (int)procedures;
}
