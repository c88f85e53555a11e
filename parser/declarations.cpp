/*
 * Parses C declarations (specifiers, declarators, parameter lists, struct, union and enum bodies,
 * and function definitions) and records them in the symbol table and the intermediate-code
 * streams. decl_list reads one set of specifiers with decl_parse_specifiers, then each declarator
 * through parse_declarator, which turns pointer, array and function levels into a list of
 * derivations. compose applies those levels to the specifier type, moving any level the type
 * cannot hold into a hidden typedef. declare_one then settles storage class, placement,
 * initialiser and output. Each declaration sets sym_decl_level to the current level and restores
 * it afterwards; tags and hidden typedefs are created at that level. live_symbols and decl_params
 * hold the symbols that decl_mark_live passes to the collector while a definition is being read.
 */
#include "parser/declarations.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "common/alert.h"
#include "common/alloc.h"
#include "parser/exprbuild.h"
#include "parser/expressions.h"
#include "parser/icwriter.h"
#include "parser/initialisers.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/pragmas.h"
#include "parser/statements.h"
#include "parser/symbols.h"
#include "parser/xref.h"

// The named parameters of the function being defined. function_definition fills this before
// parsing the body, and it is kept until the next definition clears it.
std::vector<symbol *> decl_params;

namespace {

// Parameter lists and their types live as long as the run.
std::deque<std::vector<type_t>> param_storage;
// A deque's push_back leaves earlier elements in place, so the pointers handed out here, and the
// data of the stored vectors, stay valid as more lists are added.
std::deque<param_list> list_storage;

// Copies the types and returns a list whose entries point into that copy.
param_list *make_params(const std::vector<type_t> &types) {
  param_storage.push_back(types);
  list_storage.push_back({(uint32_t)types.size(), param_storage.back().data()});
  return &list_storage.back();
}

enum { D_PTR, D_ARRAY, D_FUNC };

// One level of a declarator. Each field is used only for the kinds that need it.
struct deriv {
  int kind;
  uint32_t quals;       // pointer level qualifiers
  expr_node *dim;       // array dimension, null when open
  // Set for "[]" written with nothing inside. dim is also null when a dimension was rejected, so
  // open tells the two cases apart.
  bool open;
  param_list *params;   // function: null without prototype
  uint8_t old_style;  // an old_style_kind, or 0
  // One entry per parameter, null for an unnamed prototype parameter. "..." and a lone "(void)"
  // get no entry.
  std::vector<symbol *> param_syms;
};

struct declarator {
  symbol *sym = nullptr;
  std::string name;
  bool named = false;
  bool keyword_as_name = false;  // a word of the toolchain's stood for the name (reported)
  std::vector<deriv> ops;  // applied to the specifier type in this order
};

// Symbols the collector must keep while a declaration is in progress.
std::vector<symbol *> live_symbols;

int outer_decl_level() { return sym_decl_level; }

// A plain type whose base is the typedef record; the typedef's own type is not copied.
type_t typedef_ref(symbol *td) {
  type_t t = type_plain(TC_TYPEDEF);
  t.base = td;
  return t;
}

// Moves a type the current object cannot hold into a hidden typedef.
type_t hide(const type_t &t) { return typedef_ref(sym_hidden_typedef(t, outer_decl_level())); }

// True only for a bare reference to a typedef, with no array, function or pointer level of its
// own, whose stripped type has the given kind.
bool is_typedef_of(const type_t &t, int kind) {
  if (t.code != TC_TYPEDEF || !t.base || t.kind || t.ptr) return false;
  return type_strip(t).kind == kind;
}

// The walks over a type follow its typedefs and tags: a type that nests
// deeper than they may go (a chain of typedefs or of structures, thousands
// of dimensions) is refused and int is declared instead.
bool too_deep_type(const type_t &t) {
  if (type_nesting(t) <= kMaxTypeNesting) return false;
  msg(MSG_TYPE_TOO_DEEP, kMaxTypeNesting);
  return true;
}

// Applies the levels in order, starting from the specifier type. A type holds one array or
// function kind plus a pointer bitmask, so a pointer to an array or function, or an array of
// arrays, first moves the current type into a hidden typedef. Array-of-functions and
// function-returning-function or array are reported, and that level is left out of the result.
// Nesting is checked before the first level, before each level and at the end.
type_t compose(type_t cur, const std::vector<deriv> &ops) {
  if (too_deep_type(cur)) return type_plain(TC_INT);
  bool reported_levels = false;
  for (const deriv &op : ops) {
    if (too_deep_type(cur)) return type_plain(TC_INT);
    switch (op.kind) {
      case D_PTR:
        if (cur.kind != TK_NONE) cur = hide(cur);
        // Each pointer level shifts in a 1 bit: int** has ptr 0b11. After 16 levels bit 0x8000 is
        // set, and any further levels are dropped with a single message.
        if (cur.ptr & 0x8000) {
          if (!reported_levels) msg(MSG_POINTER_LEVELS_ABOVE_16);
          reported_levels = true;
        } else {
          cur.ptr = (uint16_t)((cur.ptr << 1) | 1);
        }
        if (op.quals) {
          // The existing qualifiers stay with the hidden type, because the qualifiers on a type
          // belong to its outermost level; this pointer level's own qualifiers then go on the
          // reference.
          cur = hide(cur);
          cur.quals = op.quals;
        }
        break;
      case D_ARRAY:
        if (cur.kind == TK_FUNCTION || is_typedef_of(cur, TK_FUNCTION)) {
          msg(MSG_ARRAY_OF_FUNCTIONS);
          break;
        }
        if (cur.kind == TK_ARRAY) cur = hide(cur);
        cur.kind = TK_ARRAY;
        cur.dim = op.dim;
        cur.count = -1;
        if (op.dim) {
          int32_t v;
          // A dimension that is not a known constant, such as a deferred one, gives a count of 0;
          // an open dimension keeps -1.
          cur.count = expr_const_value(op.dim, &v) ? v : 0;
        }
        break;
      case D_FUNC:
        if (cur.kind == TK_FUNCTION || is_typedef_of(cur, TK_FUNCTION)) {
          msg(MSG_FUNCTION_RETURNS_FUNCTION);
          break;
        }
        if (cur.kind == TK_ARRAY || is_typedef_of(cur, TK_ARRAY)) {
          msg(MSG_FUNCTION_RETURNS_ARRAY);
          break;
        }
        cur.kind = TK_FUNCTION;
        // params stays null for a list without a prototype.
        cur.params = op.params;
        cur.old_style = op.old_style;
        break;
    }
  }
  if (too_deep_type(cur)) return type_plain(TC_INT);
  return cur;
}

// A function type's qualifiers other than const/volatile of its result
// qualify the function: they go on a reference to a hidden typedef.
type_t function_qualifiers(type_t t) {
  // Only a function type of its own, not a pointer to one, is split. qual_table entries 0 and 1
  // are the const and volatile bits. For example, a function type with const and reentrant bits
  // becomes a hidden typedef of the function with const, referenced through a type that carries
  // reentrant.
  if (t.kind != TK_FUNCTION || t.ptr) return t;
  uint32_t cv = qual_table[0].bit | qual_table[1].bit;
  uint32_t fq = t.quals & ~cv;
  if (!fq) return t;
  t.quals &= cv;
  type_t r = hide(t);
  r.quals = fq;
  return r;
}

// Returns the first role, in the listed order, whose qualifier bit is configured (nonzero) and
// present in bits, or null when there is none. finish_type uses it to report function-only
// qualifiers on objects.
const char *role_name(uint32_t bits) {
  static const struct {
    int role;
    const char *name;
  } roles[] = {{ROLE_REENTRANT, "reentrant"}, {ROLE_INTERRUPT, "interrupt"}, {ROLE_LARGE, "large"},
               {ROLE_COMPACT, "compact"}, {ROLE_SMALL, "small"}};
  for (auto &r : roles)
    if (qual_roles[r.role] && (bits & qual_roles[r.role])) return r.name;
  return nullptr;
}

// Keyword of "-T": its qualifier bits and its arguments.
uint32_t keyword_apply(qual_keyword *kw, uint32_t bits_so_far) {
  // A keyword with no qualifier bits is reported only when no qualifier has been seen before it in
  // these specifiers.
  if (!kw->bits && !bits_so_far) msg(MSG_KEYWORD_WITHOUT_QUALIFIER, kw->name);
  lex_next();
  const char *pattern = kw->pattern ? kw->pattern : "";
  bool optional = pattern[0] == '.';
  if (optional) pattern++;
  std::string letters;
  for (const char *p = pattern; *p; p++)
    if (*p != ',') letters += *p;
  if (letters.empty()) return kw->bits;
  if (tok.code != T_LPAREN) {
    if (!optional) msg(MSG_EXPECTED_LPAREN);
    return kw->bits;
  }
  lex_next();
  size_t given = 0;
  // The loop ends early at ")" or at a missing comma; the shortfall is then reported as too few
  // arguments.
  for (size_t i = 0; i < letters.size() && tok.code != T_RPAREN; i++) {
    if (i) {
      if (tok.code != OP_ARGSEP) break;
      lex_next();
    }
    switch (letters[i]) {
      case 'd':
        if (tok.code != T_IDENT) {
          msg(MSG_KEYWORD_BAD_ARGUMENT, kw->name);
          msg(MSG_EXPECTED_LABEL);
        } else {
          lex_next();
        }
        break;
      case 'i':
        // Unlike d and s, a wrong i argument still consumes its token.
        if (tok.code != T_INTCONST || tok.tcode != TC_INT) msg(MSG_KEYWORD_BAD_ARGUMENT, kw->name);
        lex_next();
        break;
      case 's':
        if (tok.code != T_STRING) {
          msg(MSG_KEYWORD_BAD_ARGUMENT, kw->name);
          msg(MSG_EXPECTED_STRING);
        } else {
          lex_next();
        }
        break;
      case 'v': {
        expr_node *e = expr_parse(CTX_ARG);
        int32_t v;
        if (!e || !expr_const_value(e, &v)) {
          msg(MSG_KEYWORD_BAD_ARGUMENT, kw->name);
          msg(MSG_EXPECTED_CONSTANT);
        } else {
          kw->value = v;
        }
        expr_free(e);
        break;
      }
      default:
        msg(MSG_KEYWORD_UNKNOWN_ARGUMENT_KIND, letters[i]);
        lex_next();
    }
    given++;
  }
  if (given < letters.size()) msg(MSG_KEYWORD_TOO_FEW_ARGUMENTS, kw->name);
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
  return kw->bits;
}

type_t parse_struct(int keyword, bool alone);
type_t parse_enum();

bool parse_declarator(declarator &d, int context, int depth = 0);

// Parameters of a function level; the current token is "(".
void parse_params(deriv &op, int context) {
  lex_next();
  scope_enter_quiet();
  std::vector<type_t> types;
  bool prototype = false, identifiers = false;
  if (tok.code == T_RPAREN) {
    op.old_style = OLD_STYLE_EMPTY;
  } else {
    int position = 0;
    for (;;) {
      if (tok.code == T_ELLIPSIS) {
        if (identifiers) msg(MSG_ELLIPSIS_IN_IDENTIFIER_LIST);
        types.push_back(type_plain(TC_ELLIPSIS));
        lex_next();
        break;
      }
      if (tok.code == T_IDENT && !decl_starts(tok)) {
        if (prototype) msg(MSG_MIXED_PARAMETERS);
        identifiers = true;
        symbol *rec = tok.sym;
        lex_next();
        // A parameter record at this level means the name already appeared in this list.
        if (rec && rec->cls == SC_PARAM && rec->level == sym_level) {
          msg(MSG_PARAMETER_TWICE, rec->name);
        } else if (rec) {
          // Old-style names start as int. A later DC_OLDPARAM declaration gives the real type and
          // sets SF_OLD_TYPED.
          symbol *p = sym_declare(rec, SC_PARAM, type_plain(TC_INT), nullptr);
          p->flags |= SF_OLD_LISTED | SF_DEFINED;
          op.param_syms.push_back(p);
        }
      } else if (decl_starts(tok)) {
        if (identifiers) msg(MSG_MIXED_PARAMETERS);
        prototype = true;
        decl_spec spec;
        decl_parse_specifiers(spec, DC_PARAM);
        int32_t declared_count = 0;
        declarator pd;
        parse_declarator(pd, DC_PARAM);
        type_t t = compose(spec.type, pd.ops);
        // The typedef is resolved first so that an array or function typedef is adjusted too.
        if (t.code == TC_TYPEDEF) t = type_resolve(t);
        type_t s = type_strip(t);
        if (s.kind == TK_ARRAY) {
          // The parameter is a pointer to the element.
          type_t elem = t.kind == TK_ARRAY ? t : s;
          elem.kind = TK_NONE;
          elem.dim = nullptr;
          elem.count = -1;
          t = expr_pointer_to(elem);
          declared_count = s.count;
        } else if (s.kind == TK_FUNCTION) {
          // A function parameter becomes a pointer to a hidden typedef of the function type.
          t = hide(t);
          t.ptr = 1;
        }
        if (tok.code == OP_ASSIGN) {
          msg(MSG_PARAMETER_INITIALISED);
          lex_next();
          expr_free(expr_parse(CTX_ARG));
        }
        // True only for "(void)": unnamed, void, first in the list and followed by ")". Its type
        // still goes into types.
        bool lone_void = !pd.named && type_is_void(t) && types.empty() && tok.code == T_RPAREN;
        if (!lone_void && type_is_void(t) && !type_is_pointer(t)) msg(MSG_VOID_OBJECT);
        types.push_back(t);
        position++;
        if (pd.named && pd.sym) {
          if (pd.sym->cls == SC_PARAM && pd.sym->level == sym_level) {
            msg(MSG_PARAMETER_TWICE, pd.sym->name);
          } else {
            symbol *p = sym_declare(pd.sym, SC_PARAM, t, nullptr);
            p->flags |= SF_DEFINED;
            if (spec.storage == K_REGISTER) p->flags |= SF_REGISTER;
            // The 1-based position among prototype parameters.
            p->ordinal = (uint32_t)position;
            p->declared_count = declared_count;
            op.param_syms.push_back(p);
          }
        } else if (!lone_void) {
          // An unnamed parameter keeps a null slot, so named parameters keep their positions in
          // param_syms.
          op.param_syms.push_back(nullptr);
        }
      } else {
        msg(MSG_EXPRESSION_SYNTAX);
        while (tok.code != T_RPAREN && tok.code != T_SEMI && tok.code != T_LBRACE && tok.code != T_EOF)
          lex_next();
        break;
      }
      if (tok.code == OP_ARGSEP) {
        lex_next();
        continue;
      }
      if (tok.code == T_RPAREN || tok.code == T_SEMI || tok.code == T_LBRACE || tok.code == T_EOF) break;
      // On a missing comma the loop goes on to read the next parameter.
      msg(MSG_EXPECTED_COMMA);
    }
  }
  if (identifiers) {
    op.old_style = OLD_STYLE_LIST;
    if (context != DC_FILE) msg(MSG_IDENTIFIER_LIST_NOT_ALLOWED);
  }
  if (prototype) {
    // prototype implies at least one type was pushed, so back() is valid.
    op.params = make_params(types);
    bool variadic = types.back().code == TC_ELLIPSIS;
    size_t named_count = op.param_syms.size();
    for (size_t i = 0; i < named_count; i++) {
      symbol *p = op.param_syms[i];
      if (!p) continue;
      p->flags |= SF_VARIADIC;  // a prototype parameter
      // The last entry before "..." gets ordinal 0.
      if (variadic && i + 1 == named_count) p->ordinal = 0;
    }
  }
  // The names leave with the prototype scope; a definition links them again.
  for (symbol *p : op.param_syms)
    if (p) sym_unlink(p);
  scope_leave_quiet();
  if (tok.code == T_RPAREN) lex_next();
  else msg(MSG_EXPECTED_RPAREN);
}

// What follows a declarator's name: a word of the toolchain's own (bank1,
// near, bit ...) written where the name goes was meant as the name.
bool follows_name(const token &t) {
  // Tokens that may end a declarator's name.
  return t.code == T_SEMI || t.code == OP_ARGSEP || t.code == T_RPAREN || t.code == T_LBRACKET ||
         t.code == OP_ASSIGN || t.code == OP_COLON;
}

bool is_toolchain_word(const token &t) {
  // "bit" and every qualifier word except const and volatile count as the toolchain's own words.
  if (t.code == K_BIT) return true;
  return t.code == T_QUAL && t.text != "const" && t.text != "volatile";
}

// Peeks past "(": "*", "(", "[", a qualifier, an attribute or a non-typedef identifier starts a
// nested declarator, as in "(*f)". Anything else, such as "int" or ")", starts a parameter list.
bool starts_nested_declarator() {
  const token &n = lex_peek();
  if (n.code == OP_MUL || n.code == T_LPAREN || n.code == T_LBRACKET) return true;
  if (n.code == T_QUAL || n.code == T_ATTRIBUTE) return true;
  return n.code == T_IDENT && !(n.sym && n.sym->cls == SC_TYPEDEF);
}

bool parse_declarator_levels(declarator &d, int context, int depth);

// depth: 0 for a declaration's own declarator, 1 and more inside its
// parentheses. Parameter lists and type names nest further declarators.
bool parse_declarator(declarator &d, int context, int depth) {
  // nest_enter bounds the recursion. On refusal, nothing is consumed and d stays empty.
  if (!nest_enter(NEST_DECLARATOR)) return false;
  bool ok = parse_declarator_levels(d, context, depth);
  nest_leave(NEST_DECLARATOR);
  return ok;
}

// Builds ops as the pointer levels in reading order, then the suffixes reversed, then the inner
// declarator's levels. For "int *(*f)[3]" that gives PTR, ARRAY 3, PTR, so f is a pointer to an
// array of 3 pointers to int. "a[2][3]" gives ARRAY 3 then ARRAY 2.
bool parse_declarator_levels(declarator &d, int context, int depth) {
  std::vector<deriv> ptrs;
  while (tok.code == OP_MUL) {
    lex_next();
    deriv p{};
    p.kind = D_PTR;
    // Outside type names, a toolchain word followed by a token that ends a name stops the
    // qualifier run, so it can be taken as the name.
    while ((tok.code == T_QUAL || tok.code == T_ATTRIBUTE) &&
           !(context != DC_TYPENAME && is_toolchain_word(tok) && follows_name(lex_peek()))) {
      if (tok.code == T_QUAL) {
        uint32_t bits = (uint32_t)tok.value;
        if (p.quals & bits) msg(MSG_QUALIFIER_TWICE);
        p.quals |= bits;
      }
      lex_next();
    }
    ptrs.push_back(p);
  }
  std::vector<deriv> inner;
  if (tok.code == T_LPAREN && starts_nested_declarator()) {
    lex_next();
    declarator sub;
    parse_declarator(sub, context, depth + 1);
    if (tok.code == T_RPAREN) lex_next();
    else msg(MSG_EXPECTED_RPAREN);
    inner = std::move(sub.ops);
    d.sym = sub.sym;
    d.name = sub.name;
    d.named = sub.named;
  } else if (tok.code == T_IDENT) {
    d.sym = tok.sym;
    d.name = tok.text;
    d.named = true;
    lex_next();
  } else if (context != DC_TYPENAME && is_toolchain_word(tok) && follows_name(lex_peek())) {
    // The word is reported and passed over. The declarator stays unnamed, and keyword_as_name
    // keeps later messages quiet.
    msg(MSG_KEYWORD_AS_NAME, tok.text.c_str());
    d.keyword_as_name = true;
    lex_next();
  }
  std::vector<deriv> suffixes;
  for (;;) {
    if (tok.code == T_ATTRIBUTE) {
      lex_next();
      continue;
    }
    if (tok.code == T_LBRACKET) {
      lex_next();
      deriv a{};
      a.kind = D_ARRAY;
      if (tok.code == T_RBRACKET) {
        a.open = true;
        // Only the first bracket may be empty: "a[][3]" is accepted, "a[3][]" is reported.
        if (!suffixes.empty()) msg(MSG_OPEN_INNER_DIMENSION);
      } else {
        type_t idx = type_index(true);
        expr_node *e = expr_parse(CTX_DIM);
        // A deferred constant is accepted even though its value may not be known yet; compose then
        // gives it count 0.
        if (e && !expr_is_deferred_constant(e)) {
          msg(MSG_CONSTANT_REQUIRED);
          expr_free(e);
          e = nullptr;
        } else if (e && !type_is_integral(e->type)) {
          msg(MSG_INTEGRAL_CONSTANT_REQUIRED);
          expr_free(e);
          e = nullptr;
        }
        if (e) {
          // A negative dimension is judged before the conversion, which would
          // make it a large unsigned one.
          int32_t v;
          bool negative = !type_is_unsigned(e->type) && expr_const_value(e, &v) && v < 0;
          e = expr_convert(e, idx);
          // -1 in a signed int is caught before the conversion, and 0 is caught after it, because
          // it is below 1.
          if (negative || (expr_const_value(e, &v) && v < 1)) msg(MSG_DIMENSION_BELOW_1);
          // The dimension outlives the declaration's other expressions.
          expr_make_permanent(e);
        }
        a.dim = e;
      }
      if (tok.code == T_RBRACKET) lex_next();
      else msg(MSG_EXPECTED_RBRACKET);
      suffixes.push_back(std::move(a));
    } else if (tok.code == T_LPAREN) {
      deriv f{};
      f.kind = D_FUNC;
      // Only the parameter list written directly after the name at the outermost depth gets the
      // declaration's context, so "f(a, b)" is allowed at file scope. Any other list, such as the
      // one in "(*f)(a)", gets DC_PARAM and refuses identifier lists.
      parse_params(f, depth == 0 && suffixes.empty() ? context : DC_PARAM);
      suffixes.push_back(std::move(f));
    } else {
      break;
    }
  }
  d.ops = std::move(ptrs);
  for (size_t i = suffixes.size(); i-- > 0;) d.ops.push_back(std::move(suffixes[i]));
  for (auto &op : inner) d.ops.push_back(std::move(op));
  return true;
}

// The parameters of the function level that applies to the name.
std::vector<symbol *> *name_params(declarator &d) {
  // The last level applied is the one nearest the name, and it counts only when it is a function
  // level.
  if (d.ops.empty() || d.ops.back().kind != D_FUNC) return nullptr;
  return &d.ops.back().param_syms;
}

// Checks that the composed type may be declared; returns the type to use.
type_t finish_type(type_t t, int cls) {
  // Reports bit arrays and bit pointers, and void objects outside typedefs and parameters. A
  // function has its non-cv qualifiers split off; an object has function-only qualifiers reported.
  type_t s = type_strip(t);
  if (s.code == TC_BIT && (s.ptr || s.kind == TK_ARRAY)) msg(MSG_BIT_ARRAY_OR_POINTER);
  if (cls != SC_TYPEDEF && cls != SC_PARAM && s.kind == TK_NONE && !s.ptr && s.code == TC_VOID) msg(MSG_VOID_OBJECT);
  if (s.kind == TK_FUNCTION) {
    t = function_qualifiers(t);
    type_t again = type_strip(t);
    // Only a qualified typedef of a function type qualifies the function;
    // on a function of its own they belong to the returned pointer.
    if (t.code == TC_TYPEDEF && t.kind == TK_NONE && !t.ptr && (t.quals & (qual_table[0].bit | qual_table[1].bit)) &&
        again.kind == TK_FUNCTION)
      msg(MSG_QUALIFIED_FUNCTION_TYPE);
  } else {
    uint32_t q = expr_object_quals(t);
    if (const char *role = role_name(q)) msg(MSG_QUALIFIER_ONLY_FOR_FUNCTIONS, role);
    if (qual_roles[ROLE_USING] && (q & qual_roles[ROLE_USING])) msg(MSG_USING_ONLY_FOR_FUNCTIONS);
  }
  return t;
}

// Qualifier words after a function declarator: "interrupt n", "using n",
// and function qualifiers such as reentrant.
uint32_t post_function_words(uint32_t *address, bool *fixed) {
  uint32_t bits = 0;
  for (;;) {
    bool is_interrupt = (tok.code == T_QUAL && qual_roles[ROLE_INTERRUPT] && (tok.value & qual_roles[ROLE_INTERRUPT])) ||
                        (tok.code == T_IDENT && tok.text == "interrupt");
    bool is_using = tok.code == T_IDENT && tok.text == "using";
    if (tok.code == T_QUAL && qual_roles[ROLE_USING] && (tok.value & qual_roles[ROLE_USING])) is_using = true;
    // An interrupt qualifier that is not followed by a number falls through to the plain-qualifier
    // branch; the identifier "interrupt" without a number ends the loop.
    if (is_interrupt && lex_peek().code == T_INTCONST) {
      lex_next();
      bits |= qual_roles[ROLE_INTERRUPT];
      *address = 8u * (uint32_t)tok.value + 3;
      *fixed = true;
      lex_next();
    } else if (is_using) {
      lex_next();
      expr_node *e = expr_parse(CTX_ARG);
      int32_t v;
      if (!e || !expr_const_value(e, &v)) msg(MSG_EXPECTED_CONSTANT);
      else if (v < 0 || v > 3) msg(MSG_BAD_REGISTER_BANK, (int)v);
      else if (v > 0) bits |= qual_roles[ROLE_BANK1 + v - 1];
      expr_free(e);
    } else if (tok.code == T_QUAL) {
      bits |= (uint32_t)tok.value;
      lex_next();
    } else if (tok.code == T_ATTRIBUTE) {
      lex_next();
    } else {
      return bits;
    }
  }
}

void set_address(symbol *s, uint32_t address) {
  // The first placement is kept. A second placement at the same address is accepted without a
  // message.
  if ((s->flags & SF_ABSOLUTE) && s->address != address) {
    msg(MSG_TYPE_CONFLICTS_EARLIER, s->name);
    return;
  }
  s->flags |= SF_ABSOLUTE;
  s->address = address;
}

// "@ address" after a declarator.
void at_placement(symbol *s) {
  lex_next();
  expr_node *e = expr_parse(CTX_ADDRESS);
  int32_t v;
  if (!e || !expr_const_value(e, &v)) msg(MSG_EXPECTED_CONSTANT);
  else set_address(s, (uint32_t)v);
  expr_free(e);
}

// "=" of a special-function-register object: its address.
void sfr_placement(symbol *s) {
  lex_next();
  type_t t = type_strip(s->type);
  bool is_bit = t.code == TC_BIT && !t.ptr;
  const char *what = is_bit ? "bit" : type_size(t) >= 2 ? "sfr16" : "sfr";
  if (is_bit && tok.code == T_IDENT && tok.sym && (tok.sym->flags & SF_VALUE)) {
    symbol *owner = tok.sym;
    lex_next();
    if (tok.code != OP_XOR) {
      msg(MSG_BAD_ADDRESS, "bit");
      return;
    }
    lex_next();
    expr_node *e = expr_parse(CTX_ADDRESS);
    int32_t bit;
    if (!e || !expr_const_value(e, &bit)) msg(MSG_EXPECTED_CONSTANT);
    else if (bit < 0 || (uint32_t)bit >= 8 * type_size(owner->type)) msg(MSG_BAD_ADDRESS, "bit");
    else {
      s->base = owner;
      s->address = (uint32_t)bit;
      owner->flags |= SF_USED;
    }
    expr_free(e);
    return;
  }
  expr_node *e = expr_parse(CTX_ADDRESS);
  int32_t a;
  if (!e || !expr_const_value(e, &a)) {
    msg(MSG_EXPECTED_CONSTANT);
    expr_free(e);
    return;
  }
  expr_free(e);
  uint32_t address = (uint32_t)a;
  if (tok.code == OP_XOR) {
    lex_next();
    expr_node *b = expr_parse(CTX_ADDRESS);
    int32_t bit;
    if (!b || !expr_const_value(b, &bit)) {
      msg(MSG_EXPECTED_CONSTANT);
      expr_free(b);
      return;
    }
    expr_free(b);
    if (bit < 0 || bit > 7) {
      msg(MSG_BIT_NUMBER_ABOVE_7, (int)bit);
      return;
    }
    if (address >= 32 && address <= 47) address = address * 8 + (uint32_t)bit - 256;
    else if (address >= 128 && address <= 248 && address % 8 == 0) address += (uint32_t)bit;
    else {
      msg(MSG_BAD_ADDRESS, "bit");
      return;
    }
    set_address(s, address);
    return;
  }
  bool ok = is_bit ? address < 256 : (!strcmp(what, "sfr16") ? address >= 128 && address <= 254
                                                            : address >= 128 && address <= 255);
  if (!ok) msg(MSG_BAD_ADDRESS, what);
  else set_address(s, address);
}

bool has_sfr_qualifier(const symbol *s) {
  uint32_t sfr = qual_roles[ROLE_SFR];
  // Always false when no sfr role is configured.
  return sfr && (expr_object_quals(s->type) & sfr);
}

void abs_address_placement(symbol *s) {
  if (!pragma_abs_active || (s->flags & SF_ABSOLUTE) || type_is_function(s->type)) return;
  if (s->cls == SC_TYPEDEF) return;
  set_address(s, pragma_abs_address);
  pragma_abs_address += type_size(s->type);
}

// Passes over "{" and everything up to its matching "}".
void skip_braced_group() {
  // Consumes at least one token; when the current token is not "{", only that token is consumed.
  int depth = 0;
  do {
    if (tok.code == T_LBRACE) depth++;
    else if (tok.code == T_RBRACE) depth--;
    lex_next();
  } while (depth > 0 && tok.code != T_EOF);
}

void skip_to_declaration_end() {
  while (tok.code != T_SEMI && tok.code != T_RBRACE && tok.code != T_EOF) lex_next();
  if (tok.code == T_SEMI) lex_next();
}

// A word of the toolchain's stood for the name (reported): what the name
// would have had, an initialiser or a function's body, is passed over
// without more messages. False when a body was.
bool pass_over_unnamed(bool is_func) {
  if (tok.code == OP_ASSIGN) {
    lex_next();
    init_skip();
    return true;
  }
  if (!is_func || tok.code != T_LBRACE) return true;
  skip_braced_group();
  return false;
}

// A function definition found by declare_one: the function, a copy of its named parameters and
// whether its list was old-style.
struct pending_definition {
  symbol *fn;
  std::vector<symbol *> params;
  bool old_style;
};

void function_definition(pending_definition &def);

// One declarator of a declaration and what follows it up to "," or ";".
// Returns false when a function definition consumed the rest.
bool declare_one(decl_spec &spec, declarator &d, int context, bool first) {
  // Storage class: a written class wins; otherwise file-level names and functions are extern and
  // block-level objects are auto. A function in a block is never auto, and file scope never keeps
  // register or auto.
  type_t t = compose(spec.type, d.ops);
  if (t.code == TC_TYPEDEF) t = type_resolve(t);
  bool is_func = type_strip(t).kind == TK_FUNCTION;
  uint32_t fn_address = 0;
  bool fn_fixed = false;
  if (is_func) {
    uint32_t extra = post_function_words(&fn_address, &fn_fixed);
    if (extra) t.quals |= extra;
  }
  int cls;
  bool explicit_extern = spec.storage == K_EXTERN;
  if (spec.storage) cls = spec.storage;
  else if (context == DC_FILE || is_func) cls = SC_EXTERN;
  else cls = SC_AUTO;
  if (context == DC_LOCAL && is_func && cls == SC_AUTO) cls = SC_EXTERN;
  if (context == DC_FILE && cls == SC_REGISTER) cls = SC_EXTERN;
  if (context == DC_FILE && cls == SC_AUTO) cls = SC_EXTERN;
  t = finish_type(t, cls);

  if (!d.named || !d.sym) {
    // When a keyword stood for the name, what follows is passed over quietly; otherwise the
    // missing name is reported.
    if (spec.keyword_as_name || d.keyword_as_name) return pass_over_unnamed(is_func);
    msg(MSG_DECLARATOR_WITHOUT_NAME);
    return true;
  }
  // Only the first declarator of a file-level function can start a definition, and only when "{"
  // follows or old-style parameter declarations follow a function level on the name, as in "int
  // f(a) int a; {". It returns false because the body has been consumed.
  bool definition_follows = is_func && first && context == DC_FILE &&
                            (tok.code == T_LBRACE || (decl_starts(tok) && name_params(d)));
  if (definition_follows) {
    pending_definition def;
    symbol *fn = sym_declare(d.sym, cls, t, nullptr);
    if (fn_fixed) set_address(fn, fn_address);
    def.fn = fn;
    if (auto *ps = name_params(d)) def.params = *ps;
    def.old_style = d.ops.back().old_style;
    function_definition(def);
    return false;
  }

  if (context == DC_OLDPARAM) {
    symbol *p = d.sym;
    // The name must be a parameter of this level. An array type becomes a pointer to its element,
    // as in parse_params.
    if (p->cls != SC_PARAM || p->level != sym_level) {
      msg(MSG_IDENTIFIER_LIST_NOT_ALLOWED);
      return true;
    }
    type_t s = type_strip(t);
    if (s.kind == TK_ARRAY) {
      type_t elem = t;
      elem.kind = TK_NONE;
      elem.dim = nullptr;
      elem.count = -1;
      t = expr_pointer_to(elem);
      p->declared_count = s.count;
    }
    p->type = t;
    p->flags |= SF_OLD_TYPED;
    if (spec.storage == K_REGISTER) p->flags |= SF_REGISTER;
    return true;
  }

  // A block-scope extern names the file's object of that name: one the file
  // already declares needs no new file-level record; where an inner
  // declaration hides the name, the block gets a record of its own, so that
  // the name means the outer object from there to the block's end.
  bool block_extern = context == DC_LOCAL && cls == SC_EXTERN;
  // outer_known: the file already declares the name. hides: an inner, non-extern declaration of
  // the name is in force.
  bool outer_known = block_extern && sym_lookup_file(d.sym->name);
  bool hides = block_extern && d.sym->level > 0 && d.sym->cls != SC_NONE && d.sym->cls != SC_EXTERN;
  // An old-style identifier list on a file-level declaration that is not a definition is reported.
  if (auto *ps = name_params(d))
    if (context == DC_FILE && d.ops.back().old_style && !ps->empty()) msg(MSG_IDENTIFIER_LIST_NOT_ALLOWED);
  symbol *s = sym_declare(d.sym, cls, t, nullptr);
  if (spec.storage == K_REGISTER) s->flags |= SF_REGISTER;
  if (fn_fixed) set_address(s, fn_address);
  // Static locals are marked SF_NUMBERED.
  if (context == DC_LOCAL && cls == SC_STATIC) s->flags |= SF_NUMBERED;
  if (cls == SC_TYPEDEF) {
    if (tok.code == OP_ASSIGN) {
      msg(MSG_INITIALISER_NOT_ALLOWED);
      lex_next();
      init_skip();
    }
    return true;
  }
  if (tok.code == T_AT) at_placement(s);
  abs_address_placement(s);

  // File-level records go to the head stream, block-level records to the body stream.
  int stream = context == DC_FILE ? IC_HEAD : IC_BODY;
  // For an sfr object, the "=" gives an address, not an initial value.
  if (tok.code == OP_ASSIGN && has_sfr_qualifier(s)) {
    sfr_placement(s);
    sym_define(s);
    ic_symbol(s, stream);
    return true;
  }
  if (tok.code == OP_ASSIGN) {
    if (is_func) {
      msg(MSG_INITIALISER_NOT_ALLOWED);
      lex_next();
      init_skip();
      return true;
    }
    // An explicitly extern object with an initialiser gets its own message at file scope and is
    // refused in a block.
    if (cls == SC_EXTERN && explicit_extern)
      msg(context == DC_FILE ? MSG_EXTERN_INITIALISED : MSG_INITIALISER_NOT_ALLOWED);
    uint32_t forbid = qual_roles[ROLE_PERSISTENT];
    if (forbid && (expr_object_quals(s->type) & forbid)) msg(MSG_QUALIFIER_FORBIDS_INITIALISER);
    lex_next();
    // A tentative definition before this one declared the same object.
    bool tentative = s->flags & SF_TENTATIVE;
    s->flags &= ~SF_TENTATIVE;
    // A true result from sym_define is reported as a second definition unless a tentative
    // definition or a temporary record came first.
    if (sym_define(s) && !tentative && !(s->flags & SF_TEMP)) msg(MSG_DEFINED_TWICE, s->name);
    // Block autos and registers are initialised by code; every other object gets its data in the
    // stream.
    if (context == DC_LOCAL && (cls == SC_AUTO || cls == SC_REGISTER)) {
      init_auto(s);
    } else {
      init_object(s, stream);
    }
    return true;
  }
  // No initialiser.
  bool defines = !is_func && (context == DC_LOCAL ? cls != SC_EXTERN : !explicit_extern);
  if (defines && context == DC_FILE && !(s->flags & SF_DEFINED)) {
    // A tentative definition lets a later initialised definition go without a "defined twice"
    // message.
    s->flags |= SF_TENTATIVE;
    // An array of unknown size takes its size from a later declaration, or
    // one element at the end of the file: until then it is only declared.
    type_t st = type_strip(s->type);
    if (st.kind == TK_ARRAY && !st.dim) defines = false;
  }
  if (defines) sym_define(s);
  // A known outer object is only marked SF_WRITTEN; an unknown one gets a head record. When an
  // inner declaration is hidden, the mark is cleared and a body record is written as well.
  if (block_extern) {
    if (outer_known) s->flags |= SF_WRITTEN;
    else ic_symbol(s, IC_HEAD);
    if (hides) {
      s->flags &= ~SF_WRITTEN;
      ic_symbol(s, IC_BODY);
    }
    return true;
  }
  ic_symbol(s, stream);
  return true;
}

// Runs in this order: the function is kept live and defined, an undefined struct or union result
// is reported, and the function is written. The scope opens, the parameters unlinked by
// parse_params are linked again, old-style declarations are read, and each parameter is checked,
// defined and written. The prototype is then written, live_symbols is cleared and the body is
// parsed. current_function stays set until the body is done.
void function_definition(pending_definition &def) {
  symbol *fn = def.fn;
  live_symbols.push_back(fn);
  if (sym_define(fn)) msg(MSG_DEFINED_TWICE, fn->name);
  type_t rt = type_result(type_strip(fn->type));
  type_t rs = type_strip(rt);
  if (!rs.ptr && !rs.kind && (rs.code == TC_STRUCT || rs.code == TC_UNION) && rs.base &&
      !(rs.base->flags & SF_DEFINED))
    msg(MSG_STRUCT_NOT_DEFINED, rs.base->name);
  if (popt.main_exit && sym_is_main(fn)) ic_directive(IC_HEAD, "mainexit");
  ic_symbol(fn, IC_BODY);
  current_function = fn;
  lex_current_function = fn->name;
  scope_open();
  for (symbol *p : def.params)
    if (p) {
      sym_relink(p);
      live_symbols.push_back(p);
    }
  // Old-style parameter declarations.
  while (decl_starts(tok)) decl_list(DC_OLDPARAM);
  decl_params.clear();
  for (symbol *p : def.params)
    if (p) decl_params.push_back(p);
  bool is_main = sym_is_main(fn);
  for (symbol *p : decl_params) {
    if (p->declared_count > 1) msg(MSG_ARRAY_PARAMETER_DIMENSION);
    // For main, SF_VARIADIC is cleared first, so every ordinal becomes 0. In a non-main old-style
    // definition, only prototype parameters keep their ordinal.
    if (def.old_style || is_main) {
      if (is_main) p->flags &= ~SF_VARIADIC;
      if (is_main || def.old_style) p->ordinal = (p->flags & SF_VARIADIC) ? p->ordinal : 0;
    }
    sym_define(p);
    ic_symbol(p, IC_BODY);
  }
  proto_write(fn, decl_params);
  live_symbols.clear();
  parse_function_body(fn);
  current_function = nullptr;
  lex_current_function = nullptr;
}

}  // namespace

// True for storage, qualifier and toolchain keyword words, type keywords, attributes and
// identifiers that name a typedef.
bool decl_starts(const token &t) {
  switch (t.code) {
    case T_STORAGE: case T_QUAL: case T_KEYWORD: case K_CHAR: case K_DOUBLE: case K_ENUM:
    case K_FLOAT: case K_INT: case K_LONG: case K_SHORT: case K_SIGNED: case K_STRUCT:
    case K_UNION: case K_UNSIGNED: case K_VOID: case K_BIT: case T_ATTRIBUTE:
      return true;
    case T_IDENT:
      return t.sym && t.sym->cls == SC_TYPEDEF;
    default:
      return false;
  }
}

// Collects specifiers in any order, counting short and long. struct, union, enum and the toolchain
// keywords consume their own tokens, so those branches skip the final lex_next. A typedef name
// counts only before any other type word, so in "int T" the T is left for the declarator. Returns
// whether any specifier was seen.
bool decl_parse_specifiers(decl_spec &spec, int context) {
  spec = decl_spec{};
  uint32_t base = 0, quals = 0, quals_before_typedef = 0;
  int longs = 0, shorts = 0;
  bool is_signed = false, is_unsigned = false, copied_signed = false;
  symbol *tag = nullptr, *td = nullptr;
  type_t tag_type{};
  bool any = false;
  std::string last_word;  // the toolchain's word just taken after a type, if any
  for (;;) {
    int code = tok.code;
    bool typed = base || longs || shorts || is_signed || is_unsigned;
    // "bit" after a type is never a second type.
    if (typed && context != DC_TYPENAME && is_toolchain_word(tok) && (follows_name(lex_peek()) || code == K_BIT)) {
      msg(MSG_KEYWORD_AS_NAME, tok.text.c_str());
      spec.keyword_as_name = true;
      lex_next();
      break;
    }
    // Remembers a toolchain word taken after a type, for the "void near(void)" check below.
    if (decl_starts(tok)) last_word = typed && is_toolchain_word(tok) ? tok.text : std::string();
    if (code == T_STORAGE) {
      int sc = tok.value;
      // Only the first applicable problem is reported, and a class that is reported is not kept.
      if (spec.storage && spec.storage != sc) msg(MSG_STORAGE_CLASSES_CONFLICT);
      else if (context == DC_FILE && sc == K_AUTO) msg(MSG_ILLEGAL_STORAGE_CLASS);
      else if (context == DC_FILE && sc == K_REGISTER) msg(MSG_REGISTER_AT_FILE_SCOPE);
      else if (context == DC_MEMBER || context == DC_TYPENAME) msg(MSG_STORAGE_CLASS_NOT_ALLOWED);
      else if (context == DC_PARAM && sc != K_REGISTER) msg(MSG_ILLEGAL_STORAGE_CLASS);
      else if (context == DC_OLDPARAM && sc != K_REGISTER) msg(MSG_STORAGE_CLASS_IN_PARAMETERS);
      else spec.storage = sc;
    } else if (code == T_QUAL) {
      uint32_t bits = (uint32_t)tok.value;
      if (quals & bits) msg(MSG_QUALIFIER_TWICE);
      quals |= bits;
      uint32_t far = qual_roles[ROLE_FAR], near = qual_roles[ROLE_NEAR];
      if (far && near && (quals & far) && (quals & near)) msg(MSG_FAR_AND_NEAR);
    } else if (code == T_KEYWORD) {
      quals |= keyword_apply(tok.keyword, quals);
      any = true;
      continue;
    } else if (code == T_ATTRIBUTE) {
    } else if (code == K_CHAR || code == K_INT || code == K_FLOAT || code == K_DOUBLE || code == K_VOID ||
               code == K_BIT) {
      if (base) msg(MSG_TYPE_SPECIFIERS_CONFLICT);
      base = code == K_CHAR ? TC_CHAR : code == K_INT ? TC_INT : code == K_FLOAT ? TC_FLOAT
           : code == K_DOUBLE ? TC_DOUBLE : code == K_VOID ? TC_VOID : TC_BIT;
    } else if (code == K_SHORT) {
      shorts++;
    } else if (code == K_LONG) {
      longs++;
    } else if (code == K_SIGNED) {
      is_signed = true;
    } else if (code == K_UNSIGNED) {
      is_unsigned = true;
    } else if (code == K_STRUCT || code == K_UNION) {
      if (base) msg(MSG_TYPE_SPECIFIERS_CONFLICT);
      quals_before_typedef = quals;
      // alone holds only when the struct or union is the first specifier at file or block scope.
      tag_type = parse_struct(code, !any && (context == DC_FILE || context == DC_LOCAL));
      tag = tag_type.base;
      base = tag_type.code;
      any = true;
      continue;
    } else if (code == K_ENUM) {
      if (base) msg(MSG_TYPE_SPECIFIERS_CONFLICT);
      tag_type = parse_enum();
      tag = tag_type.base;
      base = TC_ENUM;
      any = true;
      continue;
    } else if (code == T_IDENT && tok.sym && tok.sym->cls == SC_TYPEDEF && !base && !longs && !shorts &&
               !is_signed && !is_unsigned) {
      td = tok.sym;
      td->flags |= SF_USED;
      quals_before_typedef = quals;
      base = TC_TYPEDEF;
    } else {
      break;
    }
    any = true;
    lex_next();
  }
  // "void near(void)": a parameter list where the name should stand.
  if (!spec.keyword_as_name && !last_word.empty() && context != DC_TYPENAME && tok.code == T_LPAREN &&
      !starts_nested_declarator()) {
    msg(MSG_KEYWORD_AS_NAME, last_word.c_str());
    spec.keyword_as_name = true;
  }
  spec.any = any;
  spec.type_given = base || longs || shorts || is_signed || is_unsigned;
  type_t t = type_plain(TC_INT);
  if (base == TC_TYPEDEF && td) {
    const type_t &tt = td->type;
    // The typedef's type is copied unless it has pointer levels, or unless qualifiers written
    // before it would land on an array or function; those cases keep a reference. A copied plain
    // type with an even integer code counts as signed.
    if (tt.ptr || (quals_before_typedef && (tt.kind == TK_ARRAY || tt.kind == TK_FUNCTION))) {
      t = typedef_ref(td);
    } else {
      t = tt;
      if (!t.kind && !t.ptr && t.code >= TC_CHAR && t.code <= TC_UINDEX && !(t.code & 1)) copied_signed = true;
    }
  } else if (tag) {
    t = tag_type;
  } else {
    uint32_t code = base ? base : TC_INT;
    if (longs) {
      // long float becomes double unless strict, and long double stays double. Any other long with
      // a non-int base is reported. Options decide long long and short long; otherwise the result
      // is long. short with long is reported unless short long is enabled.
      if (code == TC_FLOAT && !popt.strict) code = TC_DOUBLE;
      else if (code == TC_DOUBLE) code = TC_DOUBLE;  // long double is double here
      else if (code != TC_INT) msg(MSG_LONG_NOT_ALLOWED);
      else if (longs >= 2 && popt.long_long) code = TC_LONGLONG;
      else if (shorts && popt.short_long) code = TC_SHORTLONG;
      else code = TC_LONG;
      if (shorts && !popt.short_long) msg(MSG_TYPE_SPECIFIERS_CONFLICT);
    } else if (shorts) {
      if (code == TC_INT) code = TC_SHORT;
      else msg(MSG_SHORT_NOT_ALLOWED);
    }
    t = type_plain(code);
  }
  if (is_signed && (is_unsigned || (copied_signed && false))) msg(MSG_SIGNED_AND_UNSIGNED);
  if (is_unsigned) {
    // unsigned applied to a typedef of a signed integer is reported.
    if (copied_signed && base == TC_TYPEDEF) msg(MSG_SIGNED_AND_UNSIGNED);
    type_t s = type_strip(t);
    // unsigned is accepted only on a plain integer code from TC_BIT to TC_UINDEX, where it sets
    // the low bit that marks unsigned codes.
    if (t.kind || t.ptr || s.code > TC_UINDEX || s.code < TC_BIT) msg(MSG_UNSIGNED_NOT_ALLOWED);
    else if (!is_signed) t.code |= 1;
  } else if (!is_signed && t.code == TC_CHAR && !t.kind && !t.ptr && popt.unsigned_char && base == TC_CHAR) {
    t.code = TC_UCHAR;
  }
  t.quals |= quals;
  spec.type = t;
  // signed_keyword lets struct_members report bitfields declared signed.
  if (is_signed) spec.type_given = spec.signed_keyword = true;
  return any;
}

type_t decl_type_name() {
  // Hidden typedefs and tags made inside a type name go to the current level.
  int saved = sym_decl_level;
  sym_decl_level = sym_level;
  decl_spec spec;
  decl_parse_specifiers(spec, DC_TYPENAME);
  declarator d;
  parse_declarator(d, DC_TYPENAME);
  if (d.named) msg(MSG_EXPRESSION_SYNTAX);
  type_t t = compose(spec.type, d.ops);
  if (t.code == TC_TYPEDEF) t = type_resolve(t);
  sym_decl_level = saved;
  return t;
}

void decl_list(int context) {
  int saved = sym_decl_level;
  sym_decl_level = sym_level;
  decl_spec spec;
  decl_parse_specifiers(spec, context);
  // A declaration without declarators, such as "struct s {...};", ends after its specifiers.
  if (tok.code == T_SEMI) {
    lex_next();
    sym_decl_level = saved;
    return;
  }
  bool first = true;
  for (;;) {
    declarator d;
    parse_declarator(d, context);
    if (!declare_one(spec, d, context, first)) break;
    first = false;
    if (tok.code == OP_ARGSEP) {
      lex_next();
      continue;
    }
    if (tok.code == T_SEMI) {
      lex_next();
      break;
    }
    // An identifier or "*" is taken as the next declarator after a missing comma.
    if (tok.code == T_IDENT || tok.code == OP_MUL) {
      msg(MSG_EXPECTED_COMMA);
      continue;
    }
    msg(MSG_EXPECTED_SEMICOLON);
    // In a block the next statement most likely follows; elsewhere skip.
    if (context != DC_LOCAL) skip_to_declaration_end();
    break;
  }
  sym_decl_level = saved;
}

void decl_external() {
  // One external declaration: file-level asm, a stray ";", a skipped syntax error, or a
  // declaration list.
  if (tok.code == K_ASM) {
    parse_file_asm();
    return;
  }
  if (tok.code == T_SEMI) {
    lex_next();
    return;
  }
  if (!decl_starts(tok) && tok.code != T_IDENT && tok.code != OP_MUL && tok.code != T_LPAREN) {
    msg(MSG_EXPRESSION_SYNTAX);
    lex_next();
    skip_to_declaration_end();
    return;
  }
  decl_list(DC_FILE);
}

type_t decl_qualify_function(const type_t &t, uint32_t bits) {
  type_t r = t;
  // A bare typedef of a function keeps every bit on the reference; any other function type is
  // split by function_qualifiers.
  if (r.code == TC_TYPEDEF && !r.kind && !r.ptr && type_strip(r).kind == TK_FUNCTION) {
    r.quals |= bits;
    return r;
  }
  r.quals |= bits;
  return function_qualifiers(r);
}

void decl_mark_live(void (*mark)(symbol *)) {
  for (symbol *s : live_symbols) mark(s);
  for (symbol *s : decl_params) mark(s);
}

namespace {

// Tag lookup for "struct", "union" and "enum": the record the name denotes in
// the tag name space, or a new one at the declaration's level.
symbol *tag_for(int cls, bool defining) {
  // A tag of the same kind is reused. When defining at another level, a new tag hides the outer
  // one; a tag of a different kind is reported and replaced. A new tag is made at sym_decl_level
  // by setting sym_level for a moment, reusing an unused record at that level when one exists.
  symbol *rec = tok.sym;
  std::string name = tok.text;
  lex_next();
  if (rec && rec->cls != SC_NONE) {
    if (defining && rec->level != sym_decl_level) {
      rec = nullptr;  // a new tag hides the outer one, of whichever kind
    } else if (rec->cls != cls) {
      msg(rec->cls == SC_ENUM     ? MSG_IS_ENUM_TAG
          : rec->cls == SC_STRUCT ? MSG_IS_STRUCT_TAG
                                  : MSG_IS_UNION_TAG,
          name.c_str());
      rec = nullptr;
    } else {
      return rec;
    }
  }
  int saved = sym_level;
  sym_level = sym_decl_level;
  symbol *fresh = rec && rec->cls == SC_NONE && rec->level == sym_level ? rec : nullptr;
  if (!fresh) {
    fresh = sym_lookup(name.c_str());
    if (!fresh || fresh->cls != SC_NONE || fresh->level != sym_level) fresh = sym_new_linked(name.c_str());
  }
  symbol *tag = sym_declare(fresh, cls, type_plain(TC_NONE), nullptr);
  sym_level = saved;
  // The name read ahead ("typedef struct foo foo") may share the record
  // that has just become the tag: it names an ordinary identifier.
  if (tok.code == T_IDENT && tok.sym == tag) lex_relookup();
  return tag;
}

symbol *anonymous_tag(int cls) {
  // A temporary record at the declaration level, with defined and used cleared before it is
  // declared.
  symbol *t = sym_temp();
  t->level = sym_decl_level;
  t->flags &= ~(SF_DEFINED | SF_USED);
  int saved = sym_level;
  sym_level = sym_decl_level;
  sym_declare(t, cls, type_plain(TC_NONE), nullptr);
  sym_level = saved;
  return t;
}

// Members are chained through next from tag->first in source order, with ordinals counted from 0.
// An unnamed struct or union member also adds its inner members to this tag by name. A bitfield
// width must be a constant of 0 or more, on char to unsigned int. Its code is made unsigned; mode
// 1 narrows unsigned char or unsigned int to unsigned char, and mode 2 and above narrow widths up
// to 8. For example, "int x:3" gives unsigned char in mode 2 and unsigned int in mode 0.
void struct_members(symbol *tag) {
  lex_next();  // "{"
  uint32_t ordinal = 0;
  symbol *last = nullptr;
  auto append = [&](symbol *m) {
    m->ordinal = ordinal++;
    if (last) last->next = m;
    else tag->first = m;
    last = m;
  };
  while (tok.code != T_RBRACE && tok.code != T_EOF) {
    decl_spec spec;
    if (!decl_parse_specifiers(spec, DC_MEMBER)) {
      msg(MSG_EXPRESSION_SYNTAX);
      skip_to_declaration_end();
      continue;
    }
    if (tok.code == T_SEMI && type_is_struct(spec.type)) {
      // An unnamed member of structure or union type.
      symbol *m = sym_declare(nullptr, SC_MEMBER, spec.type, tag);
      m->flags |= SF_ANON_MEMBER;
      append(m);
      symbol *inner = type_strip(spec.type).base;
      if (inner)
        for (symbol *im = inner->first; im; im = im->next) sym_member_add(tag, im, im->name);
      lex_next();
      continue;
    }
    for (;;) {
      declarator d;
      // A ":" straight after the specifiers is an unnamed bitfield with no declarator.
      if (tok.code != OP_COLON) parse_declarator(d, DC_MEMBER);
      type_t t = compose(spec.type, d.ops);
      if (t.code == TC_TYPEDEF) t = type_resolve(t);
      if (type_strip(t).kind == TK_FUNCTION) msg(MSG_FUNCTION_MEMBER);
      t = finish_type(t, SC_MEMBER);
      uint32_t width = 0;
      bool bitfield = false;
      if (tok.code == OP_COLON) {
        lex_next();
        bitfield = true;
        expr_node *e = expr_parse(CTX_ARG);  // "," ends a width
        int32_t v;
        if (!e || !expr_const_value(e, &v) || v < 0) msg(MSG_EXPECTED_NUMBER);
        else width = (uint32_t)v;
        expr_free(e);
        type_t s = type_strip(t);
        if (s.kind || s.ptr || s.code < TC_CHAR || s.code > TC_UINT) {
          msg(MSG_BAD_BITFIELD_TYPE);
        } else {
          bool declared_signed = spec.signed_keyword && !(s.code & 1);
          if (declared_signed) msg(MSG_SIGNED_BITFIELD);
          uint32_t code = s.code | 1;
          if (popt.bitfield_mode == 1 && (code == TC_UCHAR || code == TC_UINT)) code = TC_UCHAR;
          else if (popt.bitfield_mode >= 2 && width <= 8) code = TC_UCHAR;
          t = type_plain(code);
        }
      }
      symbol *m = sym_declare(d.named ? d.sym : nullptr, SC_MEMBER, t, tag);
      if (bitfield) {
        m->flags |= SF_BITFIELD;
        m->width = (uint16_t)width;
      } else if (!d.named && !spec.keyword_as_name && !d.keyword_as_name) {
        msg(MSG_DECLARATOR_WITHOUT_NAME);
      }
      if (d.named) sym_define(m);
      append(m);
      if (tok.code == OP_ARGSEP) {
        lex_next();
        continue;
      }
      break;
    }
    if (tok.code == T_SEMI) lex_next();
    else {
      msg(MSG_EXPECTED_SEMICOLON);
      while (tok.code != T_SEMI && tok.code != T_RBRACE && tok.code != T_EOF) lex_next();
      if (tok.code == T_SEMI) lex_next();
    }
  }
  if (tok.code == T_RBRACE) lex_next();
  else msg(MSG_EXPECTED_RBRACE);
}

// alone: nothing but ";" may follow, which makes "struct tag;" a
// declaration of a new tag in this scope.
type_t parse_struct(int keyword, bool alone) {
  int cls = keyword == K_STRUCT ? SC_STRUCT : SC_UNION;
  // sym_want_tag makes the lexer look up the name that follows as a tag.
  sym_want_tag = true;
  lex_next();
  sym_want_tag = false;
  symbol *tag;
  if (tok.code == T_IDENT) {
    int next = lex_peek().code;
    // A tag is defined here when "{" follows, or when the declaration is alone and ";" follows.
    bool defining = next == T_LBRACE || (alone && next == T_SEMI);
    tag = tag_for(cls, defining);
  } else {
    tag = anonymous_tag(cls);
  }
  if (tok.code == T_LBRACE) {
    if (tag->flags & SF_DEFINED) {
      msg(MSG_STRUCT_TWICE, tag->name);
      // The body of a second definition goes to a new anonymous tag, so the first definition stays
      // as it was.
      symbol *again = anonymous_tag(cls);
      tag = again;
    }
    tag->flags |= SF_DEFINED;  // self-references inside see a defined tag
    if (nest_enter(NEST_STRUCTURE)) {
      struct_members(tag);
      nest_leave(NEST_STRUCTURE);
    } else {
      // Past the nesting limit, the body is skipped unparsed.
      skip_braced_group();
    }
    sym_define(tag);
    tag->nest = uint16_t(type_tag_nesting(tag));
    // Only block-level structures are written here.
    if (tag->level > 0) ic_struct(tag, IC_NONE);
  }
  type_t t = type_plain(cls == SC_STRUCT ? TC_STRUCT : TC_UNION);
  t.base = tag;
  return t;
}

// A reference to an enum that is not defined is reported, but a tag is still made. Values start at
// 0, go up by one after each constant and are reset by "=", so "A, B=5, C" gives 0, 5 and 6. A
// constant whose declaration did not produce an enum constant of this tag is left out of the
// chain, but it still advances the value. A second definition goes to a new anonymous tag.
type_t parse_enum() {
  sym_want_tag = true;
  lex_next();
  sym_want_tag = false;
  symbol *tag = nullptr;
  if (tok.code == T_IDENT) {
    bool defining = lex_peek().code == T_LBRACE;
    symbol *rec = tok.sym;
    if (!defining && (!rec || rec->cls == SC_NONE)) {
      msg(MSG_ENUM_NOT_DEFINED, tok.text.c_str());
    }
    tag = tag_for(SC_ENUM, defining);
  } else {
    tag = anonymous_tag(SC_ENUM);
  }
  type_t et = type_plain(TC_ENUM);
  et.base = tag;
  if (tok.code != T_LBRACE) return et;
  if (tag->flags & SF_DEFINED) {
    msg(MSG_ENUM_TWICE, tag->name, tag->file ? tag->file : "", (int)tag->line);
    tag = anonymous_tag(SC_ENUM);
    et.base = tag;
  }
  lex_next();
  int32_t value = 0;
  uint32_t ordinal = 0;
  symbol *last = nullptr;
  while (tok.code != T_RBRACE) {
    if (tok.code != T_IDENT) {
      msg(MSG_EXPECTED_IDENTIFIER);
      while (tok.code != T_RBRACE && tok.code != T_SEMI && tok.code != T_EOF && tok.code != OP_ARGSEP)
        lex_next();
      if (tok.code == OP_ARGSEP) {
        lex_next();
        continue;
      }
      break;
    }
    symbol *rec = tok.sym;
    lex_next();
    if (tok.code == OP_ASSIGN) {
      lex_next();
      expr_node *e = expr_parse(CTX_ENUM);
      int32_t v;
      if (!e || !type_is_integral(e->type) || !expr_const_value(e, &v)) msg(MSG_ENUM_VALUE_NOT_CONSTANT);
      else value = v;
      expr_free(e);
    }
    symbol *c = sym_declare(rec, SC_ENUMCONST, et, tag);
    // The constant is chained only when the record really became an enum constant of this tag.
    if (c->cls == SC_ENUMCONST && c->link == tag) {
      c->value = value;
      c->ordinal = ordinal++;
      sym_define(c);
      if (last) last->next = c;
      else tag->first = c;
      last = c;
      c->next = nullptr;
    }
    value++;
    if (tok.code == OP_ARGSEP) {
      lex_next();
      continue;
    }
    if (tok.code != T_RBRACE) {
      msg(MSG_EXPECTED_RBRACE);
      while (tok.code != T_RBRACE && tok.code != T_SEMI && tok.code != T_EOF) lex_next();
      break;
    }
  }
  if (tok.code == T_RBRACE) lex_next();
  sym_define(tag);
  tag->flags |= SF_DEFINED;  // unnamed tags are temporaries, which sym_define passes over
  // Unlike structures, enums are written at every level.
  ic_enum(tag, IC_NONE);
  return et;
}

}  // namespace
