/*
 * Keeps the records behind iset and the tables for members of 64 and above. Records are taken from
 * the cache array first, then from the spare list, then from 4096-record blocks, and they are
 * never released. Large members sit in a hash table inside an iset_large record. A set names that
 * record by its index in large_records(), and iset_large_records always points at that vector's
 * data. Operations on large members walk sorted copies of the members, and iteration keeps an
 * ascending vector in `ordered` that iset_first discards so it can be rebuilt.
 */
#include "codegen/model/iset.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "common/alloc.h"
#include "common/hash.h"
#include "common/vector.h"

iset_large **iset_large_records;

namespace {

constexpr uint32_t OVERFLOW_BUCKETS = 13;
constexpr uint32_t CACHE_LIMIT = 8192;

// Freed records, reused before new ones are made: selection makes and drops
// sets by the million, so this is a plain array and not a container whose
// guard and bookkeeping would cost more than the set itself.
iset *cached[CACHE_LIMIT];
uint32_t cached_count;
uint32_t live_sets;
uint32_t peak_sets;

// Every node of every statement keeps its sets until the program is
// written, so records come from blocks: a malloc chunk each would add a
// third to the size. A record is never given back; one freed while the
// cache is full waits on the spare list.
constexpr uint32_t BLOCK_SETS = 4096;
iset *block;
uint32_t block_left;
// The vector is made with new and never destroyed, so it stays usable however late static
// destruction runs.
std::vector<iset *> &spare() {
  static std::vector<iset *> &list = *new std::vector<iset *>;
  return list;
}

// Spare records are not zeroed here: iset_free already gave them iter 0 and, through free_large,
// large_number 0; only fresh block records are reset.
iset *new_record() {
  if (!spare().empty()) {
    iset *s = spare().back();
    spare().pop_back();
    return s;
  }
  if (!block_left) {
    block = static_cast<iset *>(xalloc(sizeof(iset) * BLOCK_SETS));
    block_left = BLOCK_SETS;
  }
  iset *s = block++;
  block_left--;
  *s = iset{};
  return s;
}

// A large member is stored as a pointer-sized key, with the same value as its data; as_number
// reverses it.
void *as_key(uint32_t n) { return reinterpret_cast<void *>(uintptr_t(n)); }
uint32_t as_number(const void *key) { return uint32_t(reinterpret_cast<uintptr_t>(key)); }

void drop_ordered(iset *s) {
  if (!s->large_number || !iset_large_of(s)->ordered) return;
  vec_free(iset_large_of(s)->ordered);
  iset_large_of(s)->ordered = nullptr;
}

// The records by number, from 1; the numbers of freed ones are reused.
std::vector<iset_large *> &large_records() {
  // Slot 0 is held by a null entry so that large_number 0 can mean no record.
  static std::vector<iset_large *> &records = *new std::vector<iset_large *>(1, nullptr);
  return records;
}
std::vector<uint32_t> &free_large_numbers() {
  static std::vector<uint32_t> &numbers = *new std::vector<uint32_t>;
  return numbers;
}

// Releases the table and the record and puts its number on the free list, so the next large_table
// call reuses that number instead of growing the vector.
void free_large(iset *s) {
  if (!s->large_number) return;
  drop_ordered(s);
  hash_free(iset_large_of(s)->table);
  xfree(iset_large_of(s));
  large_records()[s->large_number] = nullptr;
  free_large_numbers().push_back(s->large_number);
  s->large_number = 0;
}

hash_table *large_table(iset *s) {
  if (!s->large_number) {
    auto *record = static_cast<iset_large *>(xalloc(sizeof(iset_large)));
    record->table = hash_new(OVERFLOW_BUCKETS, nullptr, nullptr);
    std::vector<iset_large *> &records = large_records();
    if (free_large_numbers().empty()) {
      s->large_number = uint32_t(records.size());
      records.push_back(record);
      // push_back may move the vector's storage, so the exported pointer is refreshed after each
      // growth; a reused number needs no refresh.
      iset_large_records = records.data();
    } else {
      s->large_number = free_large_numbers().back();
      free_large_numbers().pop_back();
      records[s->large_number] = record;
    }
  }
  return iset_large_of(s)->table;
}

// The large members ascending.
std::vector<uint32_t> sorted_large(const iset *s) {
  std::vector<uint32_t> out;
  if (!iset_has_large(s)) return out;
  const hash_table *t = iset_large_of(s)->table;
  for (uint32_t b = 0; b < t->buckets; b++)
    for (const hash_entry *e = t->heads[b]; e; e = e->next) out.push_back(as_number(e->key));
  std::sort(out.begin(), out.end());
  return out;
}

bool word_member(const iset *s, uint32_t n) { return (s->bits >> n) & 1; }

}  // namespace

iset *iset_alloc() {
  // A cached record keeps its iset_large record with an emptied table, so reusing it saves making
  // the table again.
  iset *s = cached_count ? cached[--cached_count] : new_record();
  s->bits = 0;
  if (++live_sets > peak_sets) peak_sets = live_sets;
  return s;
}

void iset_free(iset *s) {
  if (!s) return;
  drop_ordered(s);
  s->iter = 0;
  live_sets--;
  // Only cached records keep their table; a record that goes to the spare list gives its large
  // record back.
  if (cached_count >= CACHE_LIMIT) {
    free_large(s);
    spare().push_back(s);
    return;
  }
  if (iset_has_large(s)) hash_clear(iset_large_of(s)->table);
  cached[cached_count++] = s;
}

iset *iset_dup(const iset *s) {
  iset *d = iset_alloc();
  iset_assign(d, s);
  return d;
}

// a's table is made if needed and replaced by hash_assign's result; when b has no large members,
// a's table is only emptied and its record stays.
void iset_assign_large(iset *a, const iset *b) {
  drop_ordered(a);
  if (iset_has_large(b)) {
    large_table(a);
    iset_large_of(a)->table = hash_assign(iset_large_of(a)->table, iset_large_of(b)->table);
  } else if (a->large_number) {
    hash_clear(iset_large_of(a)->table);
  }
}

void iset_add_large(iset *s, uint32_t n) { hash_insert(large_table(s), as_key(n), as_key(n)); }

bool iset_remove(iset *s, uint32_t n) {
  if (n < ISET_WORD_MEMBERS) {
    bool was = word_member(s, n);
    s->bits &= ~(uint64_t(1) << n);
    return was;
  }
  // Returns whether n was a member; a set with no large record never holds n.
  return s->large_number && hash_remove(iset_large_of(s)->table, as_key(n)) != nullptr;
}

bool iset_member_large(const iset *s, uint32_t n) {
  return s->large_number && hash_lookup(iset_large_of(s)->table, as_key(n)) != nullptr;
}

void iset_clear_large(iset *s) { free_large(s); }

void iset_union_large(iset *a, const iset *b) {
  for (uint32_t n : sorted_large(b)) iset_add_large(a, n);
}

// A null b or a b with no large members empties a's large part; otherwise each large member of a
// that is not in b is removed.
void iset_intersect_large(iset *a, const iset *b) {
  if (!b || !iset_has_large(b)) {
    free_large(a);
    return;
  }
  for (uint32_t n : sorted_large(a))
    if (!hash_lookup(iset_large_of(b)->table, as_key(n))) hash_remove(iset_large_of(a)->table, as_key(n));
}

void iset_subtract_large(iset *a, const iset *b) {
  for (uint32_t n : sorted_large(b)) hash_remove(iset_large_of(a)->table, as_key(n));
}

// Each large member of b is removed from a if present and added otherwise: a {70}, b {70, 80}
// gives a {80}. a == b gives the empty set.
void iset_xor(iset *a, const iset *b) {
  if (!b) return;
  if (a == b) {
    iset_clear(a);
    return;
  }
  a->bits ^= b->bits;
  for (uint32_t n : sorted_large(b))
    if (!(a->large_number && hash_remove(iset_large_of(a)->table, as_key(n)))) iset_add_large(a, n);
}

bool iset_equal(const iset *a, const iset *b) {
  if (a->bits != b->bits) return false;
  if (!iset_has_large(a) && !iset_has_large(b)) return true;
  // An emptied table counts the same as no record, because iset_has_large checks the count.
  return sorted_large(a) == sorted_large(b);
}

bool iset_includes_large(const iset *a, const iset *b) {
  for (uint32_t n : sorted_large(b))
    if (!iset_member(a, n)) return false;
  return true;
}

bool iset_intersects_large(const iset *a, const iset *b) {
  // Looks up the members of the smaller table in the other one; both sets must already have large
  // records, which iset_intersects checks.
  const iset *small = iset_large_of(a)->table->count <= iset_large_of(b)->table->count ? a : b;
  const iset *other = small == a ? b : a;
  for (uint32_t n : sorted_large(small))
    if (hash_lookup(iset_large_of(other)->table, as_key(n))) return true;
  return false;
}

vec *iset_to_vector(const iset *s) {
  vec *v = vec_new_default();
  if (!s) return v;
  for (uint32_t n = 0; n < ISET_WORD_MEMBERS; n++)
    if (word_member(s, n)) vec_push(v, as_key(n));
  // Large members are all 64 or more, so appending them after the word members keeps the vector
  // ascending.
  for (uint32_t n : sorted_large(s)) vec_push(v, as_key(n));
  return v;
}

uint32_t iset_first(iset *s) {
  s->iter = 0;
  // Discarding `ordered` makes iset_next rebuild it from the current members.
  drop_ordered(s);
  return iset_next(s);
}

uint32_t iset_next(iset *s) {
  if (s->iter < ISET_WORD_MEMBERS) {
    uint64_t rest = s->bits >> s->iter;
    if (rest) {
      // With members 3 and 5 and iter 0, the trailing zeros of bits give 3 and iter becomes 4;
      // bits >> 4 then gives 1 + 4 = 5 and iter becomes 6.
      uint32_t n = s->iter + uint32_t(std::countr_zero(rest));
      s->iter = n + 1;
      return n;
    }
    s->iter = ISET_WORD_MEMBERS;
  }
  if (!iset_has_large(s)) return 0;
  vec *&ordered = iset_large_of(s)->ordered;
  if (!ordered) {
    ordered = vec_new_default();
    for (uint32_t n : sorted_large(s)) vec_push(ordered, as_key(n));
  }
  // Past the word, iter minus 64 is the index into the sorted large members; when it runs past the
  // end, 0 is returned.
  uint32_t index = s->iter - ISET_WORD_MEMBERS;
  if (index >= vec_size(ordered)) return 0;
  s->iter++;
  return as_number(vec_get(ordered, index));
}

uint32_t iset_live_count() { return live_sets; }
uint32_t iset_peak_count() { return peak_sets; }
uint32_t iset_cached_count() { return cached_count; }
