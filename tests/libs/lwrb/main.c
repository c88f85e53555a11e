/* lwrb, a ring buffer with an event callback: writes, reads, peeks,
   finds, skips, linear blocks, overwrite and move between two buffers,
   through the wrap-around; the events the callback sees summed. */
#include "lwrb/lwrb.h"
#include "result.h"

/* data_a's 17 bytes hold 16: with 6 stored, the 10 that fit at the next write make 16; data_b
   holds 8 the same way. */
static uint8_t data_a[17], data_b[9];
static lwrb_t a, b;
static unsigned int events, event_sum;

static void on_event(lwrb_t *buff, lwrb_evt_type_t evt, lwrb_sz_t bp)
{
  events++;
  /* Only a is given on_event, so every event here comes from a and adds the 100 tag; the sum * 7
     fold makes the order of the events count. */
  event_sum = event_sum * 7u + (unsigned)evt * 31u + (unsigned)bp + (buff == &a ? 100u : 200u);
}

int main(void)
{
  static const char text[] = "The quick brown fox jumps over the lazy dog";
  uint8_t out[24];
  lwrb_sz_t n, found = 0;
  unsigned char i;

  result_u8(lwrb_init(&a, data_a, sizeof data_a));
  result_u8(lwrb_init(&b, data_b, sizeof data_b));
  result_u8(lwrb_is_ready(&a));
  lwrb_set_evt_fn(&a, on_event);
  lwrb_set_arg(&a, &b);
  result_u8(lwrb_get_arg(&a) == (void *)&b);

  result_u8((uint8_t)lwrb_write(&a, text, 10));           /* 10 */
  result_u8((uint8_t)lwrb_read(&a, out, 4));              /* "The " */
  result_sum(out, 4);
  result_u8((uint8_t)lwrb_write(&a, text + 10, 20));      /* only 10 fit */
  result_u8((uint8_t)lwrb_get_full(&a));
  result_u8((uint8_t)lwrb_get_free(&a));
  result_u8((uint8_t)lwrb_peek(&a, 3, out, 6));
  result_sum(out, 6);
  /* After "The " is read, a holds "quick brown fox ", where "fox" starts at offset 12. */
  result_u8(lwrb_find(&a, "fox", 3, 0, &found));
  result_u8((uint8_t)found);
  result_u8(lwrb_find(&a, "cat", 3, 0, &found));
  /* Drops "quick" from the front without copying it out. */
  result_u8((uint8_t)lwrb_skip(&a, 5));
  result_u8((uint8_t)lwrb_get_linear_block_read_length(&a));
  result_u8((uint8_t)lwrb_get_linear_block_write_length(&a));
  result_u8(*(uint8_t *)lwrb_get_linear_block_read_address(&a));

  /* Write through the linear block, then advance. */
  n = lwrb_get_linear_block_write_length(&a);
  for (i = 0; i < n; i++)
    ((uint8_t *)lwrb_get_linear_block_write_address(&a))[i] = (uint8_t)('A' + i);
  /* The bytes written through the linear block count as stored only after lwrb_advance moves the
     write position on by n. */
  result_u8((uint8_t)lwrb_advance(&a, n));

  /* Unlike lwrb_write, overwrite makes room for all 12 bytes by dropping the oldest ones. */
  result_u8((uint8_t)lwrb_overwrite(&a, text + 20, 12));
  result_u8((uint8_t)lwrb_get_full(&a));
  {
    lwrb_sz_t w = 0;
    /* b holds 8, so with LWRB_FLAG_WRITE_ALL the 10 bytes are refused and the 8 that follow are
       written, with w giving the count. */
    result_u8(lwrb_write_ex(&b, "0123456789", 10, &w, LWRB_FLAG_WRITE_ALL));
    result_u8(lwrb_write_ex(&b, "01234567", 8, &w, LWRB_FLAG_WRITE_ALL));
    result_u8((uint8_t)w);
  }
  result_u8((uint8_t)lwrb_read(&b, out, 3));
  /* Moves what b still holds, 5 bytes (8 written less 3 read), as far as a has room. */
  result_u8((uint8_t)lwrb_move(&b, &a));
  result_u8((uint8_t)lwrb_get_full(&a));
  n = lwrb_read(&b, out, sizeof out);
  result_u8((uint8_t)n);
  result_sum(out, (unsigned)n);
  n = lwrb_read(&a, out, sizeof out);
  result_u8((uint8_t)n);
  result_sum(out, (unsigned)n);
  lwrb_reset(&a);
  result_u8((uint8_t)lwrb_get_full(&a));
  result_u16(events);
  result_u16(event_sum);
  lwrb_free(&a);
  result_u8(lwrb_is_ready(&a));
  result_done();
  return 0;
}
