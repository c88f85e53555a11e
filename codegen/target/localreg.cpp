// The target's answers to the register allocation of variables and to
// parameter passing (declared in target_services.h). They stand apart from
// the tree queries of local.cpp so that the model's tests can steer them
// while asking the target's own tree queries.
#include "codegen/model/ptrtargets.h"
#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/types.h"

namespace {

// Class bits of pointer targets that matter for keeping a pointer in FSRs.
constexpr uint32_t TARGET_BITS_RAM_ONLY_MASK = 0x70001;
constexpr uint32_t TARGET_BANKED_RAM = 0x20000;
constexpr uint32_t TARGET_PROGRAM_OR_FAR = 0xC0000;

}  // namespace

// The first byte parameter travels in W, but not into a function called
// through a pointer: the indirect call needs W for the jump.
uint32_t local_param_reg(symbol *param, uint32_t index) {
  const symbol *f = param->owner;
  if (f && ((f->flags & SYM_CALLED_INDIRECTLY) || !type_is_function(f->type))) return 0;
  return index == 0 && type_size(param->type) == 1 ? uint32_t(REG_WREG) : 0u;
}

uint32_t local_reg_class_for(symbol *s, regset *set) {
  // Fixed objects and objects reached through pointers stay in memory.
  if (s->flags2 & (SYM2_FIXED | SYM2_ADDRESS_TAKEN)) return 0;
  ctype *type = s->type;
  switch (type_size(type)) {
    case 1: return rclass_pick(set, REG_CLASS_FIRST + 10);
    case 2: {
      ctype *plain = type_unqual(type);
      bool data_pointer = plain && plain->kind == TY_POINTER && !type_is_function(plain->sub) && s->targets;
      bool banked_pointer =
          data_pointer && (s->targets->class_bits & TARGET_BITS_RAM_ONLY_MASK) == TARGET_BANKED_RAM;
      if (banked_pointer) return rclass_pick(set, REG_CLASS_FIRST + 7);
      // A pointer to data memory that the code reads or writes through is
      // worth most in a pair, where each access uses it as it is.
      bool walked = data_pointer && !(s->targets->class_bits & TARGET_PROGRAM_OR_FAR) &&
                    (s->flags2 & SYM2_WALKED);
      if (uint32_t pair = walked ? rclass_pick(set, REG_CLASS_FIRST + 7) : 0) return pair;
      return rclass_pick(set, REG_CLASS_FIRST + 8);
    }
    case 4: return rclass_pick(set, REG_CLASS_FIRST + 9);
  }
  return 0;
}

// A pointer in an FSR pair is used where it is; anywhere else each access
// through it first copies it into a pair, as dear as loading it.
bool local_reg_used_in_place(uint32_t reg) { return reg == REG_FSR0 || reg == REG_FSR1 || reg == REG_FSR2; }
