#include "codegen/model/writer.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "codegen/model/args.h"
#include "codegen/model/bsr.h"
#include "codegen/model/callgraph.h"
#include "codegen/model/iset.h"
#include "codegen/model/ops.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/regalloc.h"
#include "codegen/model/regs.h"
#include "codegen/model/stack.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/alloc.h"
#include "common/dag.h"
#include "common/vector.h"

namespace {

template <typename T>
T *item(const vec *v, uint32_t k) {
  return static_cast<T *>(vec_get(v, k));
}

void write_debug_locals(symbol *f) {
  const optim_debug_writer *debug = optim_debug();
  if (!debug || !debug->record || model.output_suppressed) return;
  vec *autos = vec_dup(f->autos);
  stack_sort_locals(autos);
  for (uint32_t k = 0; k < vec_size(autos); k++) debug->record(item<symbol>(autos, k));
  vec_free(autos);
  for (uint32_t k = 0; k < vec_size(f->params); k++) debug->record(item<symbol>(f->params, k));
}

uint32_t log2_of(uint32_t mask) { return mask ? uint32_t(31 - __builtin_clz(mask)) : 0; }

void write_asm_text(tree_node *t) {
  emit_line_directive(t->line, t->file, 0);
  out_printf("%s\n", t->text ? t->text : "");
}

// A call through a function pointer passes its arguments in the pointer's
// parameter area, which is the area its targets share. A pointer that is a
// structure's member is reached through the structure. A pointer with a set
// for each interrupt level it is compiled for names its area once.
void write_pointer_area(ptr_targets *set, std::set<std::string> &written) {
  symbol *p = set->owner;
  ctype *t = p ? type_unqual(p->type) : nullptr;
  while (t && t->kind == TY_ARRAY) t = type_unqual(t->sub);  // a table of them
  if (!t || !((t->kind == TY_POINTER && type_is_function(t->sub)) || t->kind == TY_STRUCT)) return;
  // A function at a fixed address has no area of its own (its area is
  // address 0): the area is that of a function of the program when there
  // is one among the targets.
  symbol *chosen = nullptr;
  for (uint32_t k = 0; k < vec_size(set->targets); k++) {
    symbol *f = item<ptr_targets>(set->targets, k)->owner;
    if (!f || !f->use_count || !type_is_function(f->type) || (f->flags2 & SYM2_REENTRANT)) continue;
    if (!chosen || (chosen->flags & SYM_COMPILER_MADE)) chosen = f;
    if (!(f->flags & SYM_COMPILER_MADE)) break;
  }
  if (!chosen) return;
  symbol *area = sym_param_area(p), *target = sym_param_area(chosen);
  if (!area || !target || !written.insert(sym_asm_name(area)).second) return;
  out_printf("\tglobal\t%s\n%s\tequ\t%s\n", sym_asm_name(area), sym_asm_name(area), sym_asm_name(target));
}

// A pointer another build may give a function: the parameter of a function
// called from outside, whose callers name its area, an object defined in
// another build, and in a library build anything the program can reach (an
// external object, a structure's member). Its area is theirs to name;
// naming it here too would clash with theirs, or send the arguments where
// the function they store does not read them.
bool pointer_set_elsewhere(const symbol *p) {
  if (sym_param_crosses_builds(p)) return true;
  if (p->flags & SYM_DECLARED_ONLY) return true;
  if (!(mode_word & MODE_LIBRARY)) return false;
  return p->sclass != SC_PARAM && p->sclass != SC_AUTO && p->sclass != SC_REGISTER && p->sclass != SC_STATIC;
}

// A pointer called through that reaches no function (one only ever null,
// or the parameter of a function never called) is called to no end: its
// arguments go to the block of a function calling through it (or main's,
// for a structure's member), which that call does not outlive.
void write_targetless_pointer_area(symbol *p) {
  vec *targets = p->targets ? p->targets->targets : nullptr;
  for (uint32_t k = 0; k < vec_size(targets); k++)
    if (type_is_function(item<ptr_targets>(targets, k)->owner->type)) return;
  if (!p->param_area || !p->use_count || pointer_set_elsewhere(p)) return;
  symbol *block = cg_main();
  for (uint32_t k = 0; k < vec_size(p->direct_callers); k++) {
    symbol *caller = item<symbol>(p->direct_callers, k);
    if (caller->ctx && !(caller->flags2 & SYM2_REENTRANT)) {
      block = caller;
      break;
    }
  }
  if (!block) return;
  const char *area = sym_asm_name(p->param_area);
  out_printf("\tglobal\t%s\n%s\tequ\t??%s\n", area, area, sym_level_name(block));
}

int compare_debug_order(const void *pa, const void *pb) {
  symbol *a = *static_cast<symbol *const *>(pa), *b = *static_cast<symbol *const *>(pb);
  bool fa = type_is_function(a->type), fb = type_is_function(b->type);
  if (fa != fb) return fa ? -1 : 1;
  int c = strcasecmp(a->file ? a->file : "", b->file ? b->file : "");
  if (c) return c;
  return (a->line > b->line) - (a->line < b->line);
}

// A function of another build calls what this one passes in its function
// pointer parameters, while the function that called it here is live: to
// the link's call graph, that caller calls the targets (the other build's
// function has its block where this build's never are).
void write_calls_through_crossing_pointers() {
  vec *functions = optim_functions();
  for (uint32_t k = 0; k < vec_size(functions); k++) {
    symbol *h = item<symbol>(functions, k);
    if (!h->cg) continue;
    vec *edges = h->cg->node->edges;
    for (uint32_t e = 0; e < vec_size(edges); e++) {
      dag_edge *edge = item<dag_edge>(edges, e);
      symbol *g = cg_symbol(edge->target);
      if (!(edge->flags & EDGE_CALL) || !g || g->ctx) continue;
      vec *targets = ptr_crossing_call_targets(g);
      for (uint32_t n = 0; n < vec_size(targets); n++) {
        symbol *f = item<symbol>(targets, n);
        if (!f->use_count) continue;
        char *caller = str_dup(sym_level_name(h));
        out_printf("\tFNCALL\t%s,%s\n", caller, sym_level_name(f));
        xfree(caller);
      }
      vec_free(targets);
    }
  }
}

}  // namespace

void write_function(symbol *f) {
  uint32_t level = cg_level_mask();
  if (!f || !f->cg || !(f->cg->flags & CG_FUNCTION)) return;
  bool reentrant = f->flags2 & SYM2_REENTRANT;
  if (f->levels_written && reentrant) return;
  if (!reentrant && level > 1 && !(f->levels_written & level) && !(type_qualifiers(f->type) & Q_INTERRUPT)) {
    // Where it is also active below this level, the linker lays this
    // level's copy out under the interrupt level's root only.
    uint32_t n = log2_of(level);
    uint32_t word = f->ctx ? f->ctx->levels : f->levels_entry;
    for (uint32_t d = 1; level >> d; d++)
      if (word & (1u << (n - d))) out_printf("\tglobal\tintlevel%u\n\tFNBREAK\t%s,intlevel%u\n", d, sym_level_name(f), d);
  }
  if ((f->levels_written & level) || (f->flags2 & SYM2_INLINE)) return;
  f->levels_written |= level;
  // A function not copied per level keeps one name: it is written once.
  bool plain = !*sym_level_prefix(f);
  if (plain && f->cg->plain_written) return;
  if (plain) f->cg->plain_written |= level;
  if ((f->flags & SYM_ABSOLUTE) && (f->flags & SYM_COMPILER_MADE)) return;
  char *level_name = str_dup(sym_level_name(f));
  if (strcmp(level_name, sym_asm_name(f)) != 0) out_printf("\tglobal\t%s\n", level_name);
  if (!f->ctx) {
    bool declared_only = f->flags & SYM_DECLARED_ONLY;
    if (!model.output_suppressed && !reentrant && (f->params_size || stack_autos_part(f))) {
      out_printf("\tFNSIZE\t%s,%u,%u\n", level_name, stack_autos_part(f), f->params_size);
      // One declared only gets its areas with its globals below: twice
      // would define them twice.
      if (!declared_only) stack_write_pinned_areas(f, level_name, true);
    }
    if (!declared_only) {
      xfree(level_name);
      return;
    }
  }
  emit_global_equ(f);
  if (!reentrant) {
    out_printf("\tglobal\t??%s\n", level_name);
    out_printf("\tglobal\t?%s\n", level_name);
    stack_write_pinned_areas(f, level_name, false);
  }
  // A library function an object compiled on its own has a copy of under
  // a name of its own: the module's assembly still names it and its areas
  // as written, within the object.
  if ((f->flags & SYM_LIBRARY) && (mode_word & MODE_SEPARATE) && f->ctx && strcmp(f->key, f->name) != 0 &&
      strcmp(level_name, f->name) == 0)
    out_printf("%s\tequ\t%s\n?%s\tequ\t?%s\n??%s\tequ\t??%s\n", f->key, f->name, f->key, f->name, f->key, f->name);
  if (!f->ctx) {
    xfree(level_name);
    return;
  }
  const optim_debug_writer *debug = optim_debug();
  f->flags2 &= ~SYM2_NOT_WRITTEN;
  if (debug && debug->open_function) debug->open_function(f);
  write_debug_locals(f);
  symbol *saved = sym_current_function();
  sym_set_current_function(f);
  rset_temps_reset(TEMPS_FUNCTION);
  iset_clear(rset_function_used());
  emit_reset_free_regs();
  emit_select_psect(OUTPUT_FUNCTION_TEXT, type_qualifiers(f->type));
  emit_psect(nullptr, 0);
  emit_line_directive(f->line, f->file, 1);
  const char *name = sym_asm_name(f);
  if (!model.output_suppressed) out_printf("\t__size_of%s\tequ\t__end_of%s-%s\n", name, name, name);
  emit_function_entry(f->param_reg, f);
  write_function_code(f->ctx, RA_OUTPUT);
  if (!model.output_suppressed && !reentrant)
    out_printf("\tFNSIZE\t%s,%u,%u\n", level_name, stack_autos_part(f), f->params_size);
  int end_line = f->ctx->alloc ? f->ctx->alloc->end_line : f->line;
  if (debug && debug->close_function) debug->close_function(f, end_line, f->autos_size);
  if (!model.output_suppressed) out_printf("; =============== function %s ends ============\n\n", name);
  emit_line_directive(end_line, f->file, 0);
  out_printf("\tsignat\t%s,%u\n", name, unsigned(sym_signature(f)));
  sym_set_current_function(saved);
  xfree(level_name);
}

void write_function_code(func_ctx *ctx, int mode) {
  if (!ctx) return;
  if (!ctx->alloc) ra_build(ctx);
  ra_function *ra = ctx->alloc;
  symbol *f = ctx->function;
  bool silent = model.output_suppressed;
  if (mode != RA_OUTPUT) model.output_suppressed = true;
  uint32_t nb = vec_size(ra->blocks), nv = vec_size(ra->vars);
  int32_t last = -1;
  for (uint32_t k = 0; k < nb; k++)
    if (!item<ra_block>(ra->blocks, k)->removed) last = int32_t(k);
  std::vector<uint32_t> saved_regs(nv);
  // A parameter that arrives in a register but is kept in memory is put
  // there first thing after the function's label (before the first block's
  // loads), before anything can use the register.
  bool params_pending = f && f->reg_params && vec_size(f->reg_params);
  auto store_params = [&]() {
    params_pending = false;
    for (uint32_t k = 0; k < vec_size(f->reg_params); k++) {
      symbol *p = item<symbol>(f->reg_params, k);
      // One with no memory slot is not read before it is written: what
      // arrived is dead.
      if (!p->reg || (p->flags2 & SYM2_IN_REGISTER) || !(p->flags2 & SYM2_IN_MEMORY)) continue;
      tree_node *t = tree_make(OP_ASSIGN, tree_ident(p), tree_reg_ident(p, p->reg), p->type);
      cgen_statement(t, 0);
      tree_free(t);
    }
  };
  for (uint32_t k = 0; k < nb; k++) {
    ra_block *b = item<ra_block>(ra->blocks, k);
    if (b->removed) continue;
    bsr_current = b->bank.entry;
    bsr_changed = 0;
    std::vector<symbol *> loads;
    for (uint32_t v = 0; v < nv; v++) {
      ra_record &r = b->records[v];
      if (!r.reg) continue;
      symbol *s = r.sym;
      if (s->reg != r.reg && !model.output_suppressed && ra_tracking_comments())
        out_printf("; %s allocated to %s\n", sym_asm_name(s), register_name(r.reg));
      saved_regs[v] = s->reg;
      s->reg = r.reg;
      if (r.flags & RA_LOAD)
        loads.push_back(s);
      else
        s->flags2 |= SYM2_REG_HELD | SYM2_IN_REGISTER;
      iset_subtract(rset_free_regs(), rset_of(r.reg));
    }
    // What the block loads comes after its labels, where every way into the
    // block passes (the function's own label first of all).
    bool entered = false;
    auto enter = [&]() {
      entered = true;
      if (params_pending) store_params();
      for (symbol *s : loads) {
        sym_load_reg(s);
        s->flags2 |= SYM2_REG_HELD | SYM2_IN_REGISTER;
      }
    };
    // Stores precede a final jump: code after it would run on one path at
    // most.
    tree_node *jump = ra_final_jump(b);
    auto store_all = [&]() {
      for (uint32_t v = 0; v < nv; v++) {
        ra_record &r = b->records[v];
        if (r.reg && (r.flags & RA_STORE)) sym_store_reg(r.sym);
      }
    };
    for (uint32_t s = 0; s < vec_size(b->statements); s++) {
      tree_node *t = item<tree_node>(b->statements, s);
      if (!entered && t->op != OP_LABEL && t->op != OP_LABEL_EXIT) enter();
      if (t == jump) store_all();
      if (t->op == OP_ASM) {
        if (mode == RA_OUTPUT && !model.output_suppressed) write_asm_text(t);
        // Assembler text may select any bank.
        bsr_forget(~0u);
        continue;
      }
      cgen_statement(t, 0);
    }
    if (!entered) enter();
    if (!jump) store_all();
    for (uint32_t v = 0; v < nv; v++) {
      ra_record &r = b->records[v];
      if (!r.reg) continue;
      r.sym->flags2 &= ~(SYM2_REG_HELD | SYM2_IN_REGISTER);
      r.sym->reg = saved_regs[v];
      iset_union(rset_free_regs(), rset_of(r.reg));
    }
    if (int32_t(k) == last) {
      emit_function_exit(f->param_reg, f->autos_size, f->params_size, f);
      if (!model.output_suppressed) {
        const char *name = sym_asm_name(f);
        out_printf("GLOBAL __end_of%s\n\t__end_of%s:\n", name, name);
      }
    }
    bsr_end_block(&b->bank);
  }
  model.output_suppressed = silent;
}

void sym_load_reg(symbol *s) {
  if (!s || !s->reg) return;
  if (ra_tracking_comments() && !model.output_suppressed) {
    if (s->flags2 & SYM2_IN_REGISTER)
      out_printf(";%s already in %s\n", sym_asm_name(s), register_name(s->reg));
    else
      out_printf("; %s loaded to %s\n", sym_asm_name(s), register_name(s->reg));
  }
  if (s->flags2 & SYM2_IN_REGISTER) return;
  tree_node *t = tree_make(OP_ASSIGN, tree_reg_ident(s, s->reg), tree_ident(s), s->type);
  cgen_statement(t, 0);
  tree_free(t);
  s->flags2 |= SYM2_IN_REGISTER;
}

void sym_store_reg(symbol *s) {
  if (!s || !s->reg) return;
  if (ra_tracking_comments() && !model.output_suppressed)
    out_printf(";%s stored from %s\n", sym_asm_name(s), register_name(s->reg));
  // The variable's own name stands for its memory here, not its register.
  uint32_t held = s->flags2 & SYM2_IN_REGISTER;
  s->flags2 &= ~SYM2_IN_REGISTER;
  tree_node *t = tree_make(OP_ASSIGN, tree_ident(s), tree_reg_ident(s, s->reg), s->type);
  cgen_statement(t, 0);
  tree_free(t);
  s->flags2 |= held;
}

void write_fnalign_lines() {
  vec *pointers = cg_called_pointers();
  for (uint32_t k = 0; k < vec_size(pointers); k++) write_targetless_pointer_area(item<symbol>(pointers, k));
  vec_free(pointers);
  vec *sets = ptr_sets_list();
  std::set<std::string> areas;
  for (uint32_t k = 0; k < vec_size(sets); k++) {
    ptr_targets *set = item<ptr_targets>(sets, k);
    if (set->owner && !set->owner->use_count && !sym_param_crosses_builds(set->owner)) continue;
    write_pointer_area(set, areas);
    if (!cg_aligned_set(set)) continue;
    std::string line;
    const char *held = nullptr;
    for (uint32_t t = 0; t < vec_size(set->targets); t++) {
      symbol *f = item<ptr_targets>(set->targets, t)->owner;
      if (!cg_aligned_member(f)) continue;
      const char *name = sym_level_name(f);
      if (line.empty()) {
        if (!held) {
          held = name;
          continue;
        }
        line = std::string("\tFNALIGN\t") + held;
      }
      line += std::string(",") + name;
      if (line.size() >= FNALIGN_LINE_LIMIT) {
        out_printf("%s\n", line.c_str());
        line.clear();
        held = name;
      }
    }
    if (!line.empty()) out_printf("%s\n", line.c_str());
  }
}

void write_debug_records(const std::vector<allocation_entry> &order) {
  const optim_debug_writer *debug = optim_debug();
  if (!debug || !debug->record) return;
  vec *all = vec_new_default();
  for (const allocation_entry &e : order)
    if (type_is_function(e.f->type) && (e.f->flags2 & SYM2_NOT_WRITTEN)) vec_push(all, e.f);
  for (uint8_t which = OBJ_CONST; which <= OBJ_UNINITIALISED; which++) vec_append(all, optim_object_list(which));
  vec_sort(all, compare_debug_order);
  for (uint32_t k = 0; k < vec_size(all); k++) debug->record(item<symbol>(all, k));
  vec_free(all);
}

void write_call_graph() {
  write_calls_through_crossing_pointers();
  if (!ra_saw_nonreentrant_code()) return;
  cg_set_level_mask(1);
  if (symbol *main = cg_main(); main && cg_write_fncalls(main)) out_printf("\tFNROOT\t%s\n", sym_level_name(main));
  vec *groups = cg_level_groups();
  for (uint32_t g = 0; g < vec_size(groups); g++) {
    level_group *group = item<level_group>(groups, g);
    cg_set_level_mask(cg_group_mask(group));
    bool any = false;
    for (uint32_t r = 0; r < vec_size(group->roots); r++) {
      symbol *root = item<symbol>(group->roots, r);
      if (!cg_write_fncalls(root) || !cg_group_is_root(group)) continue;
      out_printf("\tFNCALL\tintlevel%u,%s\n", group->level, sym_level_name(root));
      any = true;
    }
    if (any) out_printf("\tglobal\tintlevel%u\n\tFNROOT\tintlevel%u\n", group->level, group->level);
  }
  cg_set_level_mask(1);
}

// Each level's copies of two functions carry the edge under that level's
// names; a function of no plain copy (all of a library's are copies when
// it has no main) is named only so.
void write_argument_edges() {
  vec *list = cg_argument_edge_list();
  std::set<std::string> written;
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *f = item<symbol>(list, k);
    if (f->flags2 & SYM2_REENTRANT) continue;
    for (uint32_t p = 0; p < vec_size(f->cg->partners); p++) {
      symbol *partner = item<symbol>(f->cg->partners, p);
      uint32_t levels = f->levels_called & partner->levels_called;
      if (!levels) levels = 1;
      for (uint32_t level = 0; level < 32; level++) {
        if (!(levels & (1u << level))) continue;
        cg_set_level_mask(level ? 1u << level : 0);
        std::string line = std::string("\tFNARG\t") + sym_level_name(f) + "," + sym_level_name(partner) + "\n";
        if (written.insert(line).second) out_printf("%s", line.c_str());
      }
    }
  }
  cg_set_level_mask(0);
}
