#include "codegen/model/iset.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/alloc.h"
#include "common/hash.h"
#include "common/vector.h"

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
std::vector<iset *> &spare() {
  static std::vector<iset *> &list = *new std::vector<iset *>;
  return list;
}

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

void *as_key(uint32_t n) { return reinterpret_cast<void *>(uintptr_t(n)); }
uint32_t as_number(const void *key) { return uint32_t(reinterpret_cast<uintptr_t>(key)); }

void drop_ordered(iset *s) {
  if (!s->ordered) return;
  vec_free(s->ordered);
  s->ordered = nullptr;
}

// The overflow members ascending.
std::vector<uint32_t> sorted_overflow(const iset *s) {
  std::vector<uint32_t> out;
  if (!iset_has_large(s)) return out;
  for (uint32_t b = 0; b < s->overflow->buckets; b++)
    for (const hash_entry *e = s->overflow->heads[b]; e; e = e->next) out.push_back(as_number(e->key));
  std::sort(out.begin(), out.end());
  return out;
}

bool word_member(const iset *s, uint32_t n) { return (s->bits[n >> 6] >> (n & 63)) & 1; }

}  // namespace

iset *iset_alloc() {
  iset *s;
  if (cached_count) {
    s = cached[--cached_count];
  } else {
    s = new_record();
  }
  s->bits[0] = s->bits[1] = 0;
  if (++live_sets > peak_sets) peak_sets = live_sets;
  return s;
}

void iset_free(iset *s) {
  if (!s) return;
  drop_ordered(s);
  s->iter = 0;
  live_sets--;
  if (cached_count >= CACHE_LIMIT) {
    hash_free(s->overflow);
    s->overflow = nullptr;
    spare().push_back(s);
    return;
  }
  if (iset_has_large(s)) hash_clear(s->overflow);
  cached[cached_count++] = s;
}

iset *iset_dup(const iset *s) {
  iset *d = iset_alloc();
  iset_assign(d, s);
  return d;
}

void iset_assign_large(iset *a, const iset *b) {
  drop_ordered(a);
  if (iset_has_large(b))
    a->overflow = hash_assign(a->overflow, b->overflow);
  else
    hash_clear(a->overflow);
}

void iset_add_large(iset *s, uint32_t n) {
  if (!s->overflow) s->overflow = hash_new(OVERFLOW_BUCKETS, nullptr, nullptr);
  hash_insert(s->overflow, as_key(n), as_key(n));
}

bool iset_remove(iset *s, uint32_t n) {
  if (n < ISET_WORD_MEMBERS) {
    bool was = word_member(s, n);
    s->bits[n >> 6] &= ~(uint64_t(1) << (n & 63));
    return was;
  }
  return s->overflow && hash_remove(s->overflow, as_key(n)) != nullptr;
}

bool iset_member_large(const iset *s, uint32_t n) {
  return s->overflow && hash_lookup(s->overflow, as_key(n)) != nullptr;
}

void iset_clear(iset *s) {
  s->bits[0] = s->bits[1] = 0;
  if (s->overflow) {
    hash_free(s->overflow);
    s->overflow = nullptr;
  }
  drop_ordered(s);
}

void iset_union_large(iset *a, const iset *b) {
  for (uint32_t n : sorted_overflow(b)) iset_add_large(a, n);
}

void iset_intersect_large(iset *a, const iset *b) {
  if (!b || !iset_has_large(b)) {
    hash_free(a->overflow);
    a->overflow = nullptr;
    return;
  }
  for (uint32_t n : sorted_overflow(a))
    if (!hash_lookup(b->overflow, as_key(n))) hash_remove(a->overflow, as_key(n));
}

void iset_subtract_large(iset *a, const iset *b) {
  for (uint32_t n : sorted_overflow(b)) hash_remove(a->overflow, as_key(n));
}

void iset_xor(iset *a, const iset *b) {
  if (!b) return;
  if (a == b) {
    iset_clear(a);
    return;
  }
  a->bits[0] ^= b->bits[0];
  a->bits[1] ^= b->bits[1];
  for (uint32_t n : sorted_overflow(b))
    if (!(a->overflow && hash_remove(a->overflow, as_key(n)))) iset_add_large(a, n);
}

bool iset_equal(const iset *a, const iset *b) {
  if (a->bits[0] != b->bits[0] || a->bits[1] != b->bits[1]) return false;
  if (!iset_has_large(a) && !iset_has_large(b)) return true;
  return sorted_overflow(a) == sorted_overflow(b);
}

bool iset_includes_large(const iset *a, const iset *b) {
  for (uint32_t n : sorted_overflow(b))
    if (!iset_member(a, n)) return false;
  return true;
}

bool iset_intersects_large(const iset *a, const iset *b) {
  const iset *small = a->overflow->count <= b->overflow->count ? a : b;
  const iset *large = small == a ? b : a;
  for (uint32_t n : sorted_overflow(small))
    if (hash_lookup(large->overflow, as_key(n))) return true;
  return false;
}

vec *iset_to_vector(const iset *s) {
  vec *v = vec_new_default();
  if (!s) return v;
  for (uint32_t n = 0; n < ISET_WORD_MEMBERS; n++)
    if (word_member(s, n)) vec_push(v, as_key(n));
  for (uint32_t n : sorted_overflow(s)) vec_push(v, as_key(n));
  return v;
}

uint32_t iset_first(iset *s) {
  s->iter = 0;
  drop_ordered(s);
  return iset_next(s);
}

uint32_t iset_next(iset *s) {
  while (s->iter < ISET_WORD_MEMBERS) {
    uint32_t word = s->iter >> 6;
    uint64_t rest = s->bits[word] >> (s->iter & 63);
    if (rest) {
      uint32_t n = s->iter + uint32_t(__builtin_ctzll(rest));
      s->iter = n + 1;
      return n;
    }
    s->iter = (word + 1) * 64;
  }
  if (!s->ordered) {
    s->ordered = vec_new_default();
    for (uint32_t n : sorted_overflow(s)) vec_push(s->ordered, as_key(n));
  }
  uint32_t index = s->iter - ISET_WORD_MEMBERS;
  if (index >= vec_size(s->ordered)) return 0;
  s->iter++;
  return as_number(vec_get(s->ordered, index));
}

uint32_t iset_live_count() { return live_sets; }
uint32_t iset_peak_count() { return peak_sets; }
uint32_t iset_cached_count() { return cached_count; }
