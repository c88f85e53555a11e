/*
 * Parses assembler operand expressions into nodes kept in the state, evaluates them to a constant
 * plus a linear sum of psect and symbol terms, and turns what that form cannot hold into an
 * operator tree that is written out in postfix for the linker. Parsing is recursive descent from
 * parse_or down through ^, &, shifts, sums and products to unary operators and primaries. Node and
 * nesting counters bound it, and a failed parse gives back every node it added through
 * expr_mark_now and expr_forget_since. Evaluation follows equates with a cycle flag and a shared
 * depth counter, and stores an equate's value only in EXPR_FINAL mode.
 */
#include "assembler/expr.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/alert.h"
#include "objfile/io.h"

namespace {

// Bounds that keep the recursion of parsing and evaluation shallow whatever
// the source holds.
const int max_nodes = 1024;
// max_nodes caps the nodes of one expression; max_nesting caps parentheses and unary chains while
// parsing, chains of equates while evaluating, and the depth of a relocation tree.
const int max_nesting = 128;

// One parse of one text: pos only moves forward, and failed is set at the first error, after its
// message, so later failures stay quiet.
struct parser {
  asm_state *st;
  const std::string &text;
  size_t pos = 0;
  bool failed = false;
  int nodes = 0;
  int nesting = 0;

  // Counts each node made through node() and each primary(); only the first pass over max_nodes
  // reports the text.
  bool count_node() {
    if (++nodes <= max_nodes) return true;
    if (!failed) msg(ASM_MSG_DEEP, text.c_str());
    failed = true;
    return false;
  }

  void skip_space() {
    while (pos < text.size() && isspace((unsigned char)text[pos])) pos++;
  }
  // The first character decides most tests: parsing asks each level's
  // operators in turn after every operand.
  bool at(const char *s) {
    skip_space();
    return pos < text.size() && text[pos] == s[0] && text.compare(pos, strlen(s), s) == 0;
  }
  // A word operator: the word, not followed by a name character.
  bool at_word(const char *word) {
    skip_space();
    size_t n = strlen(word);
    // The words are lower case; only a letter's case bit is ignored.
    if (text.size() - pos < n || (text[pos] | 0x20) != word[0] || strncasecmp(text.c_str() + pos, word, n) != 0)
      return false;
    // So "lowbyte" is a name, not low applied to "byte"; a word at the very end of the text stands
    // alone.
    return pos + n >= text.size() || !asm_name_char(text[pos + n]);
  }
  void fail() {
    if (!failed) msg(ASM_MSG_SYNTAX, text.c_str());
    failed = true;
  }

  // The deque keeps its elements in place as it grows, so the pointers handed out here stay valid
  // until expr_forget_since trims them.
  asm_expr *new_node(asm_expr::node_kind kind) {
    asm_expr *e = &st->exprs.emplace_back();
    e->kind = kind;
    return e;
  }

  // Returns null once the node limit is passed, and each caller hands that null upward.
  asm_expr *node(asm_expr::node_kind kind, int op, const asm_expr *l, const asm_expr *r = nullptr) {
    if (!count_node()) return nullptr;
    asm_expr *e = new_node(kind);
    e->op = (uint16_t)op;
    e->left = l;
    e->right = r;
    return e;
  }

  const asm_expr *primary() {
    skip_space();
    // A primary counts toward max_nodes even when it builds no node of its own, as for a
    // parenthesised expression.
    if (failed || !count_node()) return nullptr;
    if (pos >= text.size()) {
      fail();
      return nullptr;
    }
    char c = text[pos];
    if (c == '(') {
      pos++;
      // Parentheses share the nesting bound with unary operators, so a text of many opening
      // parentheses stops with ASM_MSG_DEEP instead of recursing deeply.
      if (nesting >= max_nesting) {
        msg(ASM_MSG_DEEP, text.c_str());
        failed = true;
        return nullptr;
      }
      nesting++;
      auto e = parse_or();
      nesting--;
      if (!e) return nullptr;
      if (!at(")")) {
        fail();
        return nullptr;
      }
      pos++;
      return e;
    }
    // A "$" followed by a name character starts a name; alone it is the location counter at parse
    // time, kept with its psect because evaluation may come after loc has moved.
    if (c == '$' && (pos + 1 >= text.size() || !asm_name_char(text[pos + 1]))) {
      pos++;
      asm_expr *e = new_node(asm_expr::DOLLAR);
      e->psect = st->current;
      // Without a current psect the offset is 0, and evaluating the node later reports
      // ASM_MSG_NO_PSECT.
      e->offset = st->current ? st->current->loc : 0;
      return e;
    }
    if (isdigit((unsigned char)c)) {
      // The number takes every letter and digit that follows, so "12h" and "0x1F" reach
      // expr_number whole, and a stray letter makes it fail.
      size_t start = pos;
      while (pos < text.size() && isalnum((unsigned char)text[pos])) pos++;
      asm_expr *e = new_node(asm_expr::NUM);
      if (!expr_number(text.substr(start, pos - start), &e->num)) {
        fail();
        return nullptr;
      }
      return e;
    }
    if (c == '\'') {
      // A character constant must decode to exactly one byte: 'ab' and '' both fail.
      size_t end = asm_quote_end(text, pos);
      std::vector<uint8_t> bytes;
      if (end >= text.size() || !asm_quoted_bytes(text.substr(pos, end + 1 - pos), &bytes) || bytes.size() != 1) {
        fail();
        return nullptr;
      }
      pos = end + 1;
      asm_expr *e = new_node(asm_expr::NUM);
      e->num = bytes[0];
      return e;
    }
    if (asm_name_start(c)) {
      size_t start = pos;
      while (pos < text.size() && asm_name_char(text[pos])) pos++;
      asm_expr *e = new_node(asm_expr::NAME);
      // Looked up before inserting: emplace would make a node for every
      // use of a name already kept.
      std::string name(text, start, pos - start);
      auto kept = st->expr_names.find(name);
      if (kept == st->expr_names.end()) kept = st->expr_names.insert(std::move(name)).first;
      e->name = &*kept;
      auto known = st->symbols.find(*e->name);
      // A name already a "set" symbol captures its current value in set_values, so a later "set"
      // of the name does not change this use.
      if (known != st->symbols.end() && known->second.kind == SYM_SET)
        e->set_value = &st->set_values.emplace_back(known->second.value);
      return e;
    }
    fail();
    return nullptr;
  }

  const asm_expr *unary() {
    if (failed) return nullptr;
    // Each unary operator nests one call, so the nesting bound also stops long chains such as - -
    // - - x.
    if (nesting >= max_nesting) {
      msg(ASM_MSG_DEEP, text.c_str());
      failed = true;
      return nullptr;
    }
    nesting++;
    auto e = unary_inner();
    nesting--;
    return e;
  }

  const asm_expr *unary_inner() {
    struct {
      const char *word;
      int op;
    } words[] = {{"highword", EXPR_HIGHWORD}, {"high", EXPR_HIGH}, {"low", EXPR_LOW}};
    // The operand of a word operator is itself unary, so high x+1 parses as (high x)+1 and high
    // low x applies low first.
    for (auto &w : words) {
      if (at_word(w.word)) {
        pos += strlen(w.word);
        auto operand = unary();
        return operand ? node(asm_expr::UNARY, w.op, operand) : nullptr;
      }
    }
    skip_space();
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+' || text[pos] == '~')) {
      // Minus, plus and complement bind tighter than every binary operator: -a*b is (-a)*b.
      char op = text[pos++];
      auto operand = unary();
      return operand ? node(asm_expr::UNARY, op, operand) : nullptr;
    }
    return primary();
  }

  // One level of left-associative binary operators.
  template <typename Next>
  const asm_expr *level(Next next, std::initializer_list<std::pair<const char *, int>> ops) {
    // Each level takes operands from the next tighter level and folds them to the left: a-b-c
    // becomes (a-b)-c.
    auto left = next();
    while (left) {
      const std::pair<const char *, int> *found = nullptr;
      for (const auto &op : ops) {
        if (at(op.first)) {
          found = &op;
          break;
        }
      }
      if (!found) break;
      pos += strlen(found->first);
      auto right = next();
      if (!right) return nullptr;
      // A null from node() means the node limit was passed, and returning it ends the whole parse.
      left = node(asm_expr::BINARY, found->second, left, right);
      if (!left) return nullptr;
    }
    return left;
  }

  const asm_expr *product() {
    return level([this] { return unary(); }, {{"*", '*'}, {"/", '/'}});
  }
  const asm_expr *sum() {
    return level([this] { return product(); }, {{"+", '+'}, {"-", '-'}});
  }
  const asm_expr *shift() {
    return level([this] { return sum(); }, {{"<<", EXPR_SHL}, {">>", EXPR_SHR}});
  }
  const asm_expr *parse_and() {
    return level([this] { return shift(); }, {{"&", '&'}});
  }
  const asm_expr *parse_xor() {
    return level([this] { return parse_and(); }, {{"^", '^'}});
  }
  // | binds loosest and * and / tightest, so 1|2&3<<1+1 is 1|(2&(3<<2)), which is 1|0, which is 1.
  const asm_expr *parse_or() {
    return level([this] { return parse_xor(); }, {{"|", '|'}});
  }
};

// Arithmetic on values wraps, as the linker's 32-bit arithmetic does; no
// operand can make it undefined.
int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// Merges a term into a value's linear sum: terms of the same kind and name add their coefficients,
// and a sum of zero removes the term, so p-p leaves no term and the value is absolute.
void add_term(asm_value *v, const asm_term &t) {
  for (size_t i = 0; i < v->terms.size(); i++) {
    asm_term &have = v->terms[i];
    if (have.is_psect == t.is_psect && have.name == t.name) {
      have.coef = wrap_add(have.coef, t.coef);
      if (have.coef == 0) v->terms.erase(v->terms.begin() + i);
      return;
    }
  }
  if (t.coef != 0) v->terms.push_back(t);
}

asm_value from_tree(asm_rtree tree) {
  asm_value v;
  v.tree = std::move(tree);
  return v;
}

// Trees built through chains of equates could nest without end.
bool tree_too_deep(const asm_value &v, const char *what, bool quiet) {
  // expr_op stores each node's depth, so the check reads only the root.
  if (!v.tree || v.tree->depth <= max_nesting) return false;
  if (!quiet) msg(ASM_MSG_DEEP, what);
  return true;
}

// Folds two absolute operands of a binary operator; false after a message.
bool fold(int op, int64_t a, int64_t b, int64_t *out) {
  switch (op) {
    case '+': *out = wrap_add(a, b); return true;
    case '-': *out = wrap_sub(a, b); return true;
    case '*': *out = wrap_mul(a, b); return true;
    case '/':
      if (b == 0) {
        msg(ASM_MSG_DIVIDE);
        return false;
      }
      *out = b == -1 ? wrap_sub(0, a) : a / b;
      return true;
    case '&': *out = a & b; return true;
    case '|': *out = a | b; return true;
    case '^': *out = a ^ b; return true;
    // Counts outside 0..63 give 0 for a left shift and the sign fill for a right shift, so 1<<64
    // is 0 and -8>>70 is -1.
    case EXPR_SHL: *out = b < 0 || b > 63 ? 0 : (int64_t)((uint64_t)a << b); return true;
    case EXPR_SHR: *out = b < 0 || b > 63 ? (a < 0 ? -1 : 0) : a >> b; return true;
  }
  return false;
}

uint8_t tree_op(int op) {
  switch (op) {
    case '+': return IO_OP_ADD;
    case '-': return IO_OP_SUB;
    case '*': return IO_OP_MUL;
    case '/': return IO_OP_DIV;
    case '&': return IO_OP_AND;
    case '|': return IO_OP_OR;
    case '^': return IO_OP_XOR;
    case EXPR_SHL: return IO_OP_SHL;
    case EXPR_SHR: return IO_OP_SHR;
  }
  return IO_OP_END;
}

// Evaluates both operands, then takes the first form that holds the result: a folded constant, a
// linear sum for + and -, a scaled sum for a product with one absolute side, and otherwise a tree
// for the linker.
bool eval_binary(asm_state *st, const asm_expr *e, expr_mode mode, asm_value *out, bool quiet) {
  asm_value a, b;
  if (!expr_eval(st, e->left, mode, &a, quiet) || !expr_eval(st, e->right, mode, &b, quiet))
    return false;
  int op = e->op;
  if (a.is_absolute() && b.is_absolute()) {
    *out = asm_value();
    if (!fold(op, a.k, b.k, &out->k)) return false;
    // masked records that the outermost operation was &, whether it was folded or left in a tree.
    out->masked = op == '&';
    return true;
  }
  bool linear = !a.tree && !b.tree;
  // Example: (p+4)-(q+1) gives k 3 with p at coefficient 1 and q at coefficient -1, where p and q
  // are psect or external terms.
  if (linear && (op == '+' || op == '-')) {
    *out = a;
    out->masked = false;
    int64_t sign = op == '+' ? 1 : -1;
    out->k = wrap_add(out->k, wrap_mul(sign, b.k));
    for (asm_term t : b.terms) {
      t.coef = wrap_mul(t.coef, sign);
      add_term(out, t);
    }
    return true;
  }
  // A product of two relocatable operands cannot stay linear and falls through to a tree.
  if (linear && op == '*' && (a.is_absolute() || b.is_absolute())) {
    const asm_value &scale = a.is_absolute() ? a : b;
    *out = a.is_absolute() ? b : a;
    out->masked = false;
    out->k = wrap_mul(out->k, scale.k);
    for (asm_term &t : out->terms) t.coef = wrap_mul(t.coef, scale.k);
    // Scaling by zero leaves coefficients of zero, and dropping them makes the result absolute.
    out->terms.erase(std::remove_if(out->terms.begin(), out->terms.end(), [](const asm_term &t) { return t.coef == 0; }),
                     out->terms.end());
    return true;
  }
  // Division by a relocatable value, or of one by a nonzero constant, becomes a tree; only a
  // constant zero divisor is refused here.
  if (op == '/' && b.is_absolute() && b.k == 0) {
    msg(ASM_MSG_DIVIDE);
    return false;
  }
  *out = from_tree(expr_op(tree_op(op), expr_tree(a), expr_tree(b)));
  out->masked = op == '&';
  return !tree_too_deep(*out, "expression", quiet);
}

bool eval_unary(asm_state *st, const asm_expr *e, expr_mode mode, asm_value *out, bool quiet) {
  asm_value a;
  if (!expr_eval(st, e->left, mode, &a, quiet)) return false;
  // A unary result is never masked, not even + applied to a masked value.
  a.masked = false;
  switch (e->op) {
    case '+':
      *out = a;
      return true;
    case '-':
      // Negating a linear value negates k and each coefficient: -(p+4) is k -4 with p at
      // coefficient -1.
      if (a.tree) {
        *out = from_tree(expr_op(IO_OP_NEG, a.tree));
        return !tree_too_deep(*out, "expression", quiet);
      } else {
        *out = a;
        out->k = wrap_sub(0, a.k);
        for (asm_term &t : out->terms) t.coef = wrap_sub(0, t.coef);
      }
      return true;
  }
  if (a.is_absolute()) {
    *out = asm_value();
    switch (e->op) {
      case '~': out->k = ~a.k; break;
      case EXPR_LOW: out->k = a.k & 0xFF; break;
      // Example: low 0x1234 is 0x34, high 0x1234 is 0x12, and highword 0x12345678 is 0x1234.
      case EXPR_HIGH: out->k = (a.k >> 8) & 0xFF; break;
      case EXPR_HIGHWORD: out->k = (a.k >> 16) & 0xFFFF; break;
    }
    return true;
  }
  asm_rtree t = expr_tree(a);
  switch (e->op) {
    case '~': t = expr_op(IO_OP_NOT, t); break;
    case EXPR_LOW: t = expr_op(IO_OP_LOW, t); break;
    case EXPR_HIGH: t = expr_op(IO_OP_HIGH, t); break;
    // highword has no tree operator of its own, so it is built as (t >> 16) & 0xFFFF.
    case EXPR_HIGHWORD: t = expr_op(IO_OP_AND, expr_op(IO_OP_SHR, t, expr_const(16)), expr_const(0xFFFF)); break;
  }
  *out = from_tree(t);
  return !tree_too_deep(*out, "expression", quiet);
}

// Writes a tree in postfix: a constant as its operator and four little-endian bytes, a psect or
// symbol as its operator and a NUL-terminated name.
void emit_tree(const asm_rnode *n, std::vector<uint8_t> *out) {
  switch (n->op) {
    case IO_OP_CONST: {
      out->push_back(IO_OP_CONST);
      uint8_t field[4];
      io_put32(&io_little_endian, field, (uint32_t)n->value);
      out->insert(out->end(), field, field + 4);
      return;
    }
    case IO_OP_PSECT:
    case IO_OP_SYM:
      out->push_back(n->op);
      out->insert(out->end(), n->name.begin(), n->name.end());
      out->push_back(0);
      return;
  }
  // Binary operators take the top of the stack as their left operand.
  if (n->right) emit_tree(n->right.get(), out);
  emit_tree(n->left.get(), out);
  out->push_back(n->op);
}

}  // namespace

// Accepts decimal, hexadecimal with a 0x prefix, or hexadecimal with an h suffix, so "12h" is 18.
// The first character must be a digit, so FFh must be written 0FFh, and a bare "0x" fails.
bool expr_number(const std::string &text, int64_t *out) {
  if (text.empty() || !isdigit((unsigned char)text[0])) return false;
  std::string digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  } else if (digits.back() == 'h' || digits.back() == 'H') {
    digits.pop_back();
    base = 16;
  }
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    // A character that is no hexadecimal digit gets 99, which every base rejects; a hex letter in
    // a decimal number is rejected the same way.
    int d = isdigit((unsigned char)c) ? c - '0' : isxdigit((unsigned char)c) ? (tolower(c) - 'a' + 10) : 99;
    if (d >= base) return false;
    value = value * base + d;
    // Checking after each digit keeps values above 0xFFFFFFFF out, and a value at that limit times
    // 16 plus 15 still fits in uint64_t.
    if (value > 0xFFFFFFFFull) return false;
  }
  *out = (int64_t)value;
  return true;
}

// Steps over the character after each backslash, so in 'a\'b' the escaped quote is passed over; an
// unclosed quote gives text.size().
size_t asm_quote_end(const std::string &text, size_t open) {
  char quote = text[open];
  for (size_t i = open + 1; i < text.size(); i++) {
    if (text[i] == '\\')
      i++;
    else if (text[i] == quote)
      return i;
  }
  return text.size();
}

namespace {

int hex_digit(char c) {
  if (isdigit((unsigned char)c)) return c - '0';
  if (isxdigit((unsigned char)c)) return tolower((unsigned char)c) - 'a' + 10;
  return -1;
}

// One character of a quoted text from *pos, escapes decoded; false for a
// malformed escape.
bool quoted_char(const std::string &body, size_t *pos, uint8_t *out) {
  // Octal escapes take up to three digits and must fit a byte, so \377 is 255 and \400 fails. Hex
  // escapes take one or two digits.
  char c = body[(*pos)++];
  if (c != '\\') {
    *out = (uint8_t)c;
    return true;
  }
  if (*pos >= body.size()) return false;
  c = body[(*pos)++];
  // Pairs of an escape letter and the character it stands for, read two at a time.
  static const char simple[] = "n\nt\tr\ra\ab\bf\fv\v";
  if (c >= '0' && c <= '7') {
    unsigned value = (unsigned)(c - '0');
    for (int i = 0; i < 2 && *pos < body.size() && body[*pos] >= '0' && body[*pos] <= '7'; i++)
      value = value * 8 + (unsigned)(body[(*pos)++] - '0');
    if (value > 0xFF) return false;
    *out = (uint8_t)value;
    return true;
  }
  if (c == 'x' || c == 'X') {
    unsigned value = 0;
    int digits = 0;
    for (; digits < 2 && *pos < body.size() && hex_digit(body[*pos]) >= 0; digits++)
      value = value * 16 + (unsigned)hex_digit(body[(*pos)++]);
    if (digits == 0) return false;
    *out = (uint8_t)value;
    return true;
  }
  for (const char *s = simple; *s; s += 2)
    if (*s == c) {
      *out = (uint8_t)s[1];
      return true;
    }
  if (c == '\\' || c == '\'' || c == '"' || c == '?') {
    *out = (uint8_t)c;
    return true;
  }
  return false;
}

}  // namespace

bool asm_quoted_bytes(const std::string &text, std::vector<uint8_t> *out) {
  // The whole text must be one quoted string whose closing quote is its last character, so "ab"c
  // and an unclosed quote both fail.
  if (text.size() < 2 || (text[0] != '"' && text[0] != '\'') || asm_quote_end(text, 0) != text.size() - 1)
    return false;
  std::string body = text.substr(1, text.size() - 2);
  out->clear();
  for (size_t pos = 0; pos < body.size();) {
    uint8_t byte;
    if (!quoted_char(body, &pos, &byte)) return false;
    out->push_back(byte);
  }
  return true;
}

namespace {

// Text that is one number or one name, and no word operator, is what the
// operator levels would hand to primary() alone; most operands are.
bool single_term(const std::string &text) {
  // Lets expr_parse skip the six operator levels for such text; a word operator written alone goes
  // to the full parse, which reports it.
  if (text.empty()) return false;
  if (isdigit((unsigned char)text[0])) {
    for (char c : text)
      if (!isalnum((unsigned char)c)) return false;
    return true;
  }
  if (!asm_name_start(text[0])) return false;
  for (char c : text)
    if (!asm_name_char(c)) return false;
  for (const char *word : {"highword", "high", "low"})
    if (strcasecmp(text.c_str(), word) == 0) return false;
  return true;
}

}  // namespace

const asm_expr *expr_parse(asm_state *st, const std::string &text) {
  // The mark lets a failed parse give back the nodes and captured values it added.
  expr_mark before = expr_mark_now(st);
  parser p{st, text};
  auto e = single_term(text) ? p.primary() : p.parse_or();
  p.skip_space();
  // Text left after a complete expression, as in "1 2", is a syntax error too.
  if (!p.failed && (!e || p.pos != text.size())) p.fail();
  if (!p.failed) return e;
  expr_forget_since(st, before);
  return nullptr;
}

expr_mark expr_mark_now(const asm_state *st) { return {st->exprs.size(), st->set_values.size()}; }

void expr_forget_since(asm_state *st, expr_mark mark) {
  st->exprs.resize(mark.nodes);
  st->set_values.resize(mark.values);
}

// Marks the symbol referenced and gives its value by kind: a label its offset plus its psect's
// term, a set its stored value, an extern a term of its own, an equate the value of its
// expression.
bool expr_symbol_value(asm_state *st, asm_symbol *sym, expr_mode mode, asm_value *out, bool quiet) {
  sym->referenced = true;
  *out = asm_value();
  switch (sym->kind) {
    case SYM_LABEL:
      // Offsets are divided by the psect's unit: with delta 2, a label at byte 6 has the value 3.
      // A label in an absolute psect has no term.
      out->k = sym->offset / sym->psect->unit();
      if (!sym->psect->is_abs()) out->terms.push_back({true, sym->psect->name, 1});
      return true;
    case SYM_SET:
      *out = sym->value;
      return true;
    case SYM_EQU:
      if (sym->value_known) {
        *out = sym->value;
        return true;
      }
      // evaluating marks the equates on the current chain, so A equ B with B equ A reports a cycle
      // instead of recursing.
      if (sym->evaluating) {
        if (!quiet) msg(ASM_MSG_CYCLE, sym->name.c_str());
        return false;
      }
      if (st->eval_depth >= max_nesting) {
        if (!quiet) msg(ASM_MSG_DEEP, sym->name.c_str());
        return false;
      }
      sym->evaluating = true;
      st->eval_depth++;
      {
        bool ok = expr_eval(st, sym->expr, mode, out, quiet);
        st->eval_depth--;
        sym->evaluating = false;
        // Only EXPR_FINAL stores the value, so an equate evaluated in EXPR_NOW is evaluated again
        // next time.
        if (ok && mode == EXPR_FINAL) {
          sym->value = *out;
          sym->value_known = true;
        }
        return ok;
      }
    case SYM_EXTERN:
      out->terms.push_back({false, sym->name, 1});
      return true;
    case SYM_UNDEFINED:
      if (mode == EXPR_NOW) {
        if (!quiet) msg(ASM_MSG_NOT_DEFINED_YET, sym->name.c_str());
        return false;
      }
      // Referred to and never defined: another module defines it.
      sym->kind = SYM_EXTERN;
      sym->global = true;
      out->terms.push_back({false, sym->name, 1});
      return true;
  }
  return false;
}

bool expr_eval(asm_state *st, const asm_expr *e, expr_mode mode, asm_value *out, bool quiet) {
  switch (e->kind) {
    case asm_expr::NUM:
      *out = asm_value();
      out->k = e->num;
      return true;
    case asm_expr::DOLLAR:
      *out = asm_value();
      if (!e->psect) {
        if (!quiet) msg(ASM_MSG_NO_PSECT);
        return false;
      }
      out->k = e->offset / e->psect->unit();
      if (!e->psect->is_abs()) out->terms.push_back({true, e->psect->name, 1});
      return true;
    case asm_expr::NAME: {
      asm_symbol *sym = asm_symbol_get(st, *e->name);
      // The value captured at parse time wins over whatever later "set"s gave the symbol.
      if (e->set_value) {
        sym->referenced = true;
        *out = *e->set_value;
        return true;
      }
      // A "set" symbol has no value above its first "set".
      if (sym->kind == SYM_SET) {
        if (!quiet) msg(ASM_MSG_NOT_DEFINED_YET, sym->name.c_str());
        return false;
      }
      return expr_symbol_value(st, sym, mode, out, quiet);
    }
    case asm_expr::UNARY:
      return eval_unary(st, e, mode, out, quiet);
    case asm_expr::BINARY:
      return eval_binary(st, e, mode, out, quiet);
  }
  return false;
}

// Parses, evaluates at once and then forgets the nodes, so a directive that needs a number now
// leaves nothing behind; a relocatable result is refused.
bool expr_absolute_now(asm_state *st, const std::string &text, int64_t *out) {
  expr_mark before = expr_mark_now(st);
  const asm_expr *e = expr_parse(st, text);
  if (!e) return false;
  asm_value v;
  bool evaluated = expr_eval(st, e, EXPR_NOW, &v);
  expr_forget_since(st, before);
  if (!evaluated) return false;
  if (!v.is_absolute()) {
    msg(ASM_MSG_NOT_ABSOLUTE, text.c_str());
    return false;
  }
  *out = v.k;
  return true;
}

asm_rtree expr_const(int64_t value) {
  auto n = std::make_shared<asm_rnode>();
  n->op = IO_OP_CONST;
  n->value = value;
  return n;
}

asm_rtree expr_op(uint8_t op, asm_rtree left, asm_rtree right) {
  auto n = std::make_shared<asm_rnode>();
  n->op = op;
  // Each node stores its depth so tree_too_deep can judge a tree by its root.
  n->depth = 1 + std::max(left ? left->depth : 0, right ? right->depth : 0);
  n->left = std::move(left);
  n->right = std::move(right);
  return n;
}

asm_rtree expr_tree(const asm_value &v) {
  if (v.tree) return v.tree;
  asm_rtree t;
  // The constant is left out when zero unless there are no terms: p+0 becomes the leaf p, while 0
  // alone becomes the constant 0.
  if (v.k != 0 || v.terms.empty()) t = expr_const(v.k);
  for (const asm_term &term : v.terms) {
    auto leaf = std::make_shared<asm_rnode>();
    leaf->op = term.is_psect ? IO_OP_PSECT : IO_OP_SYM;
    leaf->name = term.name;
    asm_rtree part = leaf;
    // A -1 coefficient after an earlier part becomes a subtraction: p-q gives SUB(p, q), -q alone
    // gives MUL(q, -1), and 3*q gives MUL(q, 3).
    if (term.coef == -1 && t) {
      t = expr_op(IO_OP_SUB, t, part);
      continue;
    }
    if (term.coef != 1) part = expr_op(IO_OP_MUL, part, expr_const(term.coef));
    t = t ? expr_op(IO_OP_ADD, t, part) : part;
  }
  return t;
}

std::vector<uint8_t> expr_bytes(const asm_rtree &tree) {
  std::vector<uint8_t> out;
  emit_tree(tree.get(), &out);
  out.push_back(IO_OP_END);
  return out;
}

// Succeeds only for one term at coefficient 1 and no tree, as sym+5 giving sym and addend 5; 2*sym
// and p-q fail.
bool expr_single_term(const asm_value &v, asm_term *term, int64_t *addend) {
  if (v.tree || v.terms.size() != 1 || v.terms[0].coef != 1) return false;
  *term = v.terms[0];
  *addend = v.k;
  return true;
}
