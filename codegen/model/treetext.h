// Trees and types as text, for tests, the trace of statements no rule
// covers and the trace of the trees: prefix notation close to the
// intermediate code's, and type strings.
#pragma once
#include <string>
#include <vector>

struct ctype;
struct tree_node;

// The type in the intermediate code's type-string syntax ("*Dc", "S3", "ui").
std::string type_string(ctype *t);
// Operators by their tokens, identifiers by their names, constants as
// value`type, conversions with their target type string, REG nodes as %n.
std::string tree_text(const tree_node *t);
// The same with the type of every operator node and identifier after a colon.
std::string tree_typed_text(const tree_node *t);

// The trace of the trees, where most faults of the code chosen show: with
// TOVRA18_TRACE_TREES set in the environment, each time a function's
// statements are built they are printed on standard error after folding,
// after hoisting and after rewriting, under "<function> after <stage>:",
// one statement a line in the typed form.
bool tree_trace_wanted();
// The typed text of each tree, a line each.
std::string tree_lines(const std::vector<tree_node *> &trees);
void tree_trace_print(const char *function, const char *stage, const std::string &lines);
