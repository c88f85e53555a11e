/*
 * Parses C expressions by recursive descent into trees of pooled expr_node, and owns that pool.
 * The levels nest as parse_comma, parse_assign, parse_cond, parse_binary (precedence climbing on
 * the table's second field), parse_unary, parse_primary and parse_postfix, all reading the shared
 * current token tok and advancing it with lex_next. Depth is bounded twice: nest_enter/nest_leave
 * count recursion in parse_unary, parse_cond and parse_assign, and too_tall checks each newly
 * built tree against the same limit. A failing parser reports, frees the operands it holds and
 * returns nullptr; comparing msg_error_count before and after an operand keeps one fault from
 * being reported twice. Nodes come from calloc'd blocks chained into a free list; expr_free
 * returns whole subtrees, permanent nodes survive it, and expr_release drops every block at once.
 */
#include "parser/expressions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/hash.h"
#include "parser/declarations.h"
#include "parser/exprbuild.h"
#include "parser/icwriter.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/pragmas.h"
#include "parser/printf_check.h"
#include "parser/symbols.h"

// When set, it is called with the callee symbol after each call to a named function has been built
// by parse_call; calls through expressions never reach it.
void (*expr_call_hook)(symbol *callee);

namespace {

// The entry for operator code c sits at c - 60, covering codes 60 to 139; op_table guards that
// range. parse_binary reads the second field as precedence, higher binding tighter: "*" at 26
// groups before "+" at 24.
const op_info table[80] = {
    /* 60 */ {nullptr, 6, 0, 0x200, 7},
    /* 61 */ {"(", 30, 0x2, 0x200, 3},
    /* 62 */ {nullptr, 31, 0, 0, 0},
    /* 63 */ {nullptr, 2, 0, 0, 0},
    /* 64 */ {nullptr, 30, 0x2, 0, 0},
    /* 65 */ {nullptr, 30, 0, 0, 0},
    /* 66 */ {nullptr, 2, 0, 0, 0},
    /* 67 */ {".", 30, 0x2, 0xa00, 2},
    /* 68 */ {nullptr, 30, 0x2, 0, 0},
    /* 69 */ {"*U", 28, 0x1c, 0x3200, 3},
    /* 70 */ {"&U", 28, 0x1c, 0x2200, 4},
    /* 71 */ {"-U", 28, 0x1c, 0x4030, 1},
    /* 72 */ {"+U", 28, 0x1c, 0x4030, 1},
    /* 73 */ {"!", 28, 0x98, 0x2, 6},
    /* 74 */ {"~", 28, 0x18, 0x4020, 1},
    /* 75 */ {nullptr, 28, 0x8, 0, 0},
    /* 76 */ {nullptr, 28, 0x8, 0, 0},
    /* 77 */ {nullptr, 28, 0x8, 0, 0},
    /* 78 */ {nullptr, 28, 0x8, 0, 0},
    /* 79 */ {"#", 28, 0x18, 0x300, 8},
    /* 80 */ {nullptr, 28, 0xa, 0, 0},
    /* 81 */ {"*", 26, 0x16, 0x70, 1},
    /* 82 */ {"&", 17, 0x96, 0x60, 1},
    /* 83 */ {"-", 24, 0x16, 0x7c, 1},
    /* 84 */ {"+", 24, 0x16, 0x74, 1},
    /* 85 */ {"/", 26, 0x52, 0x70, 1},
    /* 86 */ {"%", 26, 0x52, 0x60, 1},
    /* 87 */ {">>", 22, 0x32, 0x4020, 1},
    /* 88 */ {"<<", 22, 0x32, 0x4020, 1},
    /* 89 */ {"<", 20, 0x52, 0x10f8, 6},
    /* 90 */ {">", 20, 0x52, 0x10f8, 6},
    /* 91 */ {"<=", 20, 0x52, 0x10f8, 6},
    /* 92 */ {">=", 20, 0x52, 0x10f8, 6},
    /* 93 */ {"==", 18, 0x92, 0x90f8, 6},
    /* 94 */ {"!=", 18, 0x92, 0x90f8, 6},
    /* 95 */ {"^", 16, 0x92, 0x60, 1},
    /* 96 */ {"|", 15, 0x92, 0x60, 1},
    /* 97 */ {"&&", 14, 0x92, 0x3, 6},
    /* 98 */ {"||", 13, 0x92, 0x3, 6},
    /* 99 */ {"?", 12, 0x1a, 0x2, 2},
    /* 100 */ {":", 6, 0x1a, 0x92f8, 9},
    /* 101 */ {"=", 10, 0x8a, 0x2600, 1},
    /* 102 */ {"=+", 10, 0xa, 0x2434, 1},
    /* 103 */ {"++", 0, 0xa, 0x2434, 1},
    /* 104 */ {"=-", 10, 0xa, 0x2434, 1},
    /* 105 */ {"--", 0, 0xa, 0x2434, 1},
    /* 106 */ {"=*", 10, 0xa, 0x2430, 1},
    /* 107 */ {"=/", 10, 0x4a, 0x2030, 1},
    /* 108 */ {"=%", 10, 0x4a, 0x2020, 1},
    /* 109 */ {"=>>", 10, 0xa, 0x2020, 1},
    /* 110 */ {"=<<", 10, 0xa, 0x2020, 1},
    /* 111 */ {"=&", 10, 0x8a, 0x2420, 1},
    /* 112 */ {"=^", 10, 0x8a, 0x2420, 1},
    /* 113 */ {"=|", 10, 0x8a, 0x2420, 1},
    /* 114 */ {",", 7, 0x2, 0x200, 7},
    /* 115 */ {";", 7, 0x2, 0x200, 2},
    /* 116 */ {nullptr, 0, 0x11, 0, 0},
    /* 117 */ {nullptr, 0, 0x11, 0, 0},
    /* 118 */ {nullptr, 0, 0x1, 0, 0},
    /* 119 */ {nullptr, 0, 0x11, 0, 0},
    /* 120 */ {nullptr, 0, 0x1, 0, 0},
    /* 121 */ {"..", 0, 0, 0, 0},
    /* 122 */ {")", 0, 0, 0x200, 7},
    /* 123 */ {"$U", 0, 0, 0x200, 7},
    /* 124 */ {"$", 0, 0x2, 0x2, 7},
    /* 125 */ {"->", 0, 0x12, 0x880, 2},
    /* 126 */ {nullptr, 0, 0x2, 0x480, 7},
    /* 127 */ {nullptr, 0, 0x1, 0, 0},
    /* 128 */ {nullptr, 0, 0x11, 0, 0},
    /* 129 */ {"(.", 0, 0, 0x200, 3},
    /* 130 */ {"(1", 30, 0, 0x200, 3},
    /* 131 */ {"(2", 30, 0, 0x200, 3},
    /* 132 */ {"(3", 30, 0, 0x200, 3},
    /* 133 */ {"(4", 30, 0, 0x200, 3},
    /* 134 */ {"$UE", 0, 0, 0x200, 7},
    /* 135 */ {":=", 10, 0x8a, 0xf00, 1},
    /* 136 */ {"#T", 28, 0x18, 0x300, 8},
    /* 137 */ {nullptr, 0, 0x11, 0, 0},
    /* 138 */ {nullptr, 0, 0, 0, 0},
    /* 139 */ {nullptr, 0, 0, 0, 0},
};

// Node pool: blocks of nodes; free nodes have op 0 and chain through `right`.
std::vector<expr_node *> blocks;
// Nodes per block: each block refills the free list with this many nodes.
constexpr size_t kBlock = 1024;
// Head of the free list; empty means the next expr_new allocates a new block.
expr_node *free_nodes;

// The levels call each other in a cycle (parentheses, conditional arms, subscripts and arguments
// restart at the top), so each is declared before its first use.
expr_node *parse_comma(int ctx);
expr_node *parse_assign(int ctx);
expr_node *parse_cond(int ctx);
expr_node *parse_unary(int ctx, bool addr_operand);

// The code generator reads a tree by recursion, to a depth of 1000: a chain
// of operators builds a tree as deep as it is long (a+b+c+... is a left
// spine), so a taller tree is refused here, where its line is known, with
// room left for the conversions written around it.
int max_tree_height() { return nest_limit(NEST_EXPRESSION); }

// Height of the tree, counted no further than the limit plus one (so the
// walk itself stays shallow). The ":" of a "?" counts with it: a chain of
// conditionals that the code generator reads (two levels each, to 1000)
// stays within the limit.
int tree_height(const expr_node *e, int room) {
  // A null pointer, a free node or a spent budget all count as zero, so the walk never goes deeper
  // than the room it was given.
  if (!e || e->op == 0 || room <= 0) return 0;
  int arity = op_arity(e->op);
  int own = e->op == OP_COLON ? 0 : 1;
  int h = 0;
  // An OP_FCONST holds text rather than a left child, so its left field is never followed.
  if (arity >= 1 && e->op != OP_FCONST) h = tree_height(e->left, room - own);
  // A binary node takes the taller of its two sides. Example: a ? b : c is QUEST(c, COLON(a, b));
  // the leaves give 1, COLON adds 0 and QUEST adds 1, for a height of 2.
  if (arity == 2) h = std::max(h, tree_height(e->right, room - own));
  return h + own;
}

// True (after message 295) when the tree grew past what can be read back.
bool too_tall(const expr_node *e) {
  // The room passed is the limit plus one, so any tree taller than the limit measures exactly
  // limit + 1; with a limit of 1000, a chain 5000 deep is walked only 1001 levels and refused.
  if (tree_height(e, max_tree_height() + 1) <= max_tree_height()) return false;
  msg(MSG_EXPRESSION_TOO_DEEP, max_tree_height());
  return true;
}

// Returns the code itself for the eighteen operators parse_binary folds and 0 for every other
// token, which ends the folding loop.
int binary_op(int code) {
  switch (code) {
    case OP_MUL: case OP_AND: case OP_SUB: case OP_ADD: case OP_DIV: case OP_MOD:
    case OP_SHR: case OP_SHL: case OP_LT: case OP_GT: case OP_LE: case OP_GE:
    case OP_EQ: case OP_NE: case OP_XOR: case OP_OR: case OP_LAND: case OP_LOR:
      return code;
    default:
      return 0;
  }
}

// Only OP_ASG_ADD and OP_ASG_SUB are accepted below OP_ASG_MUL; from there through OP_ASG_OR the
// whole range counts.
bool is_assign_op(int code) {
  return code == OP_ASSIGN || code == OP_ASG_ADD || code == OP_ASG_SUB ||
         (code >= OP_ASG_MUL && code <= OP_ASG_OR);
}

// Recursion here is for right operands of a higher precedence only: its
// depth is bounded by the precedence levels; nesting goes through
// parse_unary, which counts it.
expr_node *parse_binary(int ctx, int min_prec) {
  // The left operand comes first; each pass of the loop folds one operator onto it.
  expr_node *l = parse_unary(ctx, false);
  for (;;) {
    int op = binary_op(tok.code);
    if (!op) break;
    int prec = table[op - 60].prec;
    // An operator weaker than min_prec is left for the caller. The right operand is parsed at prec
    // + 1, so equal precedence associates to the left: in a - b - c, the second "-" stops the
    // inner call and the outer loop builds (a - b) - c.
    if (prec < min_prec) break;
    // In CTX_ADDRESS a "^" ends the expression unread, for the caller to handle.
    if (ctx == CTX_ADDRESS && op == OP_XOR) break;
    lex_next();
    // Counting before the operand shows afterwards whether its failure has already been reported.
    uint32_t errors = msg_error_count();
    expr_node *r = parse_binary(ctx, prec + 1);
    if (!r) {
      // A missing operand is a syntax error unless its fault was reported.
      if (l && msg_error_count() == errors) msg(MSG_EXPRESSION_SYNTAX);
      expr_free(l);
      l = nullptr;
      break;
    }
    l = expr_build(op, l, r);
    // Each fold deepens the left spine by one, so the height is checked after every operator.
    if (too_tall(l)) {
      expr_free(l);
      l = nullptr;
      break;
    }
  }
  return l;
}

// Both arms nest a level deeper: a?b:c?d:e is a tree as deep as it is long.
expr_node *parse_cond_arms(int ctx, expr_node *c) {
  // Consumes the "?".
  lex_next();
  uint32_t errors = msg_error_count();
  // The middle arm is a full comma expression in normal context, since it is closed by ":" rather
  // than by the caller's delimiter.
  expr_node *a = parse_comma(CTX_NORMAL);
  // A missing ":" drops both the condition and the middle arm.
  if (tok.code != OP_COLON) {
    if (msg_error_count() == errors) msg(MSG_EXPRESSION_SYNTAX);
    expr_free(c);
    expr_free(a);
    return nullptr;
  }
  lex_next();
  // The third arm is another conditional, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
  expr_node *b = parse_cond(ctx);
  expr_node *arms = expr_build(OP_COLON, a, b);
  if (!arms) {
    expr_free(c);
    return nullptr;
  }
  // The tree is QUEST(condition, COLON(middle, last)).
  expr_node *e = expr_build(OP_QUEST, c, arms);
  if (too_tall(e)) {
    expr_free(e);
    return nullptr;
  }
  return e;
}

expr_node *parse_cond(int ctx) {
  // 13 is the precedence of "||", the weakest binary operator, so the condition takes every binary
  // operator but no "?", assignment or comma.
  expr_node *c = parse_binary(ctx, 13);
  if (tok.code != OP_QUEST) return c;
  // Each "?" counts as one nesting level; if that is refused, the condition is freed and nothing
  // else is read.
  if (!nest_enter(NEST_EXPRESSION)) {
    expr_free(c);
    return nullptr;
  }
  expr_node *e = parse_cond_arms(ctx, c);
  nest_leave(NEST_EXPRESSION);
  return e;
}

expr_node *parse_assign(int ctx) {
  expr_node *l = parse_cond(ctx);
  // In CTX_INIT an assignment operator is left unread, as is any token that is not one.
  if (ctx == CTX_INIT || !is_assign_op(tok.code)) return l;
  if (!nest_enter(NEST_EXPRESSION)) {
    expr_free(l);
    return nullptr;
  }
  int op = tok.code;
  lex_next();
  uint32_t errors = msg_error_count();
  // Recursing for the right side makes assignment right-associative: a = b = c becomes a = (b =
  // c).
  expr_node *r = parse_assign(ctx);
  nest_leave(NEST_EXPRESSION);
  // The nesting level is left before building, and a missing right operand is reported only when
  // nothing else was reported for it.
  if (!r && l && msg_error_count() == errors) msg(MSG_EXPRESSION_SYNTAX);
  expr_node *e = expr_build(op, l, r);
  if (too_tall(e)) {
    expr_free(e);
    return nullptr;
  }
  return e;
}

expr_node *parse_comma(int ctx) {
  expr_node *e = parse_assign(ctx);
  // In these contexts a comma separates arguments, enumerators or items and is left for the
  // caller.
  bool comma_ends = ctx == CTX_ARG || ctx == CTX_ENUM || ctx == CTX_ADDRESS || ctx == CTX_INIT;
  while (!comma_ends && tok.code == OP_ARGSEP) {
    lex_next();
    uint32_t errors = msg_error_count();
    expr_node *r = parse_assign(ctx);
    if (!r) {
      if (msg_error_count() == errors) msg(MSG_EXPRESSION_SYNTAX);
      expr_free(e);
      return nullptr;
    }
    // The chain leans left: a, b, c becomes COMMA(COMMA(a, b), c), one level per comma.
    e = expr_build(OP_COMMA, e, r);
    if (too_tall(e)) {
      expr_free(e);
      return nullptr;
    }
  }
  return e;
}

// Returns the tag of a plain struct or union value; any pointer level or nonzero kind after
// type_strip gives nullptr.
symbol *struct_tag_of(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind || s.ptr || (s.code != TC_STRUCT && s.code != TC_UNION)) return nullptr;
  return s.base;
}

}  // namespace

// Builds DOT(e, MEMBER m) for member m of tag. When m->link is not tag, m may belong to an
// anonymous member: the first SF_ANON_MEMBER entry whose struct's member table maps m's name to m
// itself gets its own DOT, and the search repeats inside that struct. For struct { struct { int x;
// }; } s, s.x becomes DOT(DOT(s, anon), x). If none matches, m is selected directly.
expr_node *expr_select_member(expr_node *e, symbol *tag, symbol *m) {
  if (m->link != tag) {
    for (symbol *a = tag->first; a; a = a->next) {
      if (!(a->flags & SF_ANON_MEMBER)) continue;
      symbol *inner = struct_tag_of(a->type);
      if (!inner || !inner->members) continue;
      // The lookup must return m itself, not just a member of the same name, so a like-named
      // member of another anonymous member is not taken.
      if (hash_lookup(inner->members, m->name) == m) {
        expr_node *leaf = expr_new(OP_MEMBER);
        leaf->sym = a;
        leaf->ordinal = a->ordinal;
        leaf->type = a->type;
        expr_node *d = expr_new(OP_DOT);
        d->left = e;
        d->right = leaf;
        d->type = a->type;
        return expr_select_member(d, inner, m);
      }
    }
  }
  expr_node *leaf = expr_new(OP_MEMBER);
  leaf->sym = m;
  leaf->ordinal = m->ordinal;
  leaf->type = m->type;
  expr_node *d = expr_new(OP_DOT);
  d->left = e;
  d->right = leaf;
  d->type = m->type;
  return d;
}

namespace {

expr_node *member_access(expr_node *e, bool through_pointer) {
  // The flag is set only for the lex_next that reads the member name.
  sym_want_member = true;
  lex_next();
  sym_want_member = false;
  if (tok.code != T_IDENT) {
    msg(MSG_EXPECTED_MEMBER_NAME);
    expr_free(e);
    return nullptr;
  }
  // The name is copied before lex_next replaces tok.
  std::string name = tok.text;
  lex_next();
  // A null operand still has its member name consumed, so parsing resumes after it with no second
  // message.
  if (!e) return nullptr;
  if (through_pointer) {
    // An array operand decays to a pointer to its first element, as
    // everywhere else: items->b is items[0].b.
    e = expr_decay(e);
    if (!type_is_pointer(e->type)) {
      msg(MSG_NOT_A_POINTER);
      expr_free(e);
      return nullptr;
    }
    // p->m is read as (*p).m.
    e = expr_build(OP_DEREF, e, nullptr);
    if (!e) return nullptr;
  }
  symbol *tag = struct_tag_of(e->type);
  if (!tag) {
    msg(MSG_MEMBER_OF_NON_STRUCT);
    expr_free(e);
    return nullptr;
  }
  // A tag that is declared but not defined has no members to select.
  if (!(tag->flags & SF_DEFINED)) {
    msg(MSG_STRUCT_NOT_DEFINED, tag->name);
    expr_free(e);
    return nullptr;
  }
  // No message is issued here when the member is not found.
  symbol *m = sym_member_find(tag, name.c_str());
  if (!m) {
    expr_free(e);
    return nullptr;
  }
  return expr_select_member(e, tag, m);
}

expr_node *parse_call(expr_node *fn) {
  lex_next();  // "("
  // Only a call by plain identifier has a callee symbol; the interrupt check, the printf checks
  // and the hook skip every other call.
  symbol *callee = fn && fn->op == OP_IDENT ? fn->sym : nullptr;
  // With no function expression, f is a plain int, so the argument list is still read and checked.
  type_t f = fn ? type_strip(fn->type) : type_plain(TC_INT);
  if (fn && f.kind != TK_FUNCTION) {
    // A pointer to a function is dereferenced first, so fp(x) is called as (*fp)(x).
    if (f.ptr && type_strip(type_deref(f)).kind == TK_FUNCTION) {
      fn = expr_build(OP_DEREF, fn, nullptr);
      f = fn ? type_strip(fn->type) : f;
    } else {
      // A callee that is no function is reported but its arguments are still read; f is then no
      // function type, so there is no parameter list and the result type is int.
      msg(MSG_NOT_A_FUNCTION);
    }
  }
  // The role table gives the qualifier bits marking interrupt functions; 0 means none are
  // configured.
  uint32_t intr = qual_roles[ROLE_INTERRUPT];
  if (fn && intr && callee && (callee->type.quals & intr)) msg(MSG_INTERRUPT_CALLED);
  std::vector<expr_node *> args;
  if (tok.code != T_RPAREN) {
    for (;;) {
      expr_node *a = parse_assign(CTX_ARG);
      // A failed argument is kept as null so positions still match parameters; it makes ok false
      // below.
      if (!a) msg(MSG_EXPRESSION_SYNTAX);
      args.push_back(a);
      if (tok.code == OP_ARGSEP) {
        lex_next();
        continue;
      }
      if (tok.code == T_RPAREN) break;
      // The end of a statement, a closing brace or end of file ends the list unread, for the
      // caller to recover from.
      if (tok.code == T_SEMI || tok.code == T_RBRACE || tok.code == T_EOF) break;
      msg(MSG_EXPECTED_COMMA);
      // An argument that could not be read, with no separator after it, read
      // nothing: trying again would report the same two errors for ever.
      if (!a) {
        lex_skip_statement();
        break;
      }
    }
  }
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
  // The arguments are written as a chain as deep as they are many.
  bool ok = fn != nullptr;
  // Example: with a limit of 1000, a call with 1001 arguments is refused.
  if (args.size() > size_t(max_tree_height())) {
    msg(MSG_EXPRESSION_TOO_DEEP, max_tree_height());
    ok = false;
  }
  const param_list *pl = f.kind == TK_FUNCTION ? f.params : nullptr;
  size_t fixed = 0;
  bool variadic = false, void_list = false;
  if (pl) {
    // The last parameter decides the form: f(int, ...) gives variadic with fixed 1; f(void) gives
    // void_list with fixed 0; f(int, char) gives fixed 2.
    const type_t &last = pl->types[pl->count - 1];
    variadic = last.code == TC_ELLIPSIS && !last.ptr && !last.kind;
    void_list = pl->count == 1 && last.code == TC_VOID && !last.ptr && !last.kind;
    fixed = void_list ? 0 : pl->count - (variadic ? 1 : 0);
    // Count mismatches are reported only; the call is still built when every argument converts.
    if (void_list && !args.empty()) msg(MSG_ARGUMENTS_TO_VOID_PARAMETERS);
    else if (!variadic && args.size() > fixed) msg(MSG_TOO_MANY_ARGUMENTS);
    else if (args.size() < fixed) msg(MSG_TOO_FEW_ARGUMENTS);
  }
  for (size_t i = 0; i < args.size(); i++) {
    if (!args[i]) {
      ok = false;
      continue;
    }
    // Fixed parameters convert as if assigned to the parameter type; extra arguments, and all
    // arguments without a prototype, are decayed and given the default promotion.
    if (pl && i < fixed) args[i] = expr_assign_convert(args[i], pl->types[i], false);
    else args[i] = expr_convert(expr_decay(args[i]), expr_argument_promoted(expr_decay(args[i])->type));
    if (!args[i]) ok = false;
  }
  // The format check runs only for an SF_PRINTF callee with a variadic prototype; fixed tells it
  // where the variable arguments begin.
  if (ok && callee && (callee->flags & SF_PRINTF) && variadic)
    printf_check_call(callee, args, fixed);
  else if (ok && callee && (callee->flags & SF_LIBRARY_PRINTF))
    printf_note_unchecked_use(callee);
  if (!ok) {
    expr_free(fn);
    for (expr_node *a : args) expr_free(a);
    return nullptr;
  }
  // The first variable argument is wrapped in OP_VARARG: for f(x, 1, 2) with fixed 1, args[1] is
  // marked.
  if (variadic && args.size() > fixed) args[fixed] = expr_build(OP_VARARG, args[fixed], nullptr);
  expr_node *list;
  if (args.empty()) {
    list = expr_new(OP_NOARGS);
  } else {
    list = args[0];
    // The list leans left, ARGSEP(ARGSEP(a0, a1), a2), which is why the argument count is bounded
    // by the height limit.
    for (size_t i = 1; i < args.size(); i++) list = expr_build(OP_ARGSEP, list, args[i]);
  }
  expr_node *call = expr_new(OP_CALL);
  call->left = fn;
  call->right = list;
  call->type = f.kind == TK_FUNCTION ? type_result(f) : type_plain(TC_INT);
  if (callee && expr_call_hook) expr_call_hook(callee);
  return call;
}

bool is_postfix(int code) {
  return code == T_LBRACKET || code == T_LPAREN || code == T_DOT || code == T_ARROW ||
         code == OP_PREINC || code == OP_PREDEC;
}

// a[i] is built as *(a + i); the index may be a full comma expression.
expr_node *subscript(expr_node *a, bool addr_operand) {
  lex_next();  // "["
  expr_node *i = parse_comma(CTX_NORMAL);
  if (tok.code == T_RBRACKET) lex_next();
  else msg(MSG_EXPECTED_RBRACKET);
  if (!a || !i) {
    expr_free(a);
    expr_free(i);
    return nullptr;
  }
  bool a_ptr = type_is_pointer(a->type) || type_is_array(a->type);
  // If only the index is a pointer or array, the operands are swapped, so 2[arr] works like
  // arr[2].
  if (!a_ptr && (type_is_pointer(i->type) || type_is_array(i->type))) std::swap(a, i);
  if (!type_is_integral(i->type)) {
    msg(MSG_INDEX_NOT_INTEGRAL);
    expr_free(a);
    expr_free(i);
    return nullptr;
  }
  type_t at = type_strip(a->type);
  int32_t v;
  if (at.kind == TK_ARRAY && at.count > 0 && expr_const_value(i, &v)) {
    // Only a constant index into an array of known size is checked. As the operand of unary & with
    // no further suffix, the index may equal the count: for int arr[10], &arr[10] passes but
    // arr[10] and &arr[10][0] are reported; negative and larger values always are.
    bool allow_end = addr_operand && !is_postfix(tok.code);
    if (v < 0 || v > at.count || (v == at.count && !allow_end)) msg(MSG_SUBSCRIPT_OUT_OF_RANGE);
  }
  expr_node *sum = expr_build(OP_ADD, a, i);
  return expr_build(OP_DEREF, sum, nullptr);
}

expr_node *parse_postfix(expr_node *e, bool addr_operand) {
  for (;;) {
    switch (tok.code) {
      case T_LBRACKET:
        // Suffixes apply left to right, so f(x)[1].m calls, then indexes, then selects.
        e = subscript(e, addr_operand);
        break;
      case T_LPAREN:
        e = parse_call(e);
        break;
      case T_DOT:
      case T_ARROW:
        e = member_access(e, tok.code == T_ARROW);
        break;
      case OP_PREINC:
      case OP_PREDEC: {
        // A "++" or "--" token met after an operand is postfix: it becomes OP_INC or OP_DEC with a
        // constant 1 as its right side.
        int op = tok.code == OP_PREINC ? OP_INC : OP_DEC;
        lex_next();
        e = expr_build(op, e, expr_int(1, type_plain(TC_INT)));
        break;
      }
      default:
        return e;
    }
    // Every suffix adds a level, so each is checked as it is built.
    if (too_tall(e)) {
      expr_free(e);
      return nullptr;
    }
  }
}

expr_node *identifier_leaf() {
  symbol *s = tok.sym;
  std::string name = tok.text;
  lex_next();
  // Without a symbol from the lexer, the identifier yields null with no message here.
  if (!s) return nullptr;
  // An undeclared name followed by "(" is declared as an extern function returning int at level 0,
  // with sym_level saved and restored so the current scope is unchanged. Otherwise it is reported
  // and becomes a defined static int, so later uses no longer reach this branch.
  if (s->cls == SC_NONE) {
    if (tok.code == T_LPAREN) {
      msg(MSG_IMPLICIT_DECLARATION, name.c_str());
      int saved = sym_level;
      sym_move_to_level(s, 0);
      sym_level = 0;
      type_t ft = type_plain(TC_INT);
      ft.kind = TK_FUNCTION;
      s = sym_declare(s, SC_EXTERN, ft, nullptr);
      sym_level = saved;
    } else {
      msg(MSG_UNDEFINED_IDENTIFIER, name.c_str());
      s->cls = SC_STATIC;
      s->type = type_plain(TC_INT);
      s->flags |= SF_VALUE | SF_DEFINED | SF_WRITTEN;
    }
  } else if (!(s->flags & SF_VALUE)) {
    // A symbol without SF_VALUE is replaced by the constant 0 so parsing can go on.
    msg(MSG_NOT_A_VARIABLE, name.c_str());
    return expr_int(0, type_plain(TC_INT));
  }
  s->flags |= SF_USED;
  // A printf-family name used other than by calling it is noted, as its calls cannot all be
  // checked.
  if ((s->flags & (SF_LIBRARY_PRINTF | SF_PRINTF)) && tok.code != T_LPAREN) printf_note_name_use(s);
  // An extern symbol not yet marked SF_WRITTEN is passed to the intermediate-code writer here.
  if (s->cls == SC_EXTERN && !(s->flags & SF_WRITTEN)) ic_symbol(s, IC_NONE);
  expr_node *e = expr_ident(s);
  return e;
}

expr_node *string_leaf() {
  uint32_t quals = pragma_string_quals;
  // The text is spooled with the qualifiers in force, and the node keeps only the returned number
  // and the length.
  uint32_t number = ic_spool_string(tok.text.data(), (uint32_t)tok.text.size(), quals);
  expr_node *e = expr_new(OP_STRING);
  e->str.number = number;
  e->str.length = (uint32_t)tok.text.size();
  // A wide string holds wchar_t, which is unsigned char.
  e->type = type_plain(tok.wide || popt.unsigned_char ? TC_UCHAR : TC_CHAR);
  e->type.quals = quals;
  e->type.ptr = 1;
  lex_next();
  return e;
}

expr_node *sizeof_type(const type_t &t) {
  type_t s = type_strip(t);
  // Function and void operands are reported as "#", the table text for sizeof, but a size node is
  // still returned.
  if (s.kind == TK_FUNCTION || type_is_void(t)) msg(MSG_OPERAND_TYPE, "#");
  else if (type_size_is_unknown(t)) msg(MSG_SIZE_UNKNOWN, "sizeof");
  return expr_size_of(t, type_size_type());
}

expr_node *sizeof_expr(expr_node *e) {
  if (!e) return nullptr;
  if (e->op == OP_STRING) {
    // A string literal is sized as its array with the terminator: "abc" gives 4, not the size of a
    // pointer.
    int32_t n = (int32_t)e->str.length + 1;
    expr_free(e);
    return expr_int(n, type_size_type());
  }
  type_t t = e->type;
  // Comparisons and logical operators yield truth values, kept as bits
  // here but ints in C: only a bit object has the size of a bit.
  type_t s = type_strip(t);
  if (!s.kind && !s.ptr && s.code == TC_BIT && !expr_is_lvalue(e)) t = type_plain(TC_INT);
  // Constant sizes and arrays fold to a constant and the operand is freed; otherwise an OP_SIZEOF
  // node keeps the operand.
  if (type_size_is_constant(t) || type_is_array(t)) {
    expr_free(e);
    return sizeof_type(t);
  }
  expr_node *n = expr_new(OP_SIZEOF);
  n->left = e;
  n->type = type_size_type();
  return n;
}

// "(" string "," number ")" of the built-in global labels.
bool builtin_label_args(std::string &prefix, int32_t &number) {
  // Each step that fails reports and returns false, leaving the offending token unread.
  if (tok.code != T_LPAREN) {
    msg(MSG_EXPECTED_LPAREN);
    return false;
  }
  lex_next();
  if (tok.code != T_STRING) {
    msg(MSG_EXPECTED_STRING);
    return false;
  }
  prefix = tok.text;
  lex_next();
  if (tok.code != OP_ARGSEP) {
    msg(MSG_EXPECTED_COMMA);
    return false;
  }
  lex_next();
  if (tok.code != T_INTCONST) {
    msg(MSG_EXPECTED_NUMBER);
    return false;
  }
  number = tok.value;
  lex_next();
  if (tok.code != T_RPAREN) {
    msg(MSG_EXPECTED_RPAREN);
    return false;
  }
  lex_next();
  return true;
}

expr_node *parse_primary(bool addr_operand) {
  expr_node *e = nullptr;
  switch (tok.code) {
    case T_IDENT:
      e = identifier_leaf();
      break;
    case T_INTCONST:
      e = expr_int(tok.value, type_plain(tok.tcode));
      lex_next();
      break;
    case T_FLOATCONST:
      e = expr_new(OP_FCONST);
      e->ftext = str_dup(tok.text.c_str());
      e->type = type_plain(tok.tcode);
      lex_next();
      break;
    case T_STRING:
      e = string_leaf();
      break;
    case T_LPAREN: {
      lex_next();
      uint32_t errors = msg_error_count();
      // Inside parentheses the full comma expression is allowed again, whatever the outer context.
      e = parse_comma(CTX_NORMAL);
      if (tok.code == T_RPAREN) lex_next();
      else if (e || msg_error_count() == errors) msg(MSG_EXPECTED_RPAREN);
      break;
    }
    case T_ITTYPE: {
      lex_next();
      if (tok.code != T_LPAREN) {
        msg(MSG_EXPECTED_LPAREN);
        return nullptr;
      }
      lex_next();
      expr_node *a = parse_comma(CTX_NORMAL);
      if (tok.code == T_RPAREN) lex_next();
      else msg(MSG_EXPECTED_RPAREN);
      if (!a) return nullptr;
      // The operand is kept under an OP_ITTYPE node typed with the size type.
      e = expr_new(OP_ITTYPE);
      e->left = a;
      e->type = type_size_type();
      break;
    }
    case T_UNIQUE_ID: {
      lex_next();
      std::string prefix;
      int32_t number = 0;
      if (!builtin_label_args(prefix, number)) return nullptr;
      // The label is written through the intermediate-code writer, and the expression's value is
      // its number as an int constant.
      ic_temp_label(prefix.c_str(), number);
      e = expr_int(number, type_plain(TC_INT));
      break;
    }
    default:
      msg(MSG_EXPRESSION_SYNTAX);
      return nullptr;
  }
  // Every primary, a parenthesised one included, may carry suffixes.
  return parse_postfix(e, addr_operand);
}

expr_node *parse_unary(int ctx, bool addr_operand) {
  // Every unary level and every primary passes here, so all nesting, parentheses included, is
  // counted; each case ends in break rather than return so nest_leave below always pairs with this
  // call.
  if (!nest_enter(NEST_EXPRESSION)) return nullptr;
  expr_node *e = nullptr;
  int code = tok.code;
  switch (code) {
    case OP_MUL: case OP_AND: case OP_SUB: case OP_ADD: {
      // Each binary code lies 12 above its unary form in the table: "-" at 83 becomes "-U" at 71.
      int op = code - 12;
      lex_next();
      // Only the operand of unary & is parsed with addr_operand set, for the subscript range
      // check.
      expr_node *a = parse_unary(ctx, op == OP_ADDR);
      e = expr_build(op, a, nullptr);
      break;
    }
    case OP_NOT:
    case OP_COMPL: {
      lex_next();
      e = expr_build(code, parse_unary(ctx, false), nullptr);
      break;
    }
    case OP_PREINC:
    case OP_PREDEC: {
      lex_next();
      expr_node *a = parse_unary(ctx, false);
      // Prefix ++a is built as a += 1; no constant is made when the operand failed.
      e = expr_build(code == OP_PREINC ? OP_ASG_ADD : OP_ASG_SUB, a, a ? expr_int(1, type_plain(TC_INT)) : nullptr);
      break;
    }
    case K_SIZEOF: {
      lex_next();
      // The token after "(" decides between sizeof (type) and sizeof applied to a parenthesised
      // unary expression.
      if (tok.code == T_LPAREN && decl_starts(lex_peek())) {
        lex_next();
        type_t t = decl_type_name();
        if (tok.code == T_RPAREN) lex_next();
        else msg(MSG_EXPECTED_RPAREN);
        e = sizeof_type(t);
      } else {
        e = sizeof_expr(parse_unary(ctx, false));
      }
      break;
    }
    case T_LPAREN:
      // The same look-ahead tells a cast from a parenthesised expression.
      if (decl_starts(lex_peek())) {
        lex_next();
        type_t t = decl_type_name();
        if (tok.code == T_RPAREN) lex_next();
        else msg(MSG_EXPECTED_RPAREN);
        expr_node *a = parse_unary(ctx, false);
        if (!a) break;
        if (!type_is_void(t) && !type_is_scalar(t)) {
          msg(MSG_CAST_NOT_SCALAR);
          expr_free(a);
          break;
        }
        // The operand decays first, so an array can be cast as the pointer it becomes; a struct
        // operand is refused.
        a = expr_decay(a);
        if (!type_is_void(t) && !type_is_scalar(a->type)) {
          msg(MSG_AGGREGATE_CONVERSION);
          expr_free(a);
          break;
        }
        e = expr_convert(a, t);
        break;
      }
      e = parse_primary(addr_operand);
      break;
    default:
      e = parse_primary(addr_operand);
  }
  nest_leave(NEST_EXPRESSION);
  return e;
}

}  // namespace

const op_info &op_table(int code) {
  static const op_info none{nullptr, 0, 0, 0, 0};
  // Codes outside 60 to 139 get one shared all-zero entry.
  if (code < 60 || code > 139) return none;
  return table[code - 60];
}

// Leaves give 0, the listed unary codes 1, and every other code, unknown ones included, 2.
int op_arity(int code) {
  switch (code) {
    case OP_IDENT: case OP_ICONST: case 118: case OP_STRING: case OP_TYPE: case OP_NOARGS:
    case OP_MEMBER: case OP_FCONST: case OP_UNIQUE_ID:
      return 0;
    case OP_DEREF: case OP_ADDR: case OP_NEG: case OP_PLUS_U: case OP_NOT: case OP_COMPL:
    case OP_SIZEOF: case OP_CAST: case OP_RETURN: case OP_JUMP: case OP_VARARG: case OP_EXITJUMP:
    case OP_ITTYPE: case OP_CONVERT:
      return 1;
    default:
      return 2;
  }
}

expr_node *expr_new(int op) {
  // An empty list takes a new zeroed block; linking from the last node back leaves block[0] at the
  // head.
  if (!free_nodes) {
    auto *block = (expr_node *)calloc(kBlock, sizeof(expr_node));
    if (!block) alloc_out_of_memory(kBlock * sizeof(expr_node));
    blocks.push_back(block);
    for (size_t i = kBlock; i-- > 0;) {
      block[i].right = free_nodes;
      free_nodes = &block[i];
    }
  }
  expr_node *n = free_nodes;
  free_nodes = n->right;
  // A node is zeroed on reuse, then gets its op and a void type.
  memset(n, 0, sizeof *n);
  n->op = (uint8_t)op;
  n->type = type_plain(TC_VOID);
  return n;
}

void expr_free(expr_node *e) {
  // Permanent nodes and nodes already free (op 0) are left alone, so freeing the same free node
  // twice does nothing.
  if (!e || e->permanent || e->op == 0) return;
  int arity = op_arity(e->op);
  // An OP_FCONST owns its text, freed here; other nodes free their children by arity.
  if (e->op == OP_FCONST) free(e->ftext);
  else if (arity >= 1) expr_free(e->left);
  if (arity == 2) expr_free(e->right);
  e->op = 0;
  e->right = free_nodes;
  free_nodes = e;
}

expr_node *expr_copy(const expr_node *e) {
  if (!e) return nullptr;
  expr_node *n = expr_new(e->op);
  *n = *e;
  n->permanent = 0;
  int arity = op_arity(e->op);
  if (e->op == OP_FCONST) n->ftext = str_dup(e->ftext);
  else if (arity >= 1) n->left = expr_copy(e->left);
  if (arity == 2) n->right = expr_copy(e->right);
  return n;
}

void expr_make_permanent(expr_node *e) {
  // Marking stops at a node already permanent, as its subtree was marked with it.
  if (!e || e->permanent) return;
  e->permanent = 1;
  int arity = op_arity(e->op);
  if (arity >= 1 && e->op != OP_FCONST) expr_make_permanent(e->left);
  if (arity == 2) expr_make_permanent(e->right);
}

void expr_release() {
  // All blocks go, permanent nodes included; only live OP_FCONST nodes free their text, since free
  // nodes have op 0. Every node pointer is invalid afterwards.
  for (expr_node *block : blocks) {
    for (size_t i = 0; i < kBlock; i++)
      if (block[i].op == OP_FCONST) free(block[i].ftext);
    free(block);
  }
  blocks.clear();
  free_nodes = nullptr;
}

void expr_mark_live(void (*mark)(symbol *)) {
  // Every live node, permanent or not, reports the symbols it refers to: its own, its type's base
  // and its parameter types' bases.
  for (expr_node *block : blocks)
    for (size_t i = 0; i < kBlock; i++) {
      expr_node &n = block[i];
      if (!n.op) continue;
      if (n.sym) mark(n.sym);
      if (n.type.base) mark(n.type.base);
      if (n.type.params)
        for (uint32_t p = 0; p < n.type.params->count; p++)
          if (n.type.params->types[p].base) mark(n.type.params->types[p].base);
    }
}

expr_node *expr_int(int32_t value, const type_t &t) {
  expr_node *n = expr_new(OP_ICONST);
  n->ival = value;
  n->type = t;
  return n;
}

expr_node *expr_untyped(int32_t value) { return expr_int(value, type_plain(TC_VOID)); }

expr_node *expr_ident(symbol *s) {
  expr_node *n = expr_new(OP_IDENT);
  n->sym = s;
  n->type = s->type;
  // An enumeration constant takes the type of the symbol in its link.
  if (s->cls == SC_ENUMCONST && s->link) n->type = s->link->type;
  return n;
}

expr_node *expr_type_leaf(const type_t &t) {
  expr_node *n = expr_new(OP_TYPE);
  n->type = t;
  return n;
}

bool expr_is_const_value(const expr_node *e, int32_t v) {
  int32_t x;
  // True only when the value is constant and equal to v.
  return expr_const_value(e, &x) && x == v;
}

// Also inside a type name of an enclosing expression (a dimension in a
// sizeof): the nesting counts on from there.
expr_node *expr_parse(int context) { return parse_comma(context); }

// Parses an expression that must be an address constant.
expr_node *expr_top(int context, const type_t *target) {
  expr_node *e = expr_parse(context);
  if (!e) return nullptr;
  // In CTX_ADDRESS an lvalue that is not yet an address constant has & applied, so x is taken as
  // &x.
  if (context == CTX_ADDRESS && !expr_is_address_constant(e) && expr_is_lvalue(e))
    e = expr_build(OP_ADDR, e, nullptr);
  if (!e) return nullptr;
  if (!expr_is_address_constant(e)) {
    msg(MSG_CONSTANT_REQUIRED);
    expr_free(e);
    return nullptr;
  }
  // A dimension must also be integral, and is then converted to type_address(*target).
  if (context == CTX_DIM && target) {
    if (!type_is_integral(e->type)) {
      msg(MSG_INTEGRAL_CONSTANT_REQUIRED);
      expr_free(e);
      return nullptr;
    }
    e = expr_convert(e, type_address(*target));
  }
  return e;
}
