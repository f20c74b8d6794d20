// What the recompiler would run beyond an ARM926EJ-S, refused as the processor refuses it: an undefined
// instruction at its own address. The recompiler's ARMv5TE mode still decodes ARMv6 instructions (REV, UXTB, CPS,
// LDREX...), and it has no ARM926 coprocessors; such a word is translated as a software interrupt with a number of
// its own (kept under the ARM word's condition, so a skipped one stays skipped), which the interrupt's callback
// tells apart from the image's own by the word in memory.
#include <cstring>
#include <deque>
#include <functional>

#include "phonesim/arm/dynarmic_cpu.h"
#include "phonesim/core/hex.h"

namespace phonesim::arm {

namespace {

constexpr std::uint32_t kArmRefusal = 0x0FFFFFFF;  // `swi 0xFFFFFF` under the word's condition
constexpr std::uint16_t kThumbRefusal = 0xDFFF;    // `swi 0xFF`

// Whether the ARM926 has no instruction `word` in ARM state (its architecture is ARMv5TE).
bool arm_refuses(std::uint32_t word) {
  if (word >> 28 == 0xF) {
    // Of the unconditional space ARMv5TE has the preload and the branch with exchange; the coprocessors' are
    // refused with every coprocessor instruction.
    const bool preload = (word & 0x0D70F000u) == 0x0550F000u;
    const bool branch_exchange = (word & 0x0E000000u) == 0x0A000000u;
    return !preload && !branch_exchange;
  }
  // unicorn's ARM926 lets user mode read one coprocessor register, the debug unit's identity (as 0).
  const bool debug_identity = (word & 0x0FFF0FFFu) == 0x0E100E10u;  // mrc p14, 0, Rd, c0, c0, 0
  const bool coprocessor =
      !debug_identity && ((word & 0x0E000000u) == 0x0C000000u || (word & 0x0F000000u) == 0x0E000000u);
  const bool media = (word & 0x0E000010u) == 0x06000010u;          // ARMv6's media instructions: REV, UXTB, SEL...
  const bool exclusive = (word & 0x0F8000F0u) == 0x01800090u;      // LDREX, STREX and their sizes
  const bool long_multiply = (word & 0x0FC000F0u) == 0x00400090u;  // UMAAL, MLS
  const bool wide_move = (word & 0x0FB00000u) == 0x03000000u;      // MOVW, MOVT
  return coprocessor || media || exclusive || long_multiply || wide_move;
}

// Whether the ARM926 has no 16-bit instruction `half` in Thumb state.
bool thumb_refuses(std::uint16_t half) {
  const bool extend = (half & 0xFF00u) == 0xB200u;               // SXTH, SXTB, UXTH, UXTB
  const bool reverse = (half & 0xFF00u) == 0xBA00u;              // REV, REV16, REVSH
  const bool state = (half & 0xFFE0u) == 0xB660u || (half & 0xFFF7u) == 0xB650u;  // CPS, SETEND
  const bool compare_branch = (half & 0xF500u) == 0xB100u;       // CBZ, CBNZ
  const bool if_then = (half & 0xFF00u) == 0xBF00u;              // IT and the hints
  return extend || reverse || state || compare_branch || if_then;
}

// Every coprocessor's instruction faults, the ARM926's user mode having none to offer an image, but for the debug
// unit's identity, which reads as 0.
class RefusingCoprocessor : public Dynarmic::A32::Coprocessor {
 public:
  RefusingCoprocessor(bool debug_unit, std::function<void()> refuse)
      : debug_unit_(debug_unit), refuse_(std::move(refuse)) {}
  std::optional<Callback> CompileInternalOperation(bool, unsigned, Dynarmic::A32::CoprocReg, Dynarmic::A32::CoprocReg,
                                                   Dynarmic::A32::CoprocReg, unsigned) override {
    return refusal();
  }
  CallbackOrAccessOneWord CompileSendOneWord(bool, unsigned, Dynarmic::A32::CoprocReg, Dynarmic::A32::CoprocReg,
                                             unsigned) override {
    return refusal();
  }
  CallbackOrAccessTwoWords CompileSendTwoWords(bool, unsigned, Dynarmic::A32::CoprocReg) override { return refusal(); }
  CallbackOrAccessOneWord CompileGetOneWord(bool two, unsigned opc1, Dynarmic::A32::CoprocReg crn,
                                            Dynarmic::A32::CoprocReg crm, unsigned opc2) override {
    using Dynarmic::A32::CoprocReg;
    if (debug_unit_ && !two && opc1 == 0 && crn == CoprocReg::C0 && crm == CoprocReg::C0 && opc2 == 0)
      return &debug_identity_;
    return refusal();
  }
  CallbackOrAccessTwoWords CompileGetTwoWords(bool, unsigned, Dynarmic::A32::CoprocReg) override { return refusal(); }
  std::optional<Callback> CompileLoadWords(bool, bool, Dynarmic::A32::CoprocReg, std::optional<std::uint8_t>) override {
    return refusal();
  }
  std::optional<Callback> CompileStoreWords(bool, bool, Dynarmic::A32::CoprocReg, std::optional<std::uint8_t>) override {
    return refusal();
  }

 private:
  Callback refusal() {
    return Callback{[](void* self, std::uint32_t, std::uint32_t) -> std::uint64_t {
                      static_cast<RefusingCoprocessor*>(self)->refuse_();
                      return 0;
                    },
                    this};
  }
  bool debug_unit_;
  std::uint32_t debug_identity_ = 0;
  std::function<void()> refuse_;
};

// The word translated in `thumb` state or ARM state: an instruction the ARM926 does not have becomes a refusal.
std::uint32_t as_arm926(std::uint32_t word, bool thumb) {
  if (!thumb) {
    if (!arm_refuses(word)) return word;
    const std::uint32_t condition = word >> 28 == 0xF ? 0xE0000000u : word & 0xF0000000u;
    return condition | kArmRefusal;
  }
  for (int shift : {0, 16})
    if (thumb_refuses(static_cast<std::uint16_t>(word >> shift)))
      word = (word & ~(0xFFFFu << shift)) | (std::uint32_t{kThumbRefusal} << shift);
  return word;
}

}  // namespace

std::shared_ptr<Dynarmic::A32::Coprocessor> refusing_coprocessor(unsigned number, std::function<void()> refuse) {
  return std::make_shared<RefusingCoprocessor>(number == 14, std::move(refuse));
}

bool DynarmicCpu::refused(bool in_thumb) const {
  const Address pc = jit_->Regs()[15] - (in_thumb ? 2 : 4);
  std::uint32_t word = 0;
  if (const std::uint8_t* bytes = host(pc, in_thumb ? 2 : 4)) std::memcpy(&word, bytes, in_thumb ? 2 : 4);
  // The image's own software interrupt, whatever its number, is none of ours; the never condition's space holds
  // none.
  return in_thumb ? (word & 0xFF00u) != 0xDF00u : (word & 0x0F000000u) != 0x0F000000u || word >> 28 == 0xF;
}

std::optional<std::uint32_t> DynarmicCpu::MemoryReadCode(Dynarmic::A32::VAddr at) {
  // Only live code is code: the firmware's addresses, the call's return and retired code fail their fetch.
  Code* code = code_at(at);
  if (!code || !code->live) return std::nullopt;
  if (code->holds_firmware_code && (firmware_code_.count(at) || firmware_code_.count(at + 2))) return std::nullopt;
  const std::uint8_t* bytes = host(at, 4);
  if (!bytes) return std::nullopt;
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  // A block is translated as the processor enters it, in the state it is then in.
  return as_arm926(word, thumb());
}

std::uint64_t DynarmicCpu::GetTicksForCode(bool is_thumb, Dynarmic::A32::VAddr, std::uint32_t instruction) {
  // A Thumb BL pair is two instructions to the ARM926 (and to unicorn's count).
  return is_thumb && instruction > 0xFFFFu ? 2 : 1;
}

}  // namespace phonesim::arm
