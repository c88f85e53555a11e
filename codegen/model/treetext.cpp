/*
 * Renders types and expression trees as compact text in prefix notation. type_string follows a
 * type's sub chain and writes one marker for each pointer, function, array and qualifier layer.
 * text_of recurses over a tree: leaves print in their own forms, and every other operator prints
 * its lexeme followed by its operands. tree_text and tree_typed_text differ only in whether types
 * are appended. The trace helpers join a statement list into tab-indented lines and print them on
 * standard error, gated by an environment variable that is read once.
 */
#include "codegen/model/treetext.h"

#include <cstdio>
#include <cstdlib>

#include "codegen/model/ops.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/vector.h"

// Each layer writes its marker before the text of its sub type. A pointer to a Q_CONST record over
// basic "c" gives "*Cc"; an array of 4 "i" gives "[4]i".
std::string type_string(ctype *t) {
  if (!t) return "?";
  switch (t->kind) {
    case TY_POINTER: return "*" + type_string(t->sub);
    // Only "(" and the return type are written; the parameter types are not shown.
    case TY_FUNCTION: return "(" + type_string(t->sub);
    case TY_ARRAY: return "[" + std::to_string(t->count) + "]" + type_string(t->sub);
    case TY_QUALIFIED: {
      std::string q;
      if (t->quals & Q_CONST) q += "C";
      if (t->quals & Q_VOLATILE) q += "V";
      if (t->quals & Q_FAR) q += "F";
      if (t->quals & Q_NEAR) q += "N";
      if (t->quals & Q_PERSISTENT) q += "S";
      return q + type_string(t->sub);
    }
    case TY_BASIC:
    case TY_STRUCT:
    case TY_ENUM:
      return t->name ? t->name : "?";
  }
  return "?";
}

namespace {

std::string text_of(const tree_node *t, bool typed) {
  if (!t) return "<null>";
  char buffer[64];
  switch (t->op) {
    case OP_ID:
      return typed ? std::string(t->sym->name) + ":" + type_string(t->type) : std::string(t->sym->name);
    case OP_CONST:
      // A constant 5 of type "i" prints as "5`i".
      return std::to_string(t->value) + "`" + type_string(t->type);
    case OP_FCONST:
      snprintf(buffer, sizeof buffer, ".%g`%s", t->fvalue, type_string(t->type).c_str());
      return buffer;
    case OP_REG:
      return "%" + std::to_string(t->value);
    case OP_TYPE:
      return "`" + type_string(t->type);
    case OP_ASM:
      return std::string("[; ") + (t->text ? t->text : "");
    case OP_CALLARGS: {
      std::string text = "{";
      // Arguments are joined with " | ", and each is rendered with the same typed flag as the
      // whole tree.
      for (uint32_t k = 0; k < vec_size(t->args); k++) {
        if (k) text += " | ";
        text += text_of(static_cast<const tree_node *>(vec_get(t->args, k)), typed);
      }
      return text + "}";
    }
  }
  // Any operator not handled above prints its lexeme, then a space and its left operand if it has
  // operands, then a space and its right operand if it is binary. A missing operand prints as
  // "<null>".
  std::string text = lextab[t->op];
  if (typed) text += ":" + type_string(t->type);
  if (op_has_operands(t->op)) text += " " + text_of(t->left, typed);
  if (op_is_binary(t->op)) text += " " + text_of(t->right, typed);
  return text;
}

}  // namespace

std::string tree_text(const tree_node *t) { return text_of(t, false); }
std::string tree_typed_text(const tree_node *t) { return text_of(t, true); }

bool tree_trace_wanted() {
  // The static local makes getenv run only on the first call, so later changes to the environment
  // do not change the answer.
  static const bool wanted = getenv("TOVRA18_TRACE_TREES") != nullptr;
  return wanted;
}

std::string tree_lines(const std::vector<tree_node *> &trees) {
  std::string text;
  for (const tree_node *t : trees) text += "\t" + tree_typed_text(t) + "\n";
  return text;
}

void tree_trace_print(const char *function, const char *stage, const std::string &lines) {
  // The lines are printed as given and must carry their own newlines; tree_lines ends each one
  // with "\n".
  fprintf(stderr, "%s after %s:\n%s", function, stage, lines.c_str());
}
