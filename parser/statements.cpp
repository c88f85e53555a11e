/*
 * Parses statements and function bodies and writes them as intermediate code: labels, jumps,
 * conditional jumps, switch tables and expression statements. Control flow is built from numbered
 * labels. The break and continue targets and the enclosing switch context are passed down through
 * parse_statement, which also limits the recursion depth. File-scope state holds the current
 * function's return type, exit label and whether it must return a value, and whether the current
 * point can be reached; these drive the unreachable-code and missing-return messages. When a
 * directory is given, a per-function information file records each function's lines and the calls
 * it makes.
 */
#include "parser/statements.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "common/alert.h"
#include "common/osdep.h"
#include "parser/declarations.h"
#include "parser/exprbuild.h"
#include "parser/expressions.h"
#include "parser/icwriter.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/symbols.h"

symbol *current_function;

namespace {

// Cases past this count are reported once per switch and dropped.
constexpr size_t kMaxCases = 511;

// Cases are collected as their labels are met; default_label is set only when a default is seen,
// and otherwise becomes the break label at the end.
struct switch_ctx {
  type_t type;
  std::vector<ic_case> cases;
  uint32_t default_label;
  bool default_seen;
  bool overflow_reported;
};

// unreachable is set after return, goto, break and continue, and after loops and switches that
// never fall out; placing any label clears it. The second flag keeps the message to one per
// unreachable stretch.
bool unreachable;
bool unreachable_reported;
// Every return jumps here; the label is written at the end of the body.
uint32_t exit_label;
type_t return_type;
// True when a body must return a value: a "return;" is reported, and so is an end of body that can
// be reached.
bool checked_return;
// The scope level of the body, where every label of the function is declared.
int function_level;

// Per-function information file.
std::string fi_dir;
// Open only between fi_begin and fi_end of one function.
FILE *fi_file;
// Paths opened during this run. The first opening truncates, and later ones append, so all
// functions of one source go to one file.
std::unordered_set<std::string> fi_bases;

uint32_t new_label() { return sym_next_number(); }

// A label can be jumped to, so the code after it is reachable again.
void label(uint32_t n) {
  ic_label(n);
  unreachable = false;
  unreachable_reported = false;
}

void jump(uint32_t n) {
  expr_node *e = expr_build(OP_JUMP, expr_untyped((int32_t)n), nullptr);
  ic_statement(e);
  expr_free(e);
}

void cjump(expr_node *cond, uint32_t n) {
  expr_node *e = expr_build(OP_CJUMP, cond, expr_untyped((int32_t)n));
  // Nothing is written when the node could not be built.
  if (e) ic_statement(e);
  expr_free(e);
}

void cjump_false(expr_node *cond, uint32_t n) {
  // A null condition (one that failed to parse) writes nothing.
  if (!cond) return;
  cjump(expr_build(OP_NOT, cond, nullptr), n);
}

// Where a statement's condition stands: its records, written once the
// look-ahead (or the body) has gone past that line, belong there.
struct source_position {
  const char *file;
  int line;
};

source_position here() { return {lex_file, lex_lineno}; }

void at_position(const source_position &p) { ic_position(p.file, p.line); }

// A null file clears the position, so later records no longer carry the statement's line.
void position_done() { ic_position(nullptr, 0); }

// A missing ';' is reported, the rest of the statement is skipped, and a ';' found there is
// consumed.
void expect_semicolon() {
  if (tok.code == T_SEMI) {
    lex_next();
    return;
  }
  msg(MSG_EXPECTED_SEMICOLON);
  lex_skip_statement();
  if (tok.code == T_SEMI) lex_next();
}

// "(" expression ")" of if, while, switch and do.
expr_node *paren_expression() {
  // A missing parenthesis is reported and parsing goes on.
  if (tok.code == T_LPAREN) lex_next();
  else msg(MSG_EXPECTED_LPAREN);
  expr_node *e = expr_parse(CTX_NORMAL);
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
  return e;
}

bool is_constant(const expr_node *e, int32_t v) { return e && expr_is_const_value(e, v); }

void fi_begin(symbol *fn, uint32_t brace_line) {
  // With no directory, nothing is opened. The path is the directory, the source's base name
  // without its last extension, and ".fi": "src/main.c" gives "DIR/main.fi". An interrupt
  // function's line starts with '!'.
  if (fi_dir.empty()) return;
  std::string base = os_basename(lex_file ? lex_file : "");
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string path = fi_dir + "/" + base + ".fi";
  bool first = fi_bases.insert(path).second;
  fi_file = fopen(path.c_str(), first ? "w" : "a");
  if (!fi_file) return;
  uint32_t intr = qual_roles[ROLE_INTERRUPT];
  if (intr && (fn->type.quals & intr)) fputc('!', fi_file);
  fprintf(fi_file, "%s %ld %u\n", fn->name, (long)brace_line, ic_last_line());
}

void fi_call(symbol *callee) {
  // One line per call, with the callee's name and the current source line.
  if (fi_file) fprintf(fi_file, "%s %d\n", callee->name, lex_lineno);
}

void fi_end(long line) {
  if (!fi_file) return;
  // Ends the function's entry with the line where its body ended, then closes the file.
  fprintf(fi_file, "%ld\n", line);
  fclose(fi_file);
  fi_file = nullptr;
}

int parse_statement(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used);
bool loop_jump(uint32_t target, const char *word);

// Statements nest by recursion (blocks, the bodies of if, loops and switch,
// labels); deeper than this the stack would not hold, under the sanitizers'
// larger frames too. C asks for 127 levels of blocks.
constexpr int kMaxStatementDepth = 1000;
// Reported once per function; parse_function_body clears the flag.
int statement_depth;
bool statement_depth_reported;

// Passes over one statement without parsing it: up to its ";" or through
// its matching "}"; a "}" of the enclosing block stays.
void skip_statement_unparsed() {
  int open = 0;
  while (tok.code != T_EOF) {
    if (tok.code == T_LBRACE) {
      open++;
    } else if (tok.code == T_RBRACE) {
      if (open == 0) return;
      if (--open == 0) {
        lex_next();
        return;
      }
    } else if (tok.code == T_SEMI && open == 0) {
      lex_next();
      return;
    }
    lex_next();
  }
}

void block_items(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used, int *used_continue) {
  while (tok.code != T_RBRACE && tok.code != T_EOF) {
    // An identifier followed by ':' is a label even where decl_starts accepts it, as for a typedef
    // name used as a label.
    if (decl_starts(tok) && !(tok.code == T_IDENT && lex_peek().code == OP_COLON)) {
      decl_list(DC_LOCAL);
      continue;
    }
    *used_continue |= parse_statement(cont, brk, sw, break_used);
  }
}

int block(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used) {
  // The scope opens before the '{' is consumed, and closes before the '}' is consumed.
  scope_open();
  lex_next();
  int used = 0;
  block_items(cont, brk, sw, break_used, &used);
  scope_close();
  if (tok.code == T_RBRACE) lex_next();
  else msg(MSG_EXPECTED_RBRACE);
  return used;
}

// A for condition worth testing once before the loop: a comparison of a
// variable with a constant.
bool simple_condition(const expr_node *c, const expr_node *init) {
  switch (c->op) {
    case OP_LT: case OP_GT: case OP_LE: case OP_GE: case OP_EQ: case OP_NE: case OP_LAND: case OP_LOR:
      break;
    default:
      return false;
  }
  const expr_node *l = c->left;
  while (l && l->op == OP_CONVERT) l = l->left;
  // The left side, under any conversions, must be a variable, and the right side an integer
  // constant. For example "for (i = 0; i < 10; i++)" qualifies. A variable not set by a constant
  // in the init must be neither extern nor static.
  if (!l || l->op != OP_IDENT || !c->right || c->right->op != OP_ICONST) return false;
  symbol *v = l->sym;
  bool init_const = init && init->op == OP_ASSIGN && init->left && init->left->op == OP_IDENT &&
                    init->right && init->right->op == OP_ICONST;
  return init_const || (v->cls != SC_EXTERN && v->cls != SC_STATIC);
}

// sw: the switch the loop stands in, whose case labels may stand in its body.
int for_statement(switch_ctx *sw) {
  lex_next();
  if (tok.code == T_LPAREN) lex_next();
  else msg(MSG_EXPECTED_LPAREN);
  scope_open();
  expr_node *init = nullptr;
  if (decl_starts(tok)) {
    decl_list(DC_LOCAL);
  } else {
    if (tok.code != T_SEMI) init = expr_parse(CTX_NORMAL);
    if (init) ic_statement(init);
    expect_semicolon();
  }
  expr_node *cond = nullptr;
  source_position cond_at = here();
  if (tok.code != T_SEMI) cond = expr_parse(CTX_NORMAL);
  expect_semicolon();
  expr_node *next = nullptr;
  source_position next_at = here();
  if (tok.code != T_RPAREN) next = expr_parse(CTX_NORMAL);
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
  // Layout: the entry test, or a jump to test; top: body; cont: next; test: the condition jumping
  // back to top; brk.
  uint32_t top = new_label(), brk = new_label(), cont = new_label(), test = 0;
  bool has_cond = cond != nullptr;
  if (cond) cond = expr_condition(cond);
  if (cond) {
    at_position(cond_at);
    if (simple_condition(cond, init)) {
      // The condition is copied for the entry test, so the original is still there for the test at
      // the bottom.
      cjump(expr_copy(cond), top);
      jump(brk);
    } else {
      test = new_label();
      jump(test);
    }
    position_done();
  }
  expr_free(init);
  label(top);
  bool break_used = false;
  int used = parse_statement(cont, brk, sw, &break_used);
  // The continue label is placed only if a continue in the body used it.
  if (used) label(cont);
  if (next) {
    at_position(next_at);
    ic_statement(next);
    position_done();
    expr_free(next);
  }
  at_position(cond_at);
  if (has_cond) {
    if (test) ic_label(test);
    if (cond) cjump(cond, top);
  } else {
    jump(top);
  }
  position_done();
  label(brk);
  scope_close();
  // Without a condition, the loop falls out only through a break. The result is 0, because a
  // continue in the body was this loop's own.
  unreachable = !has_cond && !break_used;
  return 0;
}

void return_statement() {
  lex_next();
  if (tok.code != T_SEMI) {
    expr_node *e = expr_parse(CTX_NORMAL);
    if (e) {
      // A value in a void function is reported and dropped, and the jump to the exit is still
      // written.
      if (type_is_void(return_type)) {
        msg(MSG_VOID_RETURNS_VALUE);
        expr_free(e);
      } else {
        const expr_node *a = e;
        while (a && a->op == OP_CONVERT) a = a->left;
        // Taking the address of an auto, a parameter or a block-level register and returning it is
        // reported; the return is still written.
        if (a && a->op == OP_ADDR && a->left && a->left->op == OP_IDENT && a->left->sym &&
            (a->left->sym->cls == SC_AUTO || a->left->sym->cls == SC_PARAM ||
             (a->left->sym->cls == SC_REGISTER && a->left->sym->level > 0)))
          msg(MSG_AUTO_ADDRESS_RETURNED);
        e = expr_assign_convert(e, return_type, false);
        expr_node *r = expr_build(OP_RETURN, e, nullptr);
        if (r) ic_statement(r);
        expr_free(r);
      }
    }
  } else if (checked_return) {
    msg(MSG_RETURN_WITHOUT_VALUE);
  }
  // Every return, with or without a value, ends in a jump to the function's exit label.
  expr_node *j = expr_build(OP_EXITJUMP, expr_untyped((int32_t)exit_label), nullptr);
  ic_statement(j);
  expr_free(j);
  expect_semicolon();
  unreachable = true;
}

void asm_statement() {
  lex_next();
  // Only the form asm("text") is accepted; anything else is reported and the statement is skipped.
  if (tok.code != T_LPAREN) {
    msg(MSG_EXPECTED_LPAREN);
    lex_skip_statement();
    if (tok.code == T_SEMI) lex_next();
    return;
  }
  lex_next();
  if (tok.code != T_STRING) {
    msg(MSG_EXPECTED_STRING);
    lex_skip_statement();
    if (tok.code == T_SEMI) lex_next();
    return;
  }
  std::string text = tok.text;
  lex_next();
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
  ic_asm(text.data(), text.size());
  expect_semicolon();
}

symbol *label_symbol(const std::string &name) {
  symbol *s = sym_lookup_class(name.c_str(), SC_LABEL);
  if (s) return s;
  // Declares the label at the body's level, whatever block it stands in, so a goto in any block
  // finds the same one; the level is restored afterwards.
  int saved = sym_level;
  sym_level = function_level;
  symbol *rec = sym_new_linked(name.c_str());
  s = sym_declare(rec, SC_LABEL, type_plain(TC_VOID), nullptr);
  // A label names a place in the assembly, where one name in two functions
  // would be defined twice: it goes by its number, as a local static does.
  s->flags |= SF_NUMBERED;
  sym_level = saved;
  return s;
}

void unreachable_check() {
  if (unreachable && !unreachable_reported) {
    msg(MSG_UNREACHABLE_CODE);
    unreachable_reported = true;
  }
}

int statement(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used);

int parse_statement(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used) {
  // Past the limit, the statement is skipped without parsing and 0 is returned, so no continue
  // label is asked for.
  if (statement_depth >= kMaxStatementDepth) {
    if (!statement_depth_reported) msg(MSG_STATEMENTS_TOO_DEEP, kMaxStatementDepth);
    statement_depth_reported = true;
    skip_statement_unparsed();
    return 0;
  }
  statement_depth++;
  int used = statement(cont, brk, sw, break_used);
  statement_depth--;
  return used;
}

int statement(uint32_t cont, uint32_t brk, switch_ctx *sw, bool *break_used) {
  // Labels, case, default, blocks, empty statements and asm are handled before the
  // unreachable-code check. A label makes the following code reachable, and a block checks its own
  // statements.
  switch (tok.code) {
    case T_LBRACE:
      return block(cont, brk, sw, break_used);
    case T_SEMI:
      lex_next();
      return 0;
    case K_CASE: {
      lex_next();
      expr_node *k = expr_parse(CTX_CASE);
      if (tok.code == OP_COLON) lex_next();
      else msg(MSG_EXPECTED_COLON);
      // A case value must be an integral constant. Otherwise it is reported, no label is made, and
      // the statement after it is still parsed.
      if (k && (!expr_is_deferred_constant(k) || !type_is_integral(k->type))) {
        msg(MSG_CONSTANT_REQUIRED);
        expr_free(k);
        k = nullptr;
      }
      if (!sw) {
        msg(MSG_CASE_OUTSIDE_SWITCH);
        expr_free(k);
      } else if (sw->cases.size() >= kMaxCases) {
        if (!sw->overflow_reported) msg(MSG_TOO_MANY_CASES);
        sw->overflow_reported = true;
        expr_free(k);
      } else if (k) {
        // The value is converted to the switch's promoted type, and the case's label is placed
        // here.
        k = expr_convert(k, sw->type);
        uint32_t l = new_label();
        label(l);
        sw->cases.push_back({k, l});
      }
      unreachable = false;
      // A label just before '}' has no statement of its own.
      return tok.code == T_RBRACE ? 0 : parse_statement(cont, brk, sw, break_used);
    }
    case K_DEFAULT:
      lex_next();
      if (tok.code == OP_COLON) lex_next();
      else msg(MSG_EXPECTED_COLON);
      if (!sw) {
        msg(MSG_DEFAULT_OUTSIDE_SWITCH);
      } else if (sw->default_seen) {
        msg(MSG_DEFAULT_TWICE);
      } else {
        sw->default_seen = true;
        sw->default_label = new_label();
        label(sw->default_label);
      }
      unreachable = false;
      return tok.code == T_RBRACE ? 0 : parse_statement(cont, brk, sw, break_used);
    case T_IDENT:
      if (lex_peek().code == OP_COLON) {
        std::string name = tok.text;
        lex_next();
        lex_next();
        symbol *l = label_symbol(name);
        // A second definition is reported, and the label is still placed again.
        if (l->flags & SF_DEFINED) msg(MSG_LABEL_TWICE, name.c_str());
        sym_define(l);
        ic_named_label(l);
        unreachable = false;
        unreachable_reported = false;
        return tok.code == T_RBRACE ? 0 : parse_statement(cont, brk, sw, break_used);
      }
      break;
    case K_ASM:
      asm_statement();
      return 0;
    default:
      break;
  }
  unreachable_check();
  switch (tok.code) {
    case K_IF: {
      source_position at = here();
      lex_next();
      expr_node *c = paren_expression();
      // Layout: a jump to f when the condition is false; then the then-part; with an else, a jump
      // to l, then f: the else-part, then l. After this, unreachable is true only when both
      // branches end unreachable.
      uint32_t f = new_label();
      at_position(at);
      cjump_false(c, f);
      position_done();
      int used = parse_statement(cont, brk, sw, break_used);
      bool u1 = unreachable;
      if (tok.code == K_ELSE) {
        lex_next();
        uint32_t l = new_label();
        jump(l);
        label(f);
        used |= parse_statement(cont, brk, sw, break_used);
        bool u2 = unreachable;
        label(l);
        unreachable = u1 && u2;
      } else {
        label(f);
      }
      return used;
    }
    case K_WHILE: {
      source_position at = here();
      lex_next();
      expr_node *c = paren_expression();
      // f is the test and the continue target, g the body and h the break target. "while (1)"
      // skips the entry jump and jumps back without a test, and falls out only through a break.
      uint32_t f = new_label(), g = new_label(), h = new_label();
      bool forever = is_constant(c, 1);
      at_position(at);
      if (!forever) jump(f);
      position_done();
      label(g);
      bool break_here = false;
      parse_statement(f, h, sw, &break_here);
      label(f);
      at_position(at);
      if (forever) {
        expr_free(c);
        jump(g);
      } else if (c) {
        cjump(c, g);
      }
      position_done();
      label(h);
      unreachable = forever && !break_here;
      return 0;
    }
    case K_DO: {
      lex_next();
      // f is the top, d the continue label (placed only if used) and e the break target. A
      // constant 0 condition writes no jump back.
      uint32_t d = new_label(), e = new_label(), f = new_label();
      label(f);
      bool break_here = false;
      int used = parse_statement(d, e, sw, &break_here);
      if (used) label(d);
      if (tok.code != K_WHILE) {
        msg(MSG_EXPECTED_WHILE);
        lex_skip_statement();
        if (tok.code == T_SEMI) lex_next();
        label(e);
        return 0;
      }
      source_position at = here();
      lex_next();
      expr_node *c = paren_expression();
      at_position(at);
      if (c && !is_constant(c, 0)) cjump(c, f);
      else expr_free(c);
      position_done();
      label(e);
      expect_semicolon();
      return 0;
    }
    case K_FOR:
      return for_statement(sw);
    case K_SWITCH: {
      source_position at = here();
      lex_next();
      expr_node *e = paren_expression();
      if (e && !type_is_integral(e->type)) {
        msg(MSG_SWITCH_NOT_INTEGRAL);
        expr_free(e);
        e = nullptr;
      }
      if (e) e = expr_convert(e, expr_promoted(e->type));
      switch_ctx ctx{};
      ctx.type = e ? e->type : type_plain(TC_INT);
      // Layout: a jump to g; the body, with f as the break target; a jump to f; g: the switch
      // table; f. The table comes after the body because its cases are known only once the body is
      // parsed.
      uint32_t f = new_label(), g = new_label();
      jump(g);
      bool break_here = false;
      int used = parse_statement(cont, f, &ctx, &break_here);
      // Nothing follows a switch whose every way out returns or jumps: it
      // has a default, no break, and its last statement does not fall out.
      bool falls_out = !unreachable || !ctx.default_seen || break_here;
      if (!ctx.default_seen) ctx.default_label = f;
      jump(f);
      label(g);
      at_position(at);
      if (e) ic_switch(e, ctx.cases, ctx.default_label);
      position_done();
      expr_free(e);
      for (auto &c : ctx.cases) expr_free(c.value);
      label(f);
      unreachable = !falls_out;
      return used;
    }
    case K_BREAK:
      // break_used is set only when a jump was actually written.
      if (loop_jump(brk, "break")) *break_used = true;
      return 0;
    case K_CONTINUE:
      // Returns 1 so that the enclosing loop places its continue label.
      return loop_jump(cont, "continue") ? 1 : 0;
    case K_RETURN:
      return_statement();
      return 0;
    case K_GOTO: {
      lex_next();
      if (tok.code != T_IDENT) {
        msg(MSG_EXPECTED_LABEL);
        lex_skip_statement();
        if (tok.code == T_SEMI) lex_next();
        return 0;
      }
      std::string name = tok.text;
      lex_next();
      // The label may be defined later; SF_USED records that it was jumped to.
      symbol *l = label_symbol(name);
      l->flags |= SF_USED;
      expr_node *j = expr_build(OP_JUMP, expr_ident(l), nullptr);
      ic_statement(j);
      expr_free(j);
      expect_semicolon();
      unreachable = true;
      return 0;
    }
    case K_ELSE:
      msg(MSG_ELSE_WITHOUT_IF);
      lex_next();
      return 0;
    case T_ENUM_LABEL: {
      lex_next();
      std::string prefix;
      int32_t number = 0;
      // Expects ( "prefix" , number ). The label is written only when every part is right;
      // otherwise the first wrong part is reported.
      if (tok.code != T_LPAREN) {
        msg(MSG_EXPECTED_LPAREN);
      } else {
        lex_next();
        if (tok.code != T_STRING) {
          msg(MSG_EXPECTED_STRING);
        } else {
          prefix = tok.text;
          lex_next();
          if (tok.code != OP_ARGSEP) msg(MSG_EXPECTED_COMMA);
          else {
            lex_next();
            if (tok.code != T_INTCONST) msg(MSG_EXPECTED_NUMBER);
            else {
              number = tok.value;
              lex_next();
              if (tok.code != T_RPAREN) msg(MSG_EXPECTED_RPAREN);
              else {
                lex_next();
                ic_temp_label(prefix.c_str(), number);
              }
            }
          }
        }
      }
      expect_semicolon();
      return 0;
    }
    case T_EOF:
      msg(MSG_UNEXPECTED_END_OF_FILE);
      return 0;
    case T_RBRACE:
      return 0;
    default:
      break;
  }
  // A declaration reaches this point only where a statement is required, as in the body of an if
  // or after a label. It is reported and still parsed.
  if (decl_starts(tok)) {
    msg(MSG_DECLARATION_NOT_ALLOWED);
    decl_list(DC_LOCAL);
    return 0;
  }
  expr_node *e = expr_parse(CTX_NORMAL);
  if (e) ic_statement(e);
  expr_free(e);
  if (tok.code == T_SEMI) {
    lex_next();
  } else {
    msg(MSG_EXPECTED_SEMICOLON);
    lex_skip_statement();
    if (tok.code == T_SEMI) lex_next();
  }
  return 0;
}

// "break" or "continue": a jump to the label of the enclosing statement, or
// message 243 without one. True when the jump was written.
bool loop_jump(uint32_t target, const char *word) {
  lex_next();
  // A target of 0 means there is no enclosing loop, or no switch for break; a function body starts
  // with 0 for both.
  if (!target) {
    msg(MSG_OUTSIDE_LOOP_OR_SWITCH, word);
    expect_semicolon();
    return false;
  }
  jump(target);
  expect_semicolon();
  unreachable = true;
  return true;
}

bool needs_checked_return(symbol *fn) {
  const type_t &t = fn->type;
  type_t r = type_result(type_strip(t));
  // Void, plain int and typedef-named results need no checked return: "int f() {}" gives no
  // missing-return message.
  if (type_is_void(r)) return false;
  if (!r.kind && !r.ptr && (r.code == TC_INT)) return false;
  if (r.code == TC_TYPEDEF && !r.ptr && !r.kind) return false;
  return true;
}

}  // namespace

bool fi_open_dir(const char *dir) {
  // Trailing slashes are removed, but "/" is kept. Installing the call hook makes every call the
  // expressions build go to fi_call.
  fi_dir = dir ? dir : "";
  while (fi_dir.size() > 1 && fi_dir.back() == '/') fi_dir.pop_back();
  expr_call_hook = fi_call;
  return true;
}

void parse_function_body(symbol *fn) {
  // The body's scope is open on entry and is closed here before the '}' is consumed. The line of
  // the '{' is taken before it is read.
  return_type = type_result(type_strip(fn->type));
  checked_return = needs_checked_return(fn);
  function_level = sym_level;
  unreachable = false;
  unreachable_reported = false;
  statement_depth_reported = false;
  uint32_t brace_line = (uint32_t)lex_lineno;
  if (tok.code == T_LBRACE) lex_next();
  else msg(MSG_EXPECTED_INITIALISER);
  exit_label = new_label();
  fi_begin(fn, brace_line);
  ic_named_label(fn);
  ic_function_start();
  bool break_used = false;
  int used = 0;
  // No break or continue target and no switch at the body's top level.
  block_items(0, 0, nullptr, &break_used, &used);
  // Reported only when the end of the body can be reached.
  if (!unreachable && checked_return) msg(MSG_MISSING_RETURN, fn->name);
  ic_exit_label(exit_label);
  fi_end(lex_lineno);
  scope_close();
  if (tok.code == T_RBRACE) lex_next();
  else msg(MSG_EXPECTED_RBRACE);
}

void parse_file_asm() { asm_statement(); }

void parse_program() {
  // Resets the nesting left by an earlier run. A stray '}' at file level is reported and skipped,
  // and feature records are written only with -Fp.
  statement_depth = 0;
  nest_reset();
  lex_next();
  while (tok.code != T_EOF) {
    if (tok.code == T_RBRACE) {
      msg(MSG_EXPRESSION_SYNTAX);
      lex_next();
      continue;
    }
    decl_external();
  }
  scope_close_file();
  if (popt.feature_records) sym_write_features();
}
