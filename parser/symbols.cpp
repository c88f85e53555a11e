/*
 * Keeps the parser's symbol table: records come from pools that double in size, each name leads to
 * a chain of its records ordered by scope level, and each level lists the records linked at it so
 * they can be reported and unlinked when that scope ends. sym_declare decides whether a
 * declaration redeclares the record found, fills in an unknown one in place, or shadows it with a
 * new record, then sets the fields that the storage class needs. The lookup functions walk a
 * name's chain and pick the first record of the wanted name space or class. scope_open and
 * scope_close bracket block levels; closing runs the unused and undefined checks in bucket order,
 * unlinks the records, and can run a mark-and-sweep collector over every record reachable from the
 * chains or from the lexer, expression and declaration roots. sym_release frees all pools at the
 * end.
 */
#include "parser/symbols.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/hash.h"
#include "parser/declarations.h"
#include "parser/expressions.h"
#include "parser/icwriter.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/pragmas.h"
#include "parser/printf_check.h"
#include "parser/xref.h"

// Current scope depth, 0 at file level; sym_new stamps it on every record it hands out.
int sym_level;
// Together with the next two flags this selects the name space sym_lookup searches; with none set,
// only ordinary identifiers (and unknown records) match.
bool sym_want_tag;
bool sym_want_member;
bool sym_want_label;
int sym_decl_level;

namespace {

// Pools start at 1024 records and double, so at full size the twenty pools together hold 1024 *
// (2^20 - 1) records.
constexpr int kMaxPools = 20;

// Each name leads to its records, newest first, deeper levels before
// shallower ones (so inner declarations hide outer ones). Each level keeps
// the records linked at it, for the end of its scope.
struct name_hash {
  using is_transparent = void;
  size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
};
std::unordered_map<std::string, symbol *, name_hash, std::equal_to<>> names;
// Unlinking leaves these entries in place; records_at skips any whose record was freed, reused,
// unlinked or moved to another level.
struct level_entry {
  symbol *s;
  uint32_t serial;  // tells a reused record from the one that was linked
};
std::vector<std::vector<level_entry>> levels;

// Every record with a null or empty name points here rather than at its own copy, so freeing skips
// it and sym_relink uses it to recognise unnamed records.
char shared_empty[1] = "";

// Records come from pools; the newest pool hands out its records in order
// and the free list takes back what the collector frees.
std::vector<symbol *> pools;
std::vector<uint32_t> pool_counts;
uint32_t newest_used;  // records of the newest pool handed out so far
uint32_t next_pool_count = 1024;
symbol *free_list;
// Records available without a new pool: the unused rest of the newest pool plus the free list.
uint32_t free_count;
uint32_t handed_out;  // since the last collection
// Each record handed out gets the next serial, so serial order is creation order, and a reused
// record gets a new serial, which makes its old level entries stale.
uint32_t serial_counter;
uint32_t number_counter;

// File names are shared by every record declared in them.
std::unordered_set<std::string> file_names;

// The classic bucket of a name: reports at the end of a scope come in
// bucket order, newest first within a bucket.
unsigned bucket_of(const char *name) {
  // The terminating zero is folded in as well: "a" gives 97, then the zero doubles it to 194.
  unsigned h = 0;
  const unsigned char *p = (const unsigned char *)name;
  for (;; p++) {
    h = (h * 2 + *p) & 0xff;
    if (!*p) break;
  }
  return h;
}

// Adds a pool, or reports and returns false once the pool limit is reached or memory runs out.
bool grow_pool() {
  if (pools.size() >= kMaxPools) {
    msg(MSG_TOO_MANY_NAMES);
    return false;
  }
  uint32_t count = next_pool_count;
  symbol *pool = nullptr;
  // On failure the request halves: 1024, 512, 256, 128; below 128 it gives up and reports the size
  // of the last failed request.
  while (!pool) {
    pool = (symbol *)calloc(count, sizeof(symbol));
    if (pool) break;
    count /= 2;
    if (count < 128) {
      msg(MSG_OUT_OF_MEMORY, (unsigned)(count * 2 * sizeof(symbol)));
      return false;
    }
  }
  pools.push_back(pool);
  pool_counts.push_back(count);
  newest_used = 0;
  // Pools double so that large sources never meet the pool limit.
  next_pool_count = count * 2;
  // The whole new pool counts as available, since newest_used was just reset to 0.
  free_count += count;
  return true;
}

// Records of pool p that were ever handed out.
uint32_t pool_used(size_t p) { return p + 1 == pools.size() ? newest_used : pool_counts[p]; }

bool is_tag_class(int cls) { return cls == SC_STRUCT || cls == SC_UNION || cls == SC_ENUM; }

// An unknown record (SC_NONE) fits any name space; tags, members and labels each need their own
// flag, and everything else needs all three flags clear.
bool matches(const symbol *s) {
  if (s->cls == SC_NONE) return true;
  if (is_tag_class(s->cls)) return sym_want_tag;
  if (s->cls == SC_MEMBER) return sym_want_member;
  if (s->cls == SC_LABEL) return sym_want_label;
  return !sym_want_tag && !sym_want_member && !sym_want_label;
}

// Inserts before the first record at the same or a shallower level, so deeper records come first
// and, within one level, the newest comes first.
void link_head(symbol *s) {
  auto it = names.find(std::string_view(s->name));
  if (it == names.end()) it = names.emplace(s->name, nullptr).first;
  symbol *&head = it->second;
  symbol **pp = &head;
  while (*pp && (*pp)->level > s->level) pp = &(*pp)->chain;
  s->chain = *pp;
  *pp = s;
  s->in_table = 1;
  if (levels.size() <= (size_t)s->level) levels.resize((size_t)s->level + 1);
  // The serial stored here lets records_at tell this record from a later reuse of the same slot.
  levels[(size_t)s->level].push_back({s, s->serial});
}

void unlink_record(symbol *s) {
  // Only the name chain is touched; the level entry is left behind and filtered later.
  if (!s->in_table) return;
  auto it = names.find(std::string_view(s->name));
  if (it != names.end()) {
    for (symbol **pp = &it->second; *pp; pp = &(*pp)->chain) {
      if (*pp == s) {
        *pp = s->chain;
        break;
      }
    }
    // An empty chain drops the map entry, so find never meets a null head.
    if (!it->second) names.erase(it);
  }
  s->chain = nullptr;
  s->in_table = 0;
}

// The records still linked at a level, in bucket order.
std::vector<symbol *> records_at(size_t level) {
  std::vector<std::pair<uint64_t, symbol *>> keyed;
  if (level < levels.size())
    for (const level_entry &e : levels[level])
      if (e.s->serial == e.serial && e.s->in_table && (size_t)e.s->level == level)
        keyed.push_back({((uint64_t)bucket_of(e.s->name) << 32) | (0xffffffffu - e.s->serial), e.s});
  std::sort(keyed.begin(), keyed.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<symbol *> out;
  out.reserve(keyed.size());
  for (auto &k : keyed) out.push_back(k.second);
  return out;
}

// Mark 2 means free: the collector neither clears nor frees such a record again, and sym_release
// skips its name and table.
void free_record(symbol *s) {
  if (s->name && s->name != shared_empty) xfree(s->name);
  if (s->members) hash_free(s->members);
  memset(s, 0, sizeof *s);
  s->mark = 2;
  s->next = free_list;
  free_list = s;
  free_count++;
}

// Collector marking: everything reachable from a root.
void mark_type(const type_t &t);

// Marks are 0 for not yet reached, 1 for reached and 2 for free; stopping at any nonzero mark ends
// cycles such as a tag whose type points back at itself.
void mark_symbol(symbol *s) {
  while (s && s->mark == 0) {
    s->mark = 1;
    mark_type(s->type);
    if (s->link) mark_symbol(s->link);
    if (s->base) mark_symbol(s->base);
    if (s->decayed) mark_symbol(s->decayed);
    for (symbol *m = s->first; m; m = m->next) mark_symbol(m);
    s = nullptr;
  }
}

void mark_type(const type_t &t) {
  if (t.base) mark_symbol(t.base);
  if (t.params)
    for (uint32_t i = 0; i < t.params->count; i++) mark_type(t.params->types[i]);
}

void mark_from_node(symbol *s) {
  if (s) mark_symbol(s);
}

void collect() {
  // Every handed-out record that is not free starts unreached; records of the newest pool beyond
  // newest_used are never looked at.
  for (size_t p = 0; p < pools.size(); p++)
    for (uint32_t i = 0; i < pool_used(p); i++)
      if (pools[p][i].mark != 2) pools[p][i].mark = 0;
  for (auto &n : names)
    for (symbol *s = n.second; s; s = s->chain) mark_symbol(s);
  // The lexer, expression and declaration code report the records they still hold through this
  // callback, so those records survive even when no chain reaches them.
  lex_mark_live(mark_from_node);
  expr_mark_live(mark_from_node);
  decl_mark_live(mark_from_node);
  for (size_t p = 0; p < pools.size(); p++)
    for (uint32_t i = 0; i < pool_used(p); i++)
      if (pools[p][i].mark == 0) free_record(&pools[p][i]);
  // Resets the count that scope_close weighs against free_count.
  handed_out = 0;
}

const char *kind_word(int cls) {
  switch (cls) {
    case SC_LABEL: return "label";
    case SC_STRUCT: return "structure";
    case SC_UNION: return "union";
    case SC_ENUM: return "enum";
    case SC_TYPEDEF: return "typedef";
    default: return nullptr;
  }
}

// Reports records used but never defined, then records declared but never used; extern, struct,
// union and unknown records are exempt from the first report.
void end_of_scope_checks(symbol *s) {
  if (s->cls != SC_EXTERN && s->cls != SC_STRUCT && !(s->flags & SF_DEFINED) &&
      (s->flags & SF_USED)) {
    if (s->cls == SC_LABEL) msg(MSG_USED_NOT_DEFINED, "label", s->name);
    else if (s->cls != SC_UNION && s->cls != SC_ENUM && s->cls != SC_NONE)
      msg(MSG_USED_NOT_DEFINED, "variable", s->name);
  }
  // Unused reports apply only inside blocks and to file-level statics; other file-level names may
  // be used from elsewhere.
  if (!(s->level > 0 || (s->cls == SC_STATIC && s->level == 0))) return;
  if ((s->flags & SF_USED) || !s->name[0]) return;
  // Message 350 spares absolute objects and the usual version strings.
  bool quiet = (s->flags & SF_ABSOLUTE) || !strcmp(s->name, "rcsid") || !strcmp(s->name, "sccsid");
  if (const char *word = kind_word(s->cls)) {
    if (!quiet) msg(MSG_UNUSED, word, s->name, (int)s->line);
    return;
  }
  // Past this point only function-typed records can be reported; plain variables are not.
  if (s->cls == SC_PARAM || s->cls == SC_MEMBER || s->cls == SC_ENUMCONST || s->cls == SC_NONE)
    return;
  type_t t = type_strip(s->type);
  if (t.kind != TK_FUNCTION) return;
  uint32_t intr = qual_roles[ROLE_INTERRUPT];
  // A function carrying whatever qualifier the interrupt role maps to is called from outside the
  // source, so it is never reported unused.
  if (intr && (s->type.quals & intr)) return;
  if (s->flags & SF_DEFINED) msg(MSG_FUNCTION_UNUSED, s->name, (int)s->line);
  else if (t.ptr && !quiet) msg(MSG_UNUSED, "variable declaration", s->name, (int)s->line);
}

// The regarg flags of a function type (and of a typedef of one).
void set_call_flags(symbol *s) {
  type_t t = type_strip(s->type);
  if (t.kind != TK_FUNCTION) return;
  if (!pragma_regarg) return;
  if (t.params) {
    const param_list *pl = t.params;
    const type_t &last = pl->types[pl->count - 1];
    // A trailing ellipsis marks the function variadic, a lone void list marks nothing, and any
    // other prototype passes its arguments in registers.
    if (last.code == TC_ELLIPSIS && !last.ptr) s->flags |= SF_VARIADIC;
    else if (pl->count == 1 && last.code == TC_VOID && !last.ptr && !last.kind) {
    } else s->flags |= SF_REGARGS;
  } else if (t.old_style && s->cls != SC_TYPEDEF) {
    // Static functions and main are spared the missing-prototype report.
    if (s->cls != SC_STATIC && strcmp(s->name, "main") != 0) msg(MSG_NO_PROTOTYPE, s->name);
  }
}

// A parameter type that an old-style call would promote: char, short, float.
bool promotes(const type_t &p) {
  type_t s = type_strip(p);
  if (s.kind || s.ptr) return false;
  return s.code == TC_CHAR || s.code == TC_UCHAR || s.code == TC_SHORT || s.code == TC_USHORT ||
         s.code == TC_FLOAT || s.code == TC_BIT;
}

// A prototype and a declaration without one are one function's when a call
// through either passes the same: no parameter the default promotions
// change, no ellipsis. The number of the first parameter that breaks this,
// or 0.
uint32_t unpromoted_parameter(const param_list *pl) {
  // Example: for the list (int, char), int passes and char promotes, so the result is 2.
  for (uint32_t i = 0; i < pl->count; i++) {
    const type_t &p = pl->types[i];
    if (promotes(p) || (p.code == TC_ELLIPSIS && !p.ptr && !p.kind)) return i + 1;
  }
  return 0;
}

void previous_at(const symbol *s) { msg(MSG_DOES_NOT_MATCH_EARLIER, s->name, s->file ? s->file : "", (int)s->line); }

// Checks a redeclaration at the record's own level against the record, reporting each conflict
// with the earlier position; a true result lets the caller keep rec, possibly with its type or
// class updated.
bool redeclare(symbol *rec, int cls, type_t &type) {
  bool error = false;
  if (rec->cls != cls) {
    bool rec_static = rec->cls == SC_STATIC, new_static = cls == SC_STATIC;
    // extern then static makes the record static with a report; static then extern is accepted
    // silently; any other class change is an error.
    if (rec->cls == SC_EXTERN && new_static) {
      msg(MSG_STATIC_AFTER_EXTERN, rec->name);
      rec->cls = SC_STATIC;
    } else if (rec_static && cls == SC_EXTERN) {
      // An extern (or class-less) redeclaration keeps the earlier linkage.
    } else {
      msg(MSG_STORAGE_CLASS_CONFLICTS_EARLIER, rec->name);
      previous_at(rec);
      return false;
    }
  }
  // Records without SF_VALUE, such as typedefs and tags, need no type comparison.
  if (!(rec->flags & SF_VALUE)) return true;
  if (rec->cls == SC_EXTERN || rec->cls == SC_STATIC) pragma_apply(rec);
  if (rec->cls == SC_ENUMCONST || cls == SC_ENUMCONST) {
    msg(MSG_CONFLICTS_WITH_ENUM_CONSTANT, rec->name);
    previous_at(rec);
    return false;
  }
  type_t old = rec->type;
  type_t o = type_strip(old), n = type_strip(type);
  if (o.kind == TK_FUNCTION && n.kind == TK_FUNCTION) {
    type_t ro = type_result(o), rn = type_result(n);
    if (!type_equal(ro, rn, true)) {
      msg(MSG_TYPE_CONFLICTS_EARLIER, rec->name);
      error = true;
    } else if (o.params && n.params) {
      if (o.params->count != n.params->count) {
        msg(MSG_PARAMETER_COUNT_CONFLICTS_EARLIER, rec->name);
        error = true;
      } else {
        // Walks from the last parameter down and stops at the first mismatch it meets, so if
        // parameters 1 and 3 both differ, 3 is reported.
        for (uint32_t i = o.params->count; i-- > 0;)
          if (!type_equal(o.params->types[i], n.params->types[i], true)) {
            msg(MSG_PARAMETER_CONFLICTS_EARLIER, (int)(i + 1), rec->name);
            error = true;
            break;
          }
      }
    } else if (!o.params && n.params) {
      if (uint32_t bad = unpromoted_parameter(n.params)) {
        msg(MSG_PARAMETER_CONFLICTS_EARLIER, (int)bad, rec->name);
        error = true;
      } else {
        // A later prototype replaces an unprototyped declaration only when every parameter
        // survives the default promotions.
        rec->type = type;  // the prototype is taken over
      }
    } else if (o.params && !n.params && n.old_style != OLD_STYLE_LIST) {
      // A definition's identifier list is held to the prototype once its
      // parameters have their types.
      if (uint32_t bad = unpromoted_parameter(o.params)) {
        msg(MSG_PARAMETER_CONFLICTS_EARLIER, (int)bad, rec->name);
        error = true;
      }
    }
    if (!error && (o.quals != n.quals)) {
      msg(MSG_QUALIFIERS_CONFLICT_EARLIER, rec->name);
      error = true;
    }
  } else if (!type_equal(old, type, true)) {
    msg(MSG_TYPE_CONFLICTS_EARLIER, rec->name);
    error = true;
  } else if (o.quals != n.quals) {
    msg(MSG_QUALIFIERS_CONFLICT_EARLIER, rec->name);
    error = true;
  } else if (o.kind == TK_ARRAY && n.kind == TK_ARRAY) {
    // extern int a[10]; then int a[20]; differs; with int a[] first and a[10] second, the sized
    // type replaces the unsized one.
    if (o.count > 0 && n.count > 0 && o.count != n.count) {
      msg(MSG_DIMENSION_DIFFERS, rec->name);
      error = true;
    } else if (n.count > 0 || n.dim) {
      rec->type = type;  // the new dimension replaces the old
    }
  }
  if (error) previous_at(rec);
  return !error;
}

}  // namespace

// Empties the name chains and level lists and restarts the counters; pools and the free list are
// left for sym_release.
void sym_init() {
  names.clear();
  levels.clear();
  sym_level = 0;
  serial_counter = 0;
  number_counter = 0;
}

const char *sym_intern_file(const char *name) {
  if (!name) return nullptr;
  // Records keep this pointer, so each distinct file name is stored once; set elements stay where
  // they are when the set grows.
  return file_names.insert(name).first->c_str();
}

symbol *sym_lookup(const char *name) {
  auto it = names.find(std::string_view(name));
  if (it == names.end()) return nullptr;
  // A name met before it was known (a member name read ahead as an
  // ordinary one) hides no declaration of the name space looked in.
  symbol *unknown = nullptr;
  // An unknown record is returned only when no record of the wanted name space is found further
  // down the chain.
  for (symbol *s = it->second; s; s = s->chain)
    if (s->cls == SC_NONE) {
      if (!unknown) unknown = s;
    } else if (matches(s)) {
      return s;
    }
  return unknown;
}

symbol *sym_lookup_class(const char *name, int cls) {
  auto it = names.find(std::string_view(name));
  if (it == names.end()) return nullptr;
  for (symbol *s = it->second; s; s = s->chain)
    if (s->cls == cls) return s;
  return nullptr;
}

symbol *sym_lookup_file(const char *name) {
  auto it = names.find(std::string_view(name));
  if (it == names.end()) return nullptr;
  // Takes the first file-level extern or static that holds a value, however deep the current scope
  // is.
  for (symbol *s = it->second; s; s = s->chain)
    if (s->level == 0 && (s->flags & SF_VALUE) && (s->cls == SC_EXTERN || s->cls == SC_STATIC)) return s;
  return nullptr;
}

symbol *sym_find_or_add(const char *name) {
  // Every call with a nonempty name is logged as a use when cross-referencing is on, even if it
  // creates the record.
  if (xref_stream && name && name[0]) xref_use(name, lex_lineno);
  symbol *s = sym_lookup(name);
  if (s) return s;
  s = sym_new(name);
  if (s) link_head(s);
  return s;
}

// Hands out a zeroed, unlinked record at the current level; callers decide whether to link it.
symbol *sym_new(const char *name) {
  symbol *s;
  if (free_list) {
    s = free_list;
    free_list = s->next;
  } else {
    // A new pool is added only when the free list is empty and the newest pool is used up; failure
    // ends the run.
    if ((pools.empty() || newest_used == pool_counts.back()) && !grow_pool()) msg_exit_failure(1);
    s = &pools.back()[newest_used++];
  }
  free_count--;
  handed_out++;
  memset(s, 0, sizeof *s);
  s->level = sym_level;
  s->serial = ++serial_counter;
  // The name is copied, so the caller's buffer need not outlive the record.
  s->name = name && name[0] ? str_dup(name) : shared_empty;
  s->type = type_plain(TC_NONE);
  return s;
}

symbol *sym_new_linked(const char *name) {
  symbol *s = sym_new(name);
  link_head(s);
  return s;
}

symbol *sym_temp() {
  symbol *s = sym_new(nullptr);
  // Temporary records count as used, defined and numbered, so no end-of-scope report ever fires
  // for them, and sym_declare never replaces them.
  s->flags = SF_TEMP | SF_USED | SF_DEFINED | SF_NUMBERED;
  s->file = lex_file;
  s->line = (uint32_t)lex_lineno;
  return s;
}

symbol *sym_hidden_typedef(const type_t &type, int level) {
  symbol *s = sym_temp();
  s->level = level;
  int saved = sym_level;
  // The current level is switched for the duration of the call so that sym_declare and what it
  // calls see the level asked for, then restored.
  sym_level = level;
  sym_declare(s, SC_TYPEDEF, type, nullptr);
  sym_level = saved;
  return s;
}

// Returns the record that now carries the declaration: a member record, rec itself, or a new
// record that shadows rec at the current level.
symbol *sym_declare(symbol *rec, int cls, const type_t &type_in, symbol *owner) {
  type_t type = type_in;
  if (type.code == TC_TYPEDEF && type.base) {
    type_t td = type_strip(type);
    // A typedef that names an array, function or pointer type is replaced by what it names, so
    // later checks see the derived kind directly.
    if (td.kind) type = type_resolve(type);
  }
  if (type.kind == TK_ARRAY && type.dim) {
    int32_t v;
    // A dimension that is not a constant expression leaves a count of 0.
    type.count = expr_const_value(type.dim, &v) ? v : 0;
  }

  // Members get a fresh record that is never linked into the name chains; they are found only
  // through the owner's member table.
  if (cls == SC_MEMBER) {
    symbol *m = sym_new(rec ? rec->name : nullptr);
    m->cls = SC_MEMBER;
    m->file = lex_file;
    m->line = (uint32_t)lex_lineno;
    m->type = type;
    m->link = owner;
    if (owner) sym_member_add(owner, m, m->name);
    return m;
  }

  if (!(rec->flags & SF_TEMP)) {
    if (rec->cls != SC_NONE && rec->level == sym_level && rec->in_table) {
      // A failed redeclaration returns the earlier record unchanged, so later uses refer to the
      // first declaration.
      if (!redeclare(rec, cls, type)) return rec;
      if (rec->file == nullptr) {
        rec->file = lex_file;
        rec->line = (uint32_t)lex_lineno;
      }
      set_call_flags(rec);
      return rec;
    }
    // An unknown record at this level is reused in place; any other record, from an outer level or
    // not linked, is shadowed by a new one.
    if (!(rec->cls == SC_NONE && rec->level == sym_level && rec->in_table)) {
      // Only autos hiding a value from an enclosing block are reported; hiding a file-level name
      // is not.
      if (cls == SC_AUTO && rec->cls != SC_NONE && rec->level > 0 && rec->level < sym_level &&
          (rec->flags & SF_VALUE))
        msg(MSG_HIDES_OUTER_DECLARATION, rec->name);
      symbol *n = sym_new(rec->name);
      link_head(n);
      rec = n;
    }
  }

  if (!rec->file) {
    rec->file = lex_file;
    rec->line = (uint32_t)lex_lineno;
  }
  rec->cls = (uint8_t)cls;
  switch (cls) {
    case SC_STRUCT:
    case SC_UNION:
      // Each struct or union declaration starts an empty member table of 13 chains and takes the
      // next tag number.
      rec->members = hash_new(13, hash_string, hash_string_equal);
      rec->tag_number = sym_next_number();
      rec->type = type_plain(cls == SC_STRUCT ? TC_STRUCT : TC_UNION);
      rec->type.base = rec;
      break;
    case SC_ENUM:
      rec->type = type_plain(TC_ENUM);
      rec->type.base = rec;
      break;
    case SC_LABEL:
      rec->tag_number = sym_next_number();
      break;
    case SC_ENUMCONST:
      rec->flags |= SF_VALUE | SF_DEFINED;
      rec->link = owner;
      rec->type = type;
      break;
    case SC_TYPEDEF:
      rec->type = type;
      rec->nest = uint16_t(type_nesting(type));
      rec->flags |= SF_DEFINED;
      break;
    default:
      rec->type = type;
      rec->flags |= SF_VALUE;
      if (cls == SC_AUTO) {
        // Besides whatever qual_auto_allowed holds, autos may carry only the first two qualifiers
        // in the table, unless the type is a pointer.
        uint32_t allowed = qual_table[0].bit | qual_table[1].bit | qual_auto_allowed;
        type_t s = type_strip(type);
        if ((s.quals & ~allowed) && !s.ptr) msg(MSG_AUTO_QUALIFIED, rec->name);
      }
  }
  set_call_flags(rec);
  if (cls == SC_EXTERN || cls == SC_STATIC) pragma_apply(rec);
  if (cls == SC_EXTERN) printf_mark_library(rec);
  return rec;
}

namespace {

// Returns whether the record was already defined; temporary records are left untouched and report
// false.
bool define_at(symbol *rec, const char *file, uint32_t line) {
  if (rec->flags & SF_TEMP) return false;
  bool was = rec->flags & SF_DEFINED;
  rec->file = file;
  rec->line = line;
  if (xref_stream) xref_define(rec);
  rec->flags |= SF_DEFINED;
  // A new definition clears SF_WRITTEN, so it must be written out again.
  rec->flags &= ~SF_WRITTEN;
  return was;
}

}  // namespace

bool sym_define(symbol *rec) { return define_at(rec, lex_file, (uint32_t)lex_lineno); }

void sym_move_to_level(symbol *rec, int level) {
  // A linked record is unlinked and relinked so that its chain position fits the new level; its
  // old level entry then fails the level check in records_at.
  if (rec->in_table) {
    unlink_record(rec);
    rec->level = level;
    link_head(rec);
  }
  rec->level = level;
}

void sym_unlink(symbol *rec) { unlink_record(rec); }

void sym_relink(symbol *rec) {
  // Unnamed records are never linked, and a record already linked is not linked twice.
  if (rec->in_table || rec->name == shared_empty) return;
  rec->level = sym_level;
  link_head(rec);
}

namespace {

int insert_member(void *table, const void *name, void *member) {
  hash_insert(static_cast<hash_table *>(table), name, member);
  return 0;
}

// A structure of thousands of members (a generated register block) gets
// four times the chains each time it holds four members a chain, so that
// a look-up stays short: 80,000 members took 19 s in 13 chains.
void grow_member_table(symbol *tag) {
  // Chains grow 13, 53, 213, ...; a table of 13 chains grows when it reaches 53 members.
  hash_table *wider = hash_new(tag->members->buckets * 4 + 1, hash_string, hash_string_equal);
  hash_foreach(tag->members, wider, insert_member);
  hash_free(tag->members);
  tag->members = wider;
}

}  // namespace

void sym_member_add(symbol *tag, symbol *member, const char *name) {
  if (!tag->members) tag->members = hash_new(13, hash_string, hash_string_equal);
  if (name && name[0]) {
    // A repeated member name is reported and not stored, so the first member keeps the name.
    if (hash_lookup(tag->members, name)) {
      msg(MSG_MEMBER_TWICE, name);
      return;
    }
    // Keyed by the member record's own copy of the name, which lives as long as the record.
    hash_insert(tag->members, member->name, member);
    if (hash_count(tag->members) > 4 * tag->members->buckets) grow_member_table(tag);
  }
}

symbol *sym_member_find(symbol *tag, const char *name) {
  symbol *m = tag && tag->members ? (symbol *)hash_lookup(tag->members, name) : nullptr;
  // A missing member is always reported here, so callers need not report it again.
  if (!m) msg(MSG_NOT_A_MEMBER, name, tag && tag->name[0] ? tag->name : "");
  return m;
}

void scope_open() {
  // The intermediate code hears of the new scope before the level changes; scope_close undoes both
  // in reverse order.
  ic_scope(true);
  sym_level++;
}

// The quiet variants change the level only: no scope marks in the intermediate code and no
// end-of-scope checks.
void scope_enter_quiet() { sym_level++; }

void scope_leave_quiet() {
  if (sym_level > 0) sym_level--;
}

void scope_close() {
  int closing = sym_level;
  // Deeper levels still holding records, such as those left by quiet scopes, are closed along with
  // the current one.
  for (size_t l = (size_t)closing; l < levels.size(); l++) {
    for (symbol *s : records_at(l)) {
      end_of_scope_checks(s);
      unlink_record(s);
    }
    levels[l].clear();
  }
  // Collects once the records handed out since the last collection reach half of those still
  // available: 500 handed out with 1000 free triggers it.
  if (handed_out >= free_count / 2) collect();
  if (sym_level > 0) sym_level--;
  ic_scope(false);
}

void scope_close_file() {
  for (symbol *s : records_at(0)) {
    // A tentative definition of an array that no declaration gave a size:
    // one element, defined where it was declared.
    if ((s->flags & (SF_TENTATIVE | SF_DEFINED)) == SF_TENTATIVE) {
      define_at(s, s->file, s->line);
      // The completed definition is emitted to the head section right away.
      ic_symbol(s, IC_HEAD);
    }
    // File-level records stay linked; only the reports run.
    end_of_scope_checks(s);
  }
}

void sym_release() {
  names.clear();
  levels.clear();
  for (size_t p = 0; p < pools.size(); p++) {
    for (uint32_t i = 0; i < pool_used(p); i++) {
      symbol &r = pools[p][i];
      // Free records already had their name and table released by free_record.
      if (r.mark == 2) continue;
      if (r.name && r.name != shared_empty) xfree(r.name);
      if (r.members) hash_free(r.members);
    }
    free(pools[p]);
  }
  pools.clear();
  pool_counts.clear();
  free_list = nullptr;
  free_count = 0;
  next_pool_count = 1024;
}

uint32_t sym_next_number() { return ++number_counter; }

bool sym_is_main(const symbol *rec) {
  return rec && rec->cls == SC_EXTERN && !strcmp(rec->name, "main");
}

void sym_write_features() {
  std::vector<symbol *> out;
  // Only file-level records with a feature word, excluding those of library printf functions.
  for (symbol *s : records_at(0))
    if (s->features && !(s->flags & SF_LIBRARY_PRINTF)) out.push_back(s);
  // Oldest first, so the records follow the source.
  std::sort(out.begin(), out.end(), [](symbol *a, symbol *b) { return a->serial < b->serial; });
  for (symbol *s : out) {
    // The code generator keeps a feature word only for a name it has met:
    // a printf-like function defined here is declared before its record.
    if (s->flags & SF_DEFINED) ic_head_declaration(s);
    // One directive per record gives the code generator the name and its feature word.
    ic_directive(IC_HEAD, "f _%s %lu", s->name, (unsigned long)s->features);
  }
  // The library printf functions' features follow after those of this source.
  printf_write_library_features();
}
