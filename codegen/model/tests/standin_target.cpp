// The stand-in for code selection and emission: it writes a short trace.
#include "codegen/model/tests/standin_target.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "codegen/model/bsr.h"
#include "codegen/model/ops.h"
#include "codegen/model/iset.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/simplify.h"
#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/alert.h"
#include "common/vector.h"

// Returns one steering object made with new on first use and never deleted, so it outlives every
// static destructor. Its hooks (statement, place, label, reserve, bytes) and values
// (template_extra, save_bytes) are read by the functions below at the moment they run.
standin_steering &standin_steer() {
  static standin_steering &steering = *new standin_steering();
  return steering;
}

// Holds everything out_printf writes while capture is on. It only grows, so a caller that checks
// output clears it first.
std::string &standin_output() {
  static std::string text;
  return text;
}

// Assembler lines pass through unchanged, and every other tree goes through tree_simplify. A null
// tree also reaches tree_simplify, because the OP_ASM test needs a node.
tree_node *cgen_split_tree(tree_node *t) { return t && t->op == OP_ASM ? t : tree_simplify(t); }

namespace {

// capture picks where out_printf writes. template_extra is the largest steering value seen since
// the last counter reset. processor comes from the first chip option. selected is the psect chosen
// last, and written is the psect printed last, which lets emit_psect skip a repeat.
struct standin_state {
  bool capture;
  uint32_t template_extra;
  std::string processor;
  std::string selected = "text";
  std::string written;
};
// Same allocate-once pattern as standin_steer; standin_reset overwrites the contents but keeps the
// object.
standin_state &st() {
  static standin_state &state = *new standin_state();
  return state;
}

// Any kind not listed falls to "bss". Data with Q_CONST set goes to "const", so
// psect_name(PSECT_DATA, Q_CONST) gives "const" and psect_name(PSECT_DATA, 0) gives "data".
const char *psect_name(int kind, uint32_t qualifiers) {
  switch (kind) {
    case OUTPUT_FUNCTION_TEXT: return "text";
    case PSECT_DATA: return (qualifiers & Q_CONST) ? "const" : "data";
    case PSECT_IDATA: return "idata";
    case PSECT_STRINGS: return "strings";
    case PSECT_CONST: return "const";
  }
  return "bss";
}

// A data value as text: constants, addresses and their sums.
std::string value_text(const tree_node *t) {
  // A missing operand shows as "?" instead of failing.
  if (!t) return "?";
  switch (t->op) {
    case OP_CONST: return std::to_string(t->value);
    case OP_FCONST: {
      char buffer[40];
      snprintf(buffer, sizeof buffer, "%g", t->fvalue);
      return buffer;
    }
    case OP_ID: return sym_asm_name(t->sym);
    // Address-of and conversion add nothing to the text. An OP_ADD of OP_ADDR(_x) and constant 2
    // therefore prints "_x+2".
    case OP_ADDR: return value_text(t->left);
    case OP_CONV: return value_text(t->left);
    case OP_ADD: return value_text(t->left) + "+" + value_text(t->right);
  }
  // Any other operator prints as its lexeme; an op code past OP_COUNT uses entry 0 so the table is
  // never read out of range.
  return lextab[t->op < OP_COUNT ? t->op : 0];
}

}  // namespace

void standin_capture(bool on) { st().capture = on; }

void standin_reset() {
  bool capture = st().capture;
  // A fresh standin_state would clear capture too, so the flag is saved and put back; only the
  // per-run fields return to their starting values.
  st() = standin_state();
  st().capture = capture;
}

void out_printf(const char *format, ...) {
  // Text longer than the 4095 characters the buffer holds is cut off by vsnprintf.
  char buffer[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Code generated only to be measured writes nothing.
  if (model.output_suppressed) return;
  // With capture on, text collects in standin_output; otherwise it goes straight to stdout.
  if (st().capture)
    standin_output() += buffer;
  else
    fputs(buffer, stdout);
}

// Prints an empty processor name if no chip option was parsed.
void emit_header() { out_printf("\tprocessor\t%s\n", st().processor.c_str()); }
void emit_end() { out_printf("\tend\n"); }

// The first description of the form "<processor>,<figures>..." names the chip.
void emit_parse_chip_option(const char *text) {
  const char *comma = strchr(text, ',');
  // Only the first description counts. Text without a comma, or with any '=', is ignored:
  // "abc,1,2" sets "abc", while "abc=1,2" changes nothing.
  if (!st().processor.empty() || !comma || strchr(text, '=')) return;
  st().processor.assign(text, comma);
}

const char *emit_processor_name() { return st().processor.c_str(); }

// _exit ends the process at once, so atexit handlers and buffered stdio are not flushed.
void prog_interrupt(int) { _exit(151); }

// Every tree fits. A call clobbers what its callee uses (for a call through
// a pointer, what any target uses), as the call pattern of the real half
// says, so that no variable is kept in such a register across it.
bool cgen_match_tree(tree_node *t, uint32_t, regset *) {
  // tree_find gets t both as the tree and as the context, so each call found adds to that top
  // statement's RS_USED set. The callback returns false for every node.
  tree_find(t, t, [](tree_node *n, void *statement) {
    if (n->op != OP_CALL) return false;
    const regset *clobbered = nullptr;
    // A direct call to a function symbol takes the callee's used_regs. Any other callee expression
    // takes the registers of its targets, read from the pointer operand when it is a dereference.
    if (n->left && n->left->op == OP_ID && n->left->sym && type_is_function(n->left->sym->type))
      clobbered = n->left->sym->used_regs;
    else if (n->left)
      clobbered = sym_targets_regs(n->left->op == OP_DEREF ? n->left->left->targets : n->left->targets);
    // A callee with no register set adds nothing.
    if (!clobbered) return false;
    tree_node *s = static_cast<tree_node *>(statement);
    // The set is made only when the first clobbering call is found, then widened by union, so
    // several calls add up.
    if (!s->sets[RS_USED]) s->sets[RS_USED] = iset_alloc();
    iset_union(s->sets[RS_USED], clobbered);
    return false;
  });
  // Always reports a match, whatever the rule word and register set.
  return true;
}

void cgen_report_uncovered(tree_node *) { msg(712); }
const tree_node *cgen_failed_node() { return nullptr; }
bool cgen_search_exhausted() { return false; }

// Null statements are skipped before the hook, so hooks never see null.
void cgen_statement(tree_node *t, int) {
  if (!t) return;
  if (standin_steer().statement) standin_steer().statement(t);
  // Keeps the maximum, so several statements in one function leave the largest steering value
  // until cgen_reset_function_counters.
  if (standin_steer().template_extra > st().template_extra) st().template_extra = standin_steer().template_extra;
  tree_node *call = t;
  while (call && call->op != OP_CALL && op_is_binary(call->op)) call = call->right;
  if (call && call->op == OP_CALL) {
    bsr_call_entry(call);
    bsr_call_exit(call);
  }
  // Writes one line per statement. An init of size 2 with constant 5 gives "\tdata2\t5"; a
  // numbered label 3 gives "l3:"; assembler text is copied as is; any other statement becomes a
  // comment naming its operator.
  if (t->op == OP_INIT) {
    out_printf("\tdata%u\t%s\n", tree_size(t), value_text(t->left).c_str());
  } else if (t->op == OP_LABEL && t->left && t->left->op == OP_ID) {
    out_printf("%s:\n", sym_asm_name(t->left->sym));
  } else if (t->op == OP_LABEL && t->left && t->left->op == OP_CONST) {
    out_printf("l%d:\n", t->left->value);
  } else if (t->op == OP_ASM) {
    out_printf("%s\n", t->text ? t->text : "");
  } else {
    out_printf("\t; %s\n", lextab[t->op < OP_COUNT ? t->op : 0]);
  }
}

void cgen_emit_tree(tree_node *t, int flag) { cgen_statement(t, flag); }
// Pairs with cgen_statement: this clears the running maximum that cgen_template_extra reports.
void cgen_reset_function_counters() { st().template_extra = 0; }
uint32_t cgen_template_extra() { return st().template_extra; }

// Without a place hook an empty vector is returned.
vec *emit_place_variables() { return standin_steer().place ? standin_steer().place() : vec_new_default(); }
bool emit_repin_stack() { return true; }
bool emit_stack_outgrew_place() { return false; }
void emit_write_placement() {}

void emit_function_entry(int16_t, symbol *f) {
  // The function takes its save_bytes from steering, and bsr_forget is called with every bit set
  // before the entry line.
  f->save_bytes = standin_steer().save_bytes;
  bsr_forget(~0u);
  out_printf("\t; entry of %s\n", sym_asm_name(f));
}
void emit_function_exit(int16_t, uint32_t, uint32_t, symbol *) { out_printf("\treturn\n"); }

// Only records the choice; nothing is written until emit_psect runs with a null name.
void emit_select_psect(int kind, uint32_t qualifiers) { st().selected = psect_name(kind, qualifiers); }
void emit_psect_for_data(symbol *, int kind, uint32_t qualifiers) { emit_select_psect(kind, qualifiers); }

// A null name means the recorded selection. A name equal to the last one written is skipped unless
// force is set, so two data labels in a row print "\tpsect\tdata" once.
void emit_psect(const char *name, int force) {
  std::string chosen = name ? name : st().selected;
  if (!force && chosen == st().written) return;
  st().written = chosen;
  out_printf("\tpsect\t%s\n", chosen.c_str());
}

void emit_line_directive(int line, const char *file, int) { out_printf("\tline\t%d\t; %s\n", line, file ? file : ""); }
void emit_reset_free_regs() { rset_reset_free_regs(sym_current_function()); }

// Order: hook, psect, global line for externs, then the label. Afterwards the symbol is marked
// SYM_DEFINED.
void emit_label(symbol *s) {
  if (standin_steer().label) standin_steer().label(s);
  emit_psect(nullptr, 0);
  if (s->sclass == SC_EXTERN) out_printf("\tglobal\t%s\n", sym_asm_name(s));
  out_printf("%s:\n", sym_asm_name(s));
  s->flags |= SYM_DEFINED;
}

void emit_variable(symbol *s) {
  // Functions get no storage here.
  if (type_is_function(s->type)) return;
  emit_psect(nullptr, 0);
  if (s->sclass == SC_EXTERN) out_printf("\tglobal\t%s\n", sym_asm_name(s));
  // An absolute variable is placed with equ at its decimal address; any other reserves its type
  // size with ds.
  if (s->flags & SYM_ABSOLUTE) {
    out_printf("%s\tequ\t%lu\n", sym_asm_name(s), (unsigned long)s->address);
  } else {
    out_printf("%s:\n\tds\t%u\n", sym_asm_name(s), type_size(s->type));
  }
  s->flags |= SYM_DEFINED;
}

void emit_reserve(uint32_t bytes) {
  if (standin_steer().reserve) standin_steer().reserve(bytes);
  // Only the low 16 bits of the count are written, and zero writes nothing: 0x10004 gives "ds 4",
  // and 0x10000 gives no line.
  if (bytes & 0xffff) out_printf("\tds\t%u\n", bytes & 0xffff);
}

void emit_global_equ(symbol *s) {
  out_printf("\tglobal\t%s\n", sym_asm_name(s));
  // Unlike emit_variable, the address here is printed in hex, and only for an absolute extern; the
  // global line is written every time.
  if ((s->flags & SYM_ABSOLUTE) && s->sclass == SC_EXTERN)
    out_printf("%s\tequ\t0x%lX\n", sym_asm_name(s), (unsigned long)s->address);
}

void emit_db_string(const uint8_t *bytes, uint32_t length) {
  if (standin_steer().bytes) standin_steer().bytes(bytes, length);
  std::string line = "\tdb\t";
  // Each byte prints as a signed value, so 200 prints as -56. Zero length leaves a bare "\tdb\t"
  // line.
  for (uint32_t k = 0; k < length; k++) line += (k ? "," : "") + std::to_string(int8_t(bytes[k]));
  out_printf("%s\n", line.c_str());
}

void emit_float_constant(uint32_t number, const char *text, uint32_t, uint32_t) {
  // Float constants always go to the const psect, under a label made from "e" and their number.
  emit_select_psect(PSECT_CONST, 0);
  emit_psect(nullptr, 0);
  out_printf("e%u\n\tfcf\t%s\n", number, text);
}
