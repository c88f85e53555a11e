// The PIC32 family.
#include <cstring>

#include "symconv/machine.h"
#include "symconv/sdb.h"
#include "symconv/type.h"

namespace {

// Every register is 4 bytes with no component parts; entry 0 is left empty.
const machine_register registers[] = {
    {"", 0, {}},   {"zero", 4, {}}, {"at", 4, {}}, {"v0", 4, {}}, {"v1", 4, {}}, {"a0", 4, {}}, {"a1", 4, {}},
    {"a2", 4, {}}, {"a3", 4, {}},   {"t0", 4, {}}, {"t1", 4, {}}, {"t2", 4, {}}, {"t3", 4, {}}, {"t4", 4, {}},
    {"t5", 4, {}}, {"t6", 4, {}},   {"t7", 4, {}}, {"s0", 4, {}}, {"s1", 4, {}}, {"s2", 4, {}}, {"s3", 4, {}},
    {"s4", 4, {}}, {"s5", 4, {}},   {"s6", 4, {}}, {"s7", 4, {}}, {"t8", 4, {}}, {"t9", 4, {}}, {"k0", 4, {}},
    {"k1", 4, {}}, {"gp", 4, {}},   {"sp", 4, {}}, {"s8", 4, {}}, {"ra", 4, {}},
};

const char *const flags[] = {"GLOBOPT", "AUTOSTATIC", "IEEE_DBL", nullptr};

// Unlike the PIC10/12/16 table, i and ux are 4 bytes and there is no 3-byte m type; d is 4 bytes,
// the same as f.
const machine_basic basics[] = {
    {"i", 4, TC_SIGNED},    {"s", 2, TC_SIGNED},    {"c", 1, TC_SIGNED},    {"l", 4, TC_SIGNED}, {"ui", 4, TC_UNSIGNED},
    {"us", 2, TC_UNSIGNED}, {"uc", 1, TC_UNSIGNED}, {"ul", 4, TC_UNSIGNED}, {"f", 4, TC_FLOAT},  {"d", 4, TC_FLOAT},
    {"x", 2, TC_SIGNED},    {"ux", 4, TC_UNSIGNED}, {"b", 0, TC_BIT},       {"v", 0, TC_VOID},
};

// Here const uses letter 'C' with bit 0x1.
const machine_qualifier qualifiers[] = {
    {"const", 'C', 0x1},  {"volatile", 'V', 0x2}, {"interrupt", 'I', 0x10}, {"persistent", 'S', 0x20},
    {"fast", 'T', 0x100}, {"sfr", 'X', 0x200},    {"cp0", 'W', 0x400},      {nullptr, 0, 0},
};

// Case-sensitive prefix test: only names starting with "32MX" match.
bool match(const char *name) { return !strncmp(name, "32MX", 4); }

bool resolve(sdb_record *var, sdb_record *scope, uint32_t *address, uint32_t *segment) {
  switch (var->kind) {
    case SDB_REG:
      // A register variable's address is its value minus one, so a value of 5 gives 4; values
      // below 1 leave it unresolved.
      if (var->value < 1) return false;
      *address = uint32_t(var->value - 1);
      return true;
    default:
      // Other kinds go to the common resolver with null area prefixes, so autos and params come
      // from the func scope's frame bases.
      return machine_resolve_common(var, scope, nullptr, nullptr, address, segment);
  }
}

// Every enum gets the same size and sign codes, whatever its values.
void enum_layout(sdb_record *e) {
  e->size_code = 4;
  e->sign_code = 1;
}

}  // namespace

// Pointers are 4 bytes; line entries step by 2 addresses and a function's last line covers 4.
const machine_desc machpic32_desc = {
    "machpic32", machine_true, registers, sizeof registers / sizeof registers[0], flags, match,
    basics, sizeof basics / sizeof basics[0], resolve,
    machine_type_size, machine_pointer_4, enum_layout, machine_empty_text,
    qualifiers, 2, 4, 0,
};
