/*
 * Keeps the string literals and floating constants read from the intermediate code in one shared
 * state, then writes them out. lex_string_record builds each literal from a record and types it as
 * a const byte array. It also joins a record lacking its terminating zero onto the records that
 * follow it, and literals_end_of_file stops that joining at the end of an input. After all input,
 * literals_pool_strings turns literals that end another literal of equal qualifiers into tails of
 * it. literals_emit_strings then writes the heads and equates for the tails, and floating
 * constants are pooled and written under the same 1-based numbers.
 */
#include "codegen/model/literals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codegen/model/lexin.h"
#include "codegen/model/messages.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/alert.h"

namespace {

// One pooled floating constant; two uses share an entry only when value bits, size and qualifier
// bits all match.
struct fconst_entry {
  double value;
  uint32_t size;
  uint32_t quals;
};

struct literal_state {
  std::vector<string_literal *> strings;
  std::vector<string_literal *> waiting;  // records whose tail is still to come
  std::vector<fconst_entry> fconsts;
};
// Created on the first call and never destroyed; every function here reads and changes this one
// state.
literal_state &ls() {
  static literal_state &state = *new literal_state();
  return state;
}

// The array length counts every byte, the terminating zero included, so a literal that later
// records extend must be typed again after each join.
void give_type(string_literal *lit) {
  ctype *array = type_array_of(type_uchar(), uint32_t(lit->bytes.size()));
  lit->sym->type = type_qualify(array, Q_CONST | lit->quals);
}

// Literals ending alike sort together, a literal before those it ends with;
// only literals of equal qualifiers may share.
bool tail_order(const string_literal *a, const string_literal *b) {
  // Higher qualifier bits come first; then bytes are compared from the last one backwards, the
  // smaller byte first. When one literal is a suffix of the other, the longer comes first, so
  // "abc\0" precedes "bc\0".
  if (a->quals != b->quals) return a->quals > b->quals;
  size_t na = a->bytes.size(), nb = b->bytes.size();
  for (size_t k = 1; k <= na && k <= nb; k++) {
    uint8_t ca = a->bytes[na - k], cb = b->bytes[nb - k];
    if (ca != cb) return ca < cb;
  }
  return na > nb;
}

bool ends_with(const std::vector<uint8_t> &whole, const std::vector<uint8_t> &tail) {
  return tail.size() <= whole.size() && std::equal(tail.begin(), tail.end(), whole.end() - long(tail.size()));
}

}  // namespace

void lex_string_record(lex_stream *s, int64_t base, int64_t *highest) {
  const char *tok = lex_token(s);
  char *end = nullptr;
  long number = tok ? strtol(tok, &end, 10) : 0;
  if (!tok || end == tok) {
    msg(MSG_UNEXPECTED_IN_CODE, tok ? tok : "end of input");
    // A lone "]" has already closed the record, so only other tokens cause the rest of the record
    // to be skipped.
    if (tok && strcmp(tok, "]") != 0) lex_skip_record(s);
    return;
  }
  // The letters after the number are parsed as a type with "c" appended, and only its qualifier
  // bits are kept; no letters gives no qualifiers.
  uint32_t quals = *end ? type_qualifiers(type_parse((std::string(end) + "c").c_str())) : 0;
  int64_t label = base + number;
  if (label > *highest) *highest = label;
  std::vector<uint8_t> bytes;
  for (tok = lex_token(s); tok && strcmp(tok, "]") != 0; tok = lex_token(s)) {
    long byte = strtol(tok, &end, 10);
    if (end == tok || *end) {
      msg(MSG_UNEXPECTED_IN_CODE, tok);
      continue;
    }
    // Values are cut to their low byte, so 300 is stored as 44.
    bytes.push_back(uint8_t(byte));
  }
  if (!tok) msg(MSG_UNEXPECTED_IN_CODE, "end of input");

  string_literal *lit = new string_literal{};
  lit->sym = sym_string_label(long(label));
  lit->label = long(label);
  lit->quals = quals;
  lit->bytes = bytes;
  lit->complete = !bytes.empty() && bytes.back() == 0;
  ls().strings.push_back(lit);
  // A record without its terminating zero goes on with the records after it.
  for (string_literal *earlier : ls().waiting) {
    // Example: a record "97 98" waits; the next record "99 0" is appended to it, making it "97 98
    // 99 0" and complete, and the waiting list is then cleared.
    earlier->bytes.insert(earlier->bytes.end(), bytes.begin(), bytes.end());
    earlier->complete = lit->complete;
    give_type(earlier);
  }
  if (lit->complete) ls().waiting.clear();
  else ls().waiting.push_back(lit);
  give_type(lit);
}

// Without this, a literal left incomplete at one input's end would take the first records of the
// next input.
void literals_end_of_file() { ls().waiting.clear(); }

void literals_pool_strings() {
  std::vector<string_literal *> sorted = ls().strings;
  std::stable_sort(sorted.begin(), sorted.end(), tail_order);
  string_literal *head = nullptr;
  for (string_literal *lit : sorted) {
    lit->head = nullptr;
    lit->offset = 0;
    // Empty literals never become heads, so no other literal is matched against them.
    if (lit->bytes.empty()) continue;
    if (head && head->quals == lit->quals && ends_with(head->bytes, lit->bytes)) {
      lit->head = head;
      // A head "abc\0" of 4 bytes and a tail "bc\0" of 3 give offset 4 - 3 = 1.
      lit->offset = uint32_t(head->bytes.size() - lit->bytes.size());
    } else {
      head = lit;
    }
  }
}

const std::vector<string_literal *> &literals_strings() { return ls().strings; }

unsigned long literals_strings_size() {
  unsigned long total = 0;
  for (const string_literal *lit : ls().strings) total += lit->bytes.size();
  return total;
}

void literals_emit_strings() {
  if (ls().strings.empty()) return;
  std::vector<string_literal *> heads;
  for (string_literal *lit : ls().strings)
    if (!lit->head) heads.push_back(lit);
  // The stable sort keeps reading order among heads of equal length.
  std::stable_sort(heads.begin(), heads.end(),
                   [](const string_literal *a, const string_literal *b) { return a->bytes.size() > b->bytes.size(); });
  for (string_literal *lit : heads) {
    emit_select_psect(PSECT_STRINGS, lit->quals);
    emit_psect(nullptr, 0);
    // The label is produced by generating a label statement for the literal's symbol, so the bytes
    // that follow sit at that label.
    tree_node *label = tree_make(OP_LABEL, tree_ident(lit->sym), nullptr, type_void());
    cgen_statement(label, 0);
    tree_free(label);
    emit_db_string(lit->bytes.data(), uint32_t(lit->bytes.size()));
  }
  for (string_literal *lit : ls().strings) {
    if (!lit->head) continue;
    std::string name = sym_asm_name(lit->sym);
    // A tail has no bytes of its own; its symbol is equated to its head's symbol plus the offset.
    out_printf("%s\tequ\t%s+%u\n", name.c_str(), sym_asm_name(lit->head->sym), lit->offset);
  }
}

uint32_t lex_fconst_index(const tree_node *node) {
  fconst_entry entry{node->fvalue, tree_size(node), type_qualifiers(node->type)};
  std::vector<fconst_entry> &pool = ls().fconsts;
  // A linear search over the pool; the 1-based result lets the first constant get number 1.
  for (size_t k = 0; k < pool.size(); k++) {
    // Bit for bit, so that 0.0 and -0.0 stay apart.
    if (pool[k].size == entry.size && pool[k].quals == entry.quals &&
        memcmp(&pool[k].value, &entry.value, sizeof entry.value) == 0)
      return uint32_t(k + 1);
  }
  pool.push_back(entry);
  return uint32_t(pool.size());
}

void literals_emit_fconsts() {
  const std::vector<fconst_entry> &pool = ls().fconsts;
  for (size_t k = 0; k < pool.size(); k++) {
    char text[64];
    double v = pool[k].value;
    if (std::isinf(v))
      strcpy(text, v > 0 ? "1.797693134862316e+308" : "-1.797693134862316e+308");
    else
      snprintf(text, sizeof text, "%#.17g", v);
    // k + 1 is the number lex_fconst_index handed out for this entry.
    emit_float_constant(uint32_t(k + 1), text, pool[k].size, pool[k].quals);
  }
}

void literals_reset() {
  for (string_literal *lit : ls().strings) delete lit;
  // Assigning a fresh state empties the strings, the waiting list and the floating constants
  // together, after the literals themselves are deleted.
  ls() = literal_state();
}
