/*
 * Reads expression trees from the intermediate-code token stream, walks them in the orders the
 * model uses, and stores statements compactly for later rebuilding. lex_expr_token turns one token
 * into a leaf or an operator shell, reading any declaration records first. tree_read_from then
 * reads the operands in prefix order, resolving back-references into the stream's previous tree.
 * tree_walk sends post- and pre-order walks to dedicated recursive helpers and decodes other
 * orders as three-bit step codes. tree_store and tree_rebuild_stored turn a flat prefix node list
 * into a stored_statement and back; the rebuilders and tree_asm_line all feed the one pending
 * comment.
 */
#include "codegen/model/messages.h"
#include "codegen/model/walk.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "codegen/model/build.h"
#include "codegen/model/decl.h"
#include "codegen/model/lexin.h"
#include "codegen/model/libwant.h"
#include "codegen/model/progstate.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/alert.h"
#include "common/alloc.h"
#include "common/vector.h"

namespace {

constexpr size_t ASM_LINE_SIZE = 1536;
// Comment lines are appended while the pending comment is at most this long, so the final text can
// run one line past the limit.
constexpr size_t COMMENT_LIMIT = 511;
constexpr int RECORD_NESTING_LIMIT = 100;

// A heap string owned by this file. Each rebuilder sets it from the first comment it meets, and
// only when none is pending; tree_asm_line extends it. tree_set_pending_comment replaces it,
// freeing the old text, and tree_take_pending_comment hands it to the caller.
char *pending_comment;

// A sequence is always walked left before right.
uint32_t order_for(const tree_node *node, uint32_t order) {
  if (node->op != OP_SEQ) return order;
  switch (order) {
    case WALK_RIGHT_NODE_LEFT: return WALK_LEFT_NODE_RIGHT;
    case WALK_POST_RIGHT_FIRST: return WALK_POST;
    case WALK_PRE_RIGHT_FIRST: return WALK_PRE;
  }
  return order;
}

// An optional sign followed by a digit: "+5" and "-2" qualify, but a lone "-" does not.
bool is_number_token(const char *t) {
  if (*t == '-' || *t == '+') t++;
  return isdigit(static_cast<unsigned char>(*t));
}

tree_node *make_leaf(uint32_t op, ctype *type) {
  tree_node *n = tree_node_new();
  n->op = op;
  n->type = type;
  n->height = 1;
  return n;
}

tree_node *integer_constant(const char *token) {
  char *end;
  // The value is cut to 32 bits, so "4294967295" becomes -1. Any characters after the digits are
  // parsed as the constant's type string.
  long long value = strtoll(token, &end, 10);
  tree_node *c = tree_const(int32_t(uint32_t(uint64_t(value))));
  if (*end) c->type = type_parse(end);
  return c;
}

// Follows a back-reference from the previous tree; answers a copy of the
// node reached.
tree_node *back_reference(const tree_node *previous, const std::string &token) {
  // Two notations are accepted. A "J" is followed by 0 (left) or 1 (right) steps and ends at "N";
  // otherwise the steps are the letters L and R, and N is skipped. "LR" reaches
  // previous->left->right. A missing child stops at the node reached so far, and a bad character
  // is reported and also stops the path. A copy is returned so that the previous tree is not
  // shared.
  const tree_node *node = previous;
  if (token[0] == 'J') {
    for (size_t k = 1; k < token.size(); k++) {
      char c = token[k];
      if (c == 'N') break;
      if (c != '0' && c != '1') {
        msg(MSG_BAD_BACK_REFERENCE_AFTER_J, token.c_str() + k);
        break;
      }
      const tree_node *next = c == '0' ? node->left : node->right;
      if (!next) break;
      node = next;
    }
  } else {
    for (size_t k = 0; k < token.size(); k++) {
      char c = token[k];
      if (c == 'N') continue;
      if (c != 'L' && c != 'R') {
        msg(MSG_BAD_BACK_REFERENCE, token.c_str() + k);
        break;
      }
      const tree_node *next = c == 'L' ? node->left : node->right;
      if (!next) break;
      node = next;
    }
  }
  return tree_copy(node);
}

// An operand that cannot be read leaves a zero in its place.
tree_node *operand(lex_stream *s) {
  // Substituting a constant means tree_build always receives a non-null operand, even after a read
  // error.
  tree_node *t = tree_read(s);
  return t ? t : tree_const(0);
}

void mark_asm_names(const char *line) {
  for (const char *p = line; *p;) {
    // A name counts only when its "_" does not follow an identifier character: in "call _f+x_y",
    // "_f" is taken but "_y" is not. Each name found except "_main" is requested from the library,
    // and any existing symbol of that name is marked fixed.
    if (*p == '_' && (p == line || !(isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_'))) {
      const char *end = p + 1;
      while (isalnum(static_cast<unsigned char>(*end)) || *end == '_') end++;
      std::string name(p, end);
      if (name != "_main") {
        lib_want_name(name.c_str());
        if (symbol *s = sym_find(name.c_str())) s->flags2 |= SYM2_FIXED;
      }
      p = end;
    } else {
      p++;
    }
  }
}

// The signature shared by walk_post_operand and walk_pre, so that walk_operands can be
// instantiated with either one.
typedef tree_node *(*operand_walk)(bool right_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c);

// The operands of a node in a walk before or after them, left first or
// last (a sequence always first), each walked by `walk`, with the flags
// tree_walk gives them.
template <operand_walk walk>
void walk_operands(bool right_first, bool left_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c) {
  if (left_first && op_has_operands(node->op)) {
    // The flags only ever rise on the way down. b becomes 1 under the left operand of a
    // D_NON_VALUE operator, and a becomes 1 under the right operand of an operator that is both
    // ordered and conditional. Values already 1 are passed on unchanged. c reaches the left of a
    // sequence unchanged and is 1 everywhere else.
    int non_value = (op_dope(node->op) & D_NON_VALUE) ? 1 : b;
    node->left = walk(right_first, ctx, node->left, fn, a, non_value, node->op == OP_SEQ ? c : 1);
  }
  // Arguments are walked between the left and right operands, and a slot is rewritten only when
  // the walk returned a different node.
  for (uint32_t k = 0; k < vec_size(node->args); k++) {
    tree_node *arg = static_cast<tree_node *>(vec_get(node->args, k));
    tree_node *walked = walk(right_first, ctx, arg, fn, a, b, 1);
    if (walked != arg) vec_set(node->args, walked, k);
  }
  if (op_is_binary(node->op)) {
    uint32_t d = op_dope(node->op);
    int conditional = (d & D_ORDERED) && (d & D_COND) ? 1 : a;
    node->right = walk(right_first, ctx, node->right, fn, conditional, b, 1);
  }
  if (!left_first && op_has_operands(node->op)) {
    int non_value = (op_dope(node->op) & D_NON_VALUE) ? 1 : b;
    node->left = walk(right_first, ctx, node->left, fn, a, non_value, node->op == OP_SEQ ? c : 1);
  }
}

tree_node *walk_post(bool right_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c);

// An operand in a walk after the operands: a leaf with no arguments is
// the callback's alone, without a call into the walk (most operands are).
inline tree_node *walk_post_operand(bool right_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c) {
  // A null operand comes back untouched, and a null answer from the callback keeps the original
  // node.
  if (!node) return node;
  if (op_is_leaf(node->op) && !vec_size(node->args)) {
    tree_node *kept = fn(ctx, node, a, b, c);
    return kept ? kept : node;
  }
  return walk_post(right_first, ctx, node, fn, a, b, c);
}

// tree_walk in the orders that see each node after its operands, the
// walks simplification runs over every statement many times: the order
// is not decoded again at each node.
tree_node *walk_post(bool right_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c) {
  walk_operands<walk_post_operand>(right_first, !right_first || node->op == OP_SEQ, ctx, node, fn, a, b, c);
  // The callback runs after all operands, and its non-null answer replaces the node in its parent.
  tree_node *kept = fn(ctx, node, a, b, c);
  return kept ? kept : node;
}

// tree_walk in the orders that see each node before its operands (the
// callback's answer is what is walked below, a null answer ends the walk
// there): the order is not decoded again at each node, and a leaf answered
// takes no call further.
tree_node *walk_pre(bool right_first, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c) {
  if (!node) return node;
  // A sequence is walked left first, as the node given was.
  bool left_first = !right_first || node->op == OP_SEQ;
  // The callback runs first. Its answer's operands are the ones walked, not the original node's. A
  // null answer keeps the node and skips its operands.
  tree_node *kept = fn(ctx, node, a, b, c);
  if (!kept) return node;
  if (op_is_leaf(kept->op) && !vec_size(kept->args)) return kept;
  walk_operands<walk_pre>(right_first, left_first, ctx, kept, fn, a, b, c);
  return kept;
}

}  // namespace

tree_node *tree_walk(uint32_t order, void *ctx, tree_node *node, walk_fn fn, int a, int b, int c) {
  // A null node or order 0 returns the node untouched. Other orders are read three bits at a time
  // from the low end: 4 runs the callback, 2 walks the arguments then the right operand, and 1
  // walks the left operand. A code of octal 0241 therefore walks left, then the node, then right.
  // A null callback answer stops the remaining steps.
  if (!node || order == 0) return node;
  if (order == WALK_POST || order == WALK_POST_RIGHT_FIRST)
    return walk_post(order == WALK_POST_RIGHT_FIRST, ctx, node, fn, a, b, c);
  if (order == WALK_PRE || order == WALK_PRE_RIGHT_FIRST)
    return walk_pre(order == WALK_PRE_RIGHT_FIRST, ctx, node, fn, a, b, c);
  for (uint32_t code = order_for(node, order); code; code >>= 3) {
    switch (code & 7) {
      case 4: {
        tree_node *kept = fn(ctx, node, a, b, c);
        if (!kept) return node;
        node = kept;
        break;
      }
      case 2: {
        for (uint32_t k = 0; k < vec_size(node->args); k++) {
          tree_node *arg = static_cast<tree_node *>(vec_get(node->args, k));
          // The nested call receives the original order, so at each node order_for decides again
          // from that node's own operator.
          tree_node *walked = tree_walk(order, ctx, arg, fn, a, b, 1);
          if (walked != arg) vec_set(node->args, walked, k);
        }
        if (op_is_binary(node->op)) {
          uint32_t d = op_dope(node->op);
          int conditional = (d & D_ORDERED) && (d & D_COND) ? 1 : a;
          node->right = tree_walk(order, ctx, node->right, fn, conditional, b, 1);
        }
        break;
      }
      case 1:
        if (op_has_operands(node->op)) {
          int non_value = (op_dope(node->op) & D_NON_VALUE) ? 1 : b;
          node->left = tree_walk(order, ctx, node->left, fn, a, non_value, node->op == OP_SEQ ? c : 1);
        }
        break;
    }
  }
  return node;
}

tree_node *lex_expr_token(lex_stream *s, const char *first) {
  // Records inside an expression read expressions of their own; a chain of
  // them deeper than any program writes is refused.
  static int records;
  std::string token = first;
  for (;;) {
    // "[c" is an enum record, "[s" and "[u" are struct and union records, and "[v" is a variable
    // record. Each is consumed whole, and the next token is then the expression's.
    bool record = token == "[c" || token == "[s" || token == "[u" || token == "[v";
    if (!record) break;
    if (records >= RECORD_NESTING_LIMIT) {
      msg(MSG_UNEXPECTED_IN_CODE, token.c_str());
      return nullptr;
    }
    records++;
    if (token == "[c")
      decl_enum(s);
    else if (token == "[s" || token == "[u")
      decl_struct(s, token[1] == 'u');
    else
      decl_var(s);
    records--;
    const char *next = lex_token(s);
    if (!next) {
      msg(MSG_UNEXPECTED_IN_CODE, "end of input");
      return nullptr;
    }
    token = next;
  }
  unsigned char c0 = static_cast<unsigned char>(token[0]);
  if (isalpha(c0) || c0 == '_') return tree_ident(sym_lookup(token.c_str()));
  if (c0 == '`' || c0 == '\'') return tree_type_node(type_parse(token.c_str() + 1));
  // The dot only marks a float constant; strtod reads what follows it. ".2.5`d" gives 2.5. Text
  // after the number is not read, so the type stays double.
  if (c0 == '.' && isdigit(static_cast<unsigned char>(token[1]))) {
    tree_node *f = make_leaf(OP_FCONST, type_double());
    f->fvalue = strtod(token.c_str() + 1, nullptr);
    return f;
  }
  if (is_number_token(token.c_str())) return integer_constant(token.c_str());
  int op = lex_keyword(token.c_str());
  if (op > 0 && op_arity(uint32_t(op)) == D_RECORD) {
    msg(MSG_UNEXPECTED_RECORD_IN_EXPRESSION, token.c_str());
    return nullptr;
  }
  if (op <= 0) {
    msg(MSG_UNKNOWN_EXPRESSION_TOKEN, token.c_str());
    return nullptr;
  }
  tree_node *n = make_leaf(uint32_t(op), type_void());
  // The stored switch strategy is moved onto this switch and cleared, so it applies to one switch
  // only.
  if (op == int(OP_SWITCH)) {
    n->switch_value = model.switch_strategy;
    model.switch_strategy = 0;
  }
  return n;
}

tree_node *tree_read(lex_stream *s) {
  const char *t = lex_token(s);
  if (!t) {
    msg(MSG_UNEXPECTED_IN_CODE, "end of input");
    return nullptr;
  }
  return tree_read_from(s, t);
}

tree_node *tree_read_from(lex_stream *s, const char *first) {
  // Deeper nesting than any program writes is refused, not followed down.
  static int depth;
  std::string token = first;
  // Only when a previous tree exists does a token starting with L, R, N or J that is not a keyword
  // count as a back-reference.
  if (s->previous && strchr("LRNJ", token[0]) && lex_keyword(token.c_str()) < 0)
    return back_reference(s->previous, token);
  tree_node *n = lex_expr_token(s, token.c_str());
  if (!n || op_is_leaf(n->op)) return n;
  uint32_t op = n->op;
  int16_t switch_value = n->switch_value;
  // The shell only carried the operator: its op and switch value are saved before it is freed, and
  // the real node comes from tree_build.
  tree_node_free(n);
  // Past the limit, the operands are not read and a constant 0 stands in for the whole operator.
  if (depth >= READ_NESTING_LIMIT) {
    msg(MSG_READ_TOO_DEEP, int(READ_NESTING_LIMIT));
    return tree_const(0);
  }
  depth++;
  tree_node *built;
  if (op_is_unary(op)) {
    built = tree_build(op, operand(s), nullptr);
  } else {
    tree_node *left = operand(s);
    tree_node *right = operand(s);
    if (op == OP_QUEST && right->op != OP_COLON) {
      // "?" holds its alternatives in a ":".
      msg(MSG_UNEXPECTED_IN_CODE, "?");
      right = tree_build(OP_COLON, right, tree_const(0));
    }
    built = tree_build(op, left, right);
  }
  depth--;
  // The switch value saved from the freed shell is put back on the node tree_build made.
  if (op == OP_SWITCH && built) built->switch_value = switch_value;
  return built;
}

tree_node *tree_rebuild(vec *nodes) {
  // The list must be in prefix order: each operator comes before its operands.
  vec_rewind(nodes);
  return tree_rebuild_next(nodes);
}

// One node is consumed, and then as many more as its arity needs; missing operands become constant
// 0. A record entry is reported and gives null. Identifiers are rebuilt through their symbol, and
// other leaves are copied with their children cleared. Each node's position is set, and the first
// comment seen becomes pending if none is.
tree_node *tree_rebuild_next(vec *nodes) {
  tree_node *p = static_cast<tree_node *>(vec_next(nodes));
  if (!p) return nullptr;
  tree_set_position(p);
  if (p->comment && !pending_comment) pending_comment = str_dup(p->comment);
  uint32_t arity = op_arity(p->op);
  if (arity == D_UNARY) {
    tree_node *left = tree_rebuild_next(nodes);
    return tree_build(p->op, left ? left : tree_const(0), nullptr);
  }
  if (arity == D_BINARY) {
    tree_node *left = tree_rebuild_next(nodes);
    tree_node *right = tree_rebuild_next(nodes);
    tree_node *built = tree_build(p->op, left ? left : tree_const(0), right ? right : tree_const(0));
    if (p->op == OP_SWITCH && built) built->switch_value = p->switch_value;
    return built;
  }
  if (arity == D_RECORD) {
    msg_print("bad entry on node sequence\n");
    return nullptr;
  }
  if (p->op == OP_ID) return tree_ident(p->sym);
  tree_node *copy = tree_copy_node(p);
  copy->left = copy->right = nullptr;
  return copy;
}

namespace {

// Takes the leaf's node over: its comment and text move to the record, the
// node is freed.
stored_leaf *store_leaf(tree_node *n) {
  auto *l = static_cast<stored_leaf *>(xalloc(sizeof(stored_leaf)));
  l->type = n->type;
  l->file = n->file;
  l->comment = n->comment;
  n->comment = nullptr;
  l->flags = n->flags;
  l->value = n->value;
  l->indir = n->indir;
  l->line = n->line;
  l->op = uint16_t(n->op);
  l->height = n->height;
  l->switch_value = n->switch_value;
  // The rare part is allocated only when an uncommon field is set. The signbit test keeps -0.0,
  // which compares equal to 0.
  if (n->targets || n->callee || n->sym || n->member || n->partner || n->text || n->fvalue != 0 || n->call_site ||
      std::signbit(n->fvalue)) {
    // The comment and text move into the record and are cleared on the node, so freeing the node
    // does not free them.
    auto *r = static_cast<stored_leaf_rare *>(xalloc(sizeof(stored_leaf_rare)));
    r->targets = n->targets;
    r->callee = n->callee;
    r->sym = n->sym;
    r->member = n->member;
    r->partner = n->partner;
    r->text = n->text;
    n->text = nullptr;
    r->fvalue = n->fvalue;
    r->call_site = n->call_site;
    l->rare = r;
  }
  tree_node_free(n);
  return l;
}

// The comment and the rare text are the only strings the record owns.
void stored_leaf_free(stored_leaf *l) {
  xfree(l->comment);
  if (l->rare) {
    xfree(l->rare->text);
    xfree(l->rare);
  }
  xfree(l);
}

// The node tree_copy_node would have made of the leaf's node.
tree_node *leaf_node(const stored_leaf *l) {
  tree_node *c = tree_node_new();
  c->op = l->op;
  // TF_LIVE is added, and the comment is duplicated so that the stored record keeps its own copy.
  // Text is restored only for OP_ASM.
  c->flags = l->flags | TF_LIVE;
  c->type = l->type;
  c->height = l->height;
  c->value = l->value;
  c->file = l->file;
  c->line = l->line;
  c->indir = l->indir;
  c->switch_value = l->switch_value;
  c->comment = str_dup(l->comment);
  if (const stored_leaf_rare *r = l->rare) {
    c->fvalue = r->fvalue;
    c->targets = r->targets;
    c->callee = r->callee;
    c->sym = r->sym;
    c->member = r->member;
    c->partner = r->partner;
    c->call_site = r->call_site;
    if (l->op == OP_ASM) c->text = str_dup(r->text);
  }
  return c;
}

// Follows the same prefix rules as tree_rebuild_next, reading by the index at. The position is set
// only when a file was recorded.
tree_node *rebuild_stored_next(const stored_statement *s, uint32_t &at) {
  if (at >= s->count) return nullptr;
  const stored_node &p = s->nodes[at++];
  if (tree_stored_as_node(p.op)) {
    if (p.leaf->file) sym_set_position(p.leaf->file, p.leaf->line);
    if (p.leaf->comment && !pending_comment) pending_comment = str_dup(p.leaf->comment);
    return leaf_node(p.leaf);
  }
  if (p.file) sym_set_position(p.file, p.line);
  if (p.comment && !pending_comment) pending_comment = str_dup(p.comment);
  uint32_t arity = op_arity(p.op);
  if (arity == D_UNARY) {
    tree_node *left = rebuild_stored_next(s, at);
    return tree_build(p.op, left ? left : tree_const(0), nullptr);
  }
  if (arity == D_BINARY) {
    tree_node *left = rebuild_stored_next(s, at);
    tree_node *right = rebuild_stored_next(s, at);
    tree_node *built = tree_build(p.op, left ? left : tree_const(0), right ? right : tree_const(0));
    if (p.op == OP_SWITCH && built) built->switch_value = p.switch_value;
    return built;
  }
  if (arity == D_RECORD) {
    msg_print("bad entry on node sequence\n");
    return nullptr;
  }
  // What remains here is an identifier, rebuilt from its symbol.
  return tree_ident(p.sym);
}

}  // namespace

// True for leaves other than identifiers: every operator with no operands and no record arity.
bool tree_stored_as_node(uint32_t op) {
  uint32_t arity = op_arity(op);
  return arity != D_UNARY && arity != D_BINARY && arity != D_RECORD && op != OP_ID;
}

// Takes ownership of every node and of the vector. Leaves move into stored_leaf records. Operators
// keep only their op, position, symbol, switch value and comment, because rebuilding makes them
// anew with tree_build. At least one slot is allocated even for an empty list.
stored_statement *tree_store(vec *nodes) {
  auto *s = static_cast<stored_statement *>(xalloc(sizeof(stored_statement)));
  s->count = vec_size(nodes);
  s->nodes = static_cast<stored_node *>(xalloc(sizeof(stored_node) * (s->count ? s->count : 1)));
  for (uint32_t k = 0; k < s->count; k++) {
    tree_node *n = static_cast<tree_node *>(vec_get(nodes, k));
    stored_node &d = s->nodes[k];
    // Clears every field, so the ones a node's kind does not set stay null or zero.
    d = stored_node{};
    d.file = n->file;
    d.line = n->line;
    d.op = uint16_t(n->op);
    if (tree_stored_as_node(n->op)) {
      d.leaf = store_leaf(n);
      continue;
    }
    d.sym = n->sym;
    d.switch_value = n->switch_value;
    d.comment = n->comment;
    n->comment = nullptr;
    tree_node_free(n);
  }
  vec_free(nodes);
  return s;
}

void tree_stored_free(stored_statement *s) {
  // Null is accepted and does nothing.
  if (!s) return;
  for (uint32_t k = 0; k < s->count; k++) {
    xfree(s->nodes[k].comment);
    if (tree_stored_as_node(s->nodes[k].op)) stored_leaf_free(s->nodes[k].leaf);
  }
  xfree(s->nodes);
  xfree(s);
}

tree_node *tree_rebuild_stored(const stored_statement *s) {
  uint32_t at = 0;
  return s ? rebuild_stored_next(s, at) : nullptr;
}

tree_node *tree_asm_line(lex_stream *s) {
  char line[ASM_LINE_SIZE];
  lex_gets(line, sizeof line, s);
  // A line starting with ";" is a comment. It is dropped in feature-list mode, joined to the
  // pending comment inside a function, and written straight to the output outside one. Any other
  // line becomes an OP_ASM leaf, and its "_" names are marked.
  if (line[0] == ';') {
    if (model.feature_list_mode) return nullptr;
    if (sym_current_function()) {
      if (!pending_comment) {
        pending_comment = str_dup(line);
      } else if (strlen(pending_comment) <= COMMENT_LIMIT) {
        pending_comment = str_append(pending_comment, "\n");
        pending_comment = str_append(pending_comment, line);
      }
    } else {
      out_printf("%s\n", line);
    }
    return nullptr;
  }
  tree_node *n = make_leaf(OP_ASM, type_void());
  n->text = str_dup(line);
  mark_asm_names(line);
  return n;
}

namespace {

// Besides direct use, a parameter held in memory refers to a stack-area symbol when its offset
// lies inside that area: with an area of size 6, offset 4 counts and offset 6 does not.
bool refers(tree_node *node, void *ctx) {
  if (node->op != OP_ID) return false;
  symbol *s = static_cast<symbol *>(ctx);
  if (node->sym == s) return true;
  return (s->flags & SYM_STACK_AREA) && (node->sym->flags & SYM_PARAM_IN_MEMORY) &&
         node->sym->offset < type_size(s->type);
}

// Every call but one to a built-in or in-line function runs the callee,
// whose parameter area and registers the call then uses. (The register-
// argument mark that every prototyped function carries says nothing here.)
bool is_real_call(tree_node *node, void *) {
  return node->op == OP_CALL && !(node->callee && (node->callee->flags2 & SYM2_INLINE));
}

}  // namespace

tree_node *tree_refers_to(tree_node *t, symbol *s) { return tree_find(t, s, refers); }

tree_node *tree_find_call(tree_node *t) { return tree_find(t, nullptr, is_real_call); }

char *tree_pending_comment() { return pending_comment; }

// Takes ownership of text and frees the previous pending comment.
void tree_set_pending_comment(char *text) {
  xfree(pending_comment);
  pending_comment = text;
}

// The caller now owns the text, and nothing remains pending.
char *tree_take_pending_comment() {
  char *text = pending_comment;
  pending_comment = nullptr;
  return text;
}
