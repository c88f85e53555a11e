// Sets of non-negative integers. Register sets are the main users, so the
// members 0 to 63 (machine registers, classes and the first temporaries)
// live in one word and only larger members cost a table; set records are
// recycled because the optimiser makes and drops sets at a high rate. The
// operations on sets without large members are done in line: selection
// runs them by the million, and every node of every statement keeps a few
// sets, so the record stays two words.
#pragma once
#include <cstdint>

#include "common/hash.h"

struct vec;

enum : uint32_t { ISET_WORD_MEMBERS = 64 };

// The members of 64 and above, made on first need and kept with the record.
struct iset_large {
  hash_table *table;  // the members (keys)
  vec *ordered;       // the members ascending, built for iteration
};

struct iset {
  uint64_t bits;          // bit n: member n, for n < 64
  uint32_t large_number;  // of its iset_large record (iset_large_records), 0 for none
  uint32_t iter;          // next member iset_next looks at; 64 and on once the word is done
};

// The large-member records by number: a set names its record by a number
// rather than a pointer, which keeps the record two words.
extern iset_large **iset_large_records;
inline iset_large *iset_large_of(const iset *s) { return iset_large_records[s->large_number]; }

iset *iset_alloc();
void iset_free(iset *s);
iset *iset_dup(const iset *s);
bool iset_remove(iset *s, uint32_t n);
void iset_xor(iset *a, const iset *b);
bool iset_equal(const iset *a, const iset *b);
// New vector of the members ascending (items are the numbers cast to pointers).
vec *iset_to_vector(const iset *s);
// Ascending iteration; 0 means nothing is left, so it suits sets without 0.
uint32_t iset_first(iset *s);
uint32_t iset_next(iset *s);

// Bookkeeping figures: sets alive now, the most ever alive, records cached.
uint32_t iset_live_count();
uint32_t iset_peak_count();
uint32_t iset_cached_count();

// The same operations where large members are involved.
void iset_clear_large(iset *s);
void iset_assign_large(iset *a, const iset *b);
void iset_add_large(iset *s, uint32_t n);
bool iset_member_large(const iset *s, uint32_t n);
void iset_union_large(iset *a, const iset *b);
void iset_intersect_large(iset *a, const iset *b);
void iset_subtract_large(iset *a, const iset *b);
bool iset_includes_large(const iset *a, const iset *b);
bool iset_intersects_large(const iset *a, const iset *b);

inline bool iset_has_large(const iset *s) { return s->large_number && iset_large_of(s)->table->count != 0; }

inline void iset_clear(iset *s) {
  s->bits = 0;
  if (s->large_number) iset_clear_large(s);
}

inline void iset_assign(iset *a, const iset *b) {
  if (a == b) return;
  a->bits = b->bits;
  if (a->large_number || iset_has_large(b)) iset_assign_large(a, b);
}

inline void iset_add(iset *s, uint32_t n) {
  if (n < ISET_WORD_MEMBERS)
    s->bits |= uint64_t(1) << n;
  else
    iset_add_large(s, n);
}

inline bool iset_member(const iset *s, uint32_t n) {
  if (!s) return false;
  if (n < ISET_WORD_MEMBERS) return (s->bits >> n) & 1;
  return iset_member_large(s, n);
}

inline void iset_union(iset *a, const iset *b) {
  if (!b || a == b) return;
  a->bits |= b->bits;
  if (iset_has_large(b)) iset_union_large(a, b);
}

inline void iset_intersect(iset *a, const iset *b) {
  if (a == b) return;
  a->bits &= b ? b->bits : 0;
  if (a->large_number) iset_intersect_large(a, b);
}

inline void iset_subtract(iset *a, const iset *b) {
  if (!b) return;
  if (a == b) {
    iset_clear(a);
    return;
  }
  a->bits &= ~b->bits;
  if (a->large_number && iset_has_large(b)) iset_subtract_large(a, b);
}

inline bool iset_includes(const iset *a, const iset *b) {
  if (!b) return true;
  if ((a->bits & b->bits) != b->bits) return false;
  return !iset_has_large(b) || iset_includes_large(a, b);
}

inline bool iset_intersects(const iset *a, const iset *b) {
  if (!a || !b) return false;
  if (a->bits & b->bits) return true;
  return iset_has_large(a) && iset_has_large(b) && iset_intersects_large(a, b);
}

inline bool iset_is_empty(const iset *s) { return !s || (!s->bits && !iset_has_large(s)); }
