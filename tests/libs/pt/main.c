/* pt, protothreads on switch and line numbers: a producer and a consumer
   sharing a queue, a thread that yields, one that waits in a loop and one
   that exits early, stepped by a round-robin scheduler; the order of their
   work kept. The initialisers are positional (the header's pt_init() and
   pt_queue_init() are designated, which C90 has not). */
#include "pt.h"
#include "result.h"

static unsigned char log_[64];
static unsigned char logged;

static void note(unsigned char c)
{
  if (logged < sizeof log_)
    log_[logged++] = c;
}

static pt_queue(unsigned char, 4) queue = { { 0 }, 0, 0 };
static unsigned char produced, consumed_sum;
static unsigned int ticks;

static void producer(struct pt *pt)
{
  static unsigned char i;
  pt_begin(pt);
  for (i = 1; i <= 10; i++) {
    pt_wait(pt, !pt_queue_full(&queue));
    pt_queue_push(&queue, (unsigned char)(i * 3));
    produced++;
    note((unsigned char)('a' + i));
    if (i % 3 == 0)
      pt_yield(pt);
  }
  pt_end(pt);
}

static void consumer(struct pt *pt)
{
  static unsigned char *item;
  pt_begin(pt);
  pt_loop(pt, consumed_sum < 165) {
    pt_wait(pt, !pt_queue_empty(&queue));
    item = pt_queue_pop(&queue);
    consumed_sum = (unsigned char)(consumed_sum + *item);
    note(*item);
    pt_yield(pt);
  }
  note('Z');
  pt_end(pt);
}

static void ticker(struct pt *pt)
{
  pt_begin(pt);
  for (;;) {
    ticks++;
    if (ticks == 7)
      pt_exit(pt, 5);
    pt_yield(pt);
  }
  pt_end(pt);
}

static void waiter(struct pt *pt)
{
  pt_begin(pt);
  pt_wait(pt, ticks >= 4);
  note('W');
  pt_wait(pt, produced >= 8);
  note('V');
  pt_end(pt);
}

int main(void)
{
  struct pt threads[4] = { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
  unsigned char round, alive;

  for (round = 0; round < 60; round++) {
    alive = 0;
    producer(&threads[0]);
    consumer(&threads[1]);
    ticker(&threads[2]);
    waiter(&threads[3]);
    alive |= pt_status(&threads[0]) != PT_STATUS_FINISHED;
    alive |= (pt_status(&threads[1]) != PT_STATUS_FINISHED) << 1;
    alive |= (pt_status(&threads[2]) != 5) << 2;
    alive |= (pt_status(&threads[3]) != PT_STATUS_FINISHED) << 3;
    note((unsigned char)('0' + alive));
    if (!alive)
      break;
  }
  result_u8(round);
  result_u8(produced);
  result_u8(consumed_sum);
  result_u16(ticks);
  result_u8((unsigned char)pt_status(&threads[2]));
  result_u8((unsigned char)pt_queue_cap(&queue));
  result_u8(logged);
  result_sum(log_, logged);
  result_u8(log_[0]);
  result_u8(log_[1]);
  result_u8(log_[5]);
  result_done();
  return 0;
}
