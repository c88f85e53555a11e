#include "parser/initialisers.h"

#include <string>
#include <vector>

#include "common/alert.h"
#include "parser/exprbuild.h"
#include "parser/expressions.h"
#include "parser/icwriter.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/symbols.h"

namespace {

// An automatic aggregate's list may hold values that are not constants, as
// C99 allows (and C90 compilers take): its hidden copy holds 0 in their
// place, and each is assigned after the copy, in the list's order, to the
// element the list gave it.
struct element_step {
  symbol *tag, *member;  // a member of structure tag, or
  int32_t index;         // an array element
};
struct element_value {
  std::vector<element_step> path;
  expr_node *value;
};
struct auto_list {
  std::vector<element_step> path;  // of the element being read
  std::vector<element_value> values;
};
auto_list *reading_auto;
// An element read to learn whether it is a whole structure's value, which
// is the first value of that structure's list instead.
expr_node *held_value;

bool same_structure(const type_t &a, const type_t &b) {
  type_t x = type_strip(a), y = type_strip(b);
  return !x.kind && !x.ptr && !y.kind && !y.ptr && x.code == y.code && x.base && x.base == y.base;
}

void enter_element(symbol *tag, symbol *member, int32_t index) {
  if (reading_auto) reading_auto->path.push_back({tag, member, index});
}

void leave_element() {
  if (reading_auto) reading_auto->path.pop_back();
}

// The element of `object` that `path` leads to.
expr_node *element_at(symbol *object, const std::vector<element_step> &path) {
  expr_node *e = expr_ident(object);
  for (const element_step &step : path) {
    if (step.member)
      e = expr_select_member(e, step.tag, step.member);
    else
      e = expr_build(OP_DEREF, expr_build(OP_ADD, e, expr_int(step.index, type_index(true))), nullptr);
    if (!e) return nullptr;
  }
  return e;
}

bool is_char_type(const type_t &t) {
  type_t s = type_strip(t);
  return !s.kind && !s.ptr && (s.code == TC_CHAR || s.code == TC_UCHAR);
}

void close_brace() {
  if (tok.code == T_RBRACE) {
    lex_next();
    return;
  }
  msg(MSG_EXPECTED_RBRACE);
  // Recover at the closing brace of this list or the end of the declaration.
  int depth = 0;
  while (tok.code != T_EOF && tok.code != T_SEMI) {
    if (tok.code == T_LBRACE) depth++;
    else if (tok.code == T_RBRACE) {
      if (depth-- == 0) {
        lex_next();
        return;
      }
    }
    lex_next();
  }
}

// Elements past the end of a braced list: one message, then up to "}".
void too_many() {
  msg(MSG_TOO_MANY_INITIALISERS);
  while (tok.code != T_RBRACE && tok.code != T_EOF && tok.code != T_SEMI) {
    if (tok.code == T_LBRACE) {
      lex_next();
      close_brace();
    } else {
      lex_next();
    }
  }
}

// Zero of a type, for structure members the list leaves out.
void zero_fill(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind == TK_ARRAY || (!s.ptr && (s.code == TC_STRUCT || s.code == TC_UNION))) {
    ic_init_open();
    ic_init_close();
    return;
  }
  type_t v = s;
  if (!v.ptr) v.quals = 0;
  ic_init_element(expr_int(0, v));
}

int32_t value(const type_t &t, bool braced_ok);

// Characters of a string for a character array; returns the count written.
int32_t string_chars(int32_t count) {
  std::string bytes = tok.text;
  lex_next();
  int32_t n = (int32_t)bytes.size();
  ic_init_open();
  if (count > 0 && n > count) {
    msg(MSG_TOO_MANY_INITIALISERS);
    n = count;
  }
  for (int32_t i = 0; i < n; i++) ic_init_char((int)(signed char)bytes[i]);
  int32_t total = n;
  if (count < 0 || n < count) {
    ic_init_char(0);
    total++;
  } else if (n == count && (int32_t)bytes.size() == count) {
    msg(MSG_NO_ROOM_FOR_NUL);
  }
  ic_init_close();
  return total;
}

// Elements of an array; braced: inside "{...}". Returns the element count.
int32_t array_elements(const type_t &t, bool braced) {
  type_t s = type_strip(t);
  type_t elem = type_element(t);
  int32_t count = s.count > 0 ? s.count : (s.count == 0 ? 0 : -1);
  ic_init_open();
  int32_t n = 0;
  while (held_value || (tok.code != T_RBRACE && tok.code != T_EOF && tok.code != T_SEMI)) {
    if (count > 0 && n >= count) {
      if (braced) too_many();
      break;
    }
    enter_element(nullptr, nullptr, n);
    value(elem, true);
    leave_element();
    n++;
    if (tok.code == OP_ARGSEP) {
      if (!braced && count > 0 && n >= count) break;
      lex_next();
    } else {
      break;
    }
  }
  ic_init_close();
  return n;
}

void struct_members(const type_t &t, bool braced) {
  type_t s = type_strip(t);
  symbol *tag = s.base;
  if (!tag || !(tag->flags & SF_DEFINED)) {
    msg(MSG_STRUCT_NOT_DEFINED, tag ? tag->name : "");
    expr_free(held_value);
    held_value = nullptr;
    init_skip();
    return;
  }
  bool is_union = s.code == TC_UNION;
  ic_init_open();
  symbol *m = tag->first;
  // A union takes its value through its first named member.
  if (is_union)
    while (m && !m->name[0]) m = m->next;
  while (m) {
    if (!held_value && (tok.code == T_RBRACE || tok.code == T_SEMI || tok.code == T_EOF)) break;
    // An unnamed bit-field takes no value of the list: it holds zero.
    if (!m->name[0] && !is_union) {
      zero_fill(m->type);
      m = m->next;
      continue;
    }
    enter_element(tag, m, 0);
    value(m->type, true);
    leave_element();
    m = is_union ? nullptr : m->next;
    if (tok.code != OP_ARGSEP) break;
    // Without braces the comma belongs to the enclosing list once every
    // member has its value.
    if (!braced && !m) break;
    lex_next();
  }
  if (!is_union)
    for (; m; m = m->next) zero_fill(m->type);
  if (braced && tok.code != T_RBRACE && tok.code != T_EOF && tok.code != T_SEMI) too_many();
  ic_init_close();
}

// One value for an object of type t (an aggregate takes its elements);
// returns the element count of a top-level array.
int32_t value(const type_t &t, bool braced_ok) {
  type_t s = type_strip(t);
  if (s.kind == TK_ARRAY) {
    if (held_value) return array_elements(t, false);
    if (is_char_type(type_element(t)) && tok.code == T_STRING) return string_chars(s.count > 0 ? s.count : -1);
    if (tok.code == T_LBRACE) {
      lex_next();
      int32_t n;
      if (is_char_type(type_element(t)) && tok.code == T_STRING) {
        n = string_chars(s.count > 0 ? s.count : -1);
        if (tok.code == OP_ARGSEP) lex_next();
      } else {
        n = array_elements(t, true);
      }
      close_brace();
      return n;
    }
    return array_elements(t, false);
  }
  if (!s.ptr && (s.code == TC_STRUCT || s.code == TC_UNION)) {
    if (tok.code == T_LBRACE && !held_value) {
      lex_next();
      struct_members(t, true);
      close_brace();
      return 1;
    }
    // In an automatic object's list a structure may take a whole value of
    // its type in place of its own list.
    if (reading_auto && !held_value && tok.code == T_IDENT) held_value = expr_parse(CTX_INIT);
    if (held_value && same_structure(held_value->type, t)) {
      reading_auto->values.push_back({reading_auto->path, held_value});
      held_value = nullptr;
      zero_fill(t);
      return 1;
    }
    struct_members(t, false);
    return 1;
  }
  bool braced = false;
  if (tok.code == T_LBRACE && !held_value) {
    braced = true;
    lex_next();
  }
  (void)braced_ok;
  expr_node *e = held_value ? held_value : expr_parse(CTX_INIT);
  held_value = nullptr;
  bool later = false;
  if (e) {
    e = expr_decay(e);
    later = !expr_is_address_constant(e) && reading_auto;
    if (!expr_is_address_constant(e) && !later) {
      msg(MSG_EXPECTED_INITIALISER);
      expr_free(e);
      e = nullptr;
    }
  }
  if (e) {
    type_t target = t;
    if (!target.ptr && !target.kind) target.quals = 0;
    e = expr_assign_convert(e, target, true);
  }
  if (e && later) {
    reading_auto->values.push_back({reading_auto->path, e});
    zero_fill(t);
  } else if (e) {
    ic_init_element(e);
  } else {
    zero_fill(t);
  }
  if (braced) {
    if (tok.code == OP_ARGSEP) lex_next();
    close_brace();
  }
  return 1;
}

}  // namespace

void init_object(symbol *s, int stream) {
  ic_init_begin(s);
  type_t t = s->type;
  // An array of unknown size may name itself in its initialiser: its record
  // waits for the size the initialiser gives it.
  bool open = t.kind == TK_ARRAY && t.count < 0 && !t.dim;
  if (open) s->flags |= SF_WRITTEN;
  int32_t n = value(t, true);
  if (open) {
    expr_node *d = expr_int(n, type_index(true));
    expr_make_permanent(d);
    s->type.dim = d;
    s->type.count = n;
    s->flags &= ~SF_WRITTEN;
  }
  ic_symbol(s, stream);
  ic_init_end();
}

void init_auto(symbol *s) {
  type_t t = s->type;
  type_t st = type_strip(t);
  bool aggregate = st.kind == TK_ARRAY || (!st.ptr && (st.code == TC_STRUCT || st.code == TC_UNION));
  bool braced = tok.code == T_LBRACE;
  bool string_array = st.kind == TK_ARRAY && tok.code == T_STRING;
  if (aggregate && (braced || string_array)) {
    // The initial values stay in program memory, read from there at each
    // entry: a copy in RAM would cost the object's size twice.
    symbol *copy = sym_temp();
    type_t ct = t;
    ct.quals = (ct.quals & ~qual_table[1].bit) | qual_table[0].bit | qual_copy_quals;
    sym_declare(copy, SC_STATIC, ct, nullptr);
    auto_list list;
    reading_auto = &list;
    init_object(copy, IC_BODY);
    reading_auto = nullptr;
    if (t.kind == TK_ARRAY && t.count < 0 && !t.dim) {
      s->type.dim = copy->type.dim;
      s->type.count = copy->type.count;
    }
    ic_symbol(s, IC_BODY);
    bool array = st.kind == TK_ARRAY;
    expr_node *e = expr_new(array && popt.copy_assign ? OP_ARRAYCOPY : OP_ASSIGN);
    e->left = expr_ident(s);
    e->right = expr_ident(copy);
    e->type = s->type;
    s->flags |= SF_USED;
    ic_statement(e);
    expr_free(e);
    for (element_value &v : list.values) {
      expr_node *element = element_at(s, v.path);
      if (!element) {
        expr_free(v.value);
        continue;
      }
      expr_node *a = expr_new(OP_ASSIGN);
      a->left = element;
      a->right = v.value;
      a->type = element->type;
      ic_statement(a);
      expr_free(a);
    }
    return;
  }
  ic_symbol(s, IC_BODY);
  if (braced) lex_next();
  expr_node *e = expr_parse(CTX_INIT);
  if (braced) {
    if (tok.code == OP_ARGSEP) lex_next();
    close_brace();
  }
  if (!e) return;
  e = expr_assign_convert(e, t, true);
  if (!e) return;
  expr_node *a = expr_new(OP_ASSIGN);
  a->left = expr_ident(s);
  a->right = e;
  a->type = s->type;
  ic_statement(a);
  expr_free(a);
}

void init_skip() {
  int depth = 0;
  while (tok.code != T_EOF) {
    if (tok.code == T_LBRACE) depth++;
    else if (tok.code == T_RBRACE) {
      if (depth == 0) return;
      depth--;
    } else if (depth == 0 && (tok.code == T_SEMI || tok.code == OP_ARGSEP)) {
      return;
    }
    lex_next();
  }
}
