/* min, serial framing with a transport layer: two ends joined by the
   wrapper's wires. Plain frames (one with bytes that need stuffing, one
   corrupted on the wire), then frames queued on the transport layer, sent
   one a poll, acknowledged, a lost one sent again after its timeout; the
   frames each end's handler received, the wire traffic and the transport
   counters kept. min_debug_print is the wrapper's (MIN_DEBUG_PRINTING),
   as the header's default is a variadic macro. */
#include "min.h"
#include "result.h"

static struct min_context a, b;
static uint8_t wire[2][96];
static uint16_t wired[2];
static uint16_t wire_sum[2];
static uint32_t now;
static uint8_t drop_next;
static unsigned char received;
static unsigned int received_sum;

void min_debug_print(const char *msg, ...)
{
  (void)msg;
}

uint32_t min_time_ms(void)
{
  return now;
}

uint16_t min_tx_space(uint8_t port)
{
  return (uint16_t)(sizeof wire[0] - wired[port]);
}

void min_tx_byte(uint8_t port, uint8_t byte)
{
  wire_sum[port] = (uint16_t)(wire_sum[port] * 5u + byte);
  if (wired[port] < sizeof wire[0])
    wire[port][wired[port]++] = byte;
}

void min_tx_start(uint8_t port)
{
  (void)port;
}

void min_tx_finished(uint8_t port)
{
  if (drop_next) {
    /* The frame is lost on the line. */
    drop_next = 0;
    wired[port] = 0;
  }
}

void min_application_handler(uint8_t min_id, uint8_t const *min_payload, uint8_t len_payload, uint8_t port)
{
  uint8_t i;
  received++;
  received_sum = received_sum * 7u + min_id + len_payload * 3u + port * 100u;
  for (i = 0; i < len_payload; i++)
    received_sum = received_sum * 3u + min_payload[i];
}

/* Carries what each end sent to the other. */
static void carry(void)
{
  uint16_t n0 = wired[0], n1 = wired[1];
  static uint8_t copy[96];
  uint16_t i;
  for (i = 0; i < n0; i++)
    copy[i] = wire[0][i];
  wired[0] = 0;
  min_poll(&b, copy, n0);
  for (i = 0; i < n1; i++)
    copy[i] = wire[1][i];
  wired[1] = 0;
  min_poll(&a, copy, n1);
}

int main(void)
{
  static const uint8_t hello[] = { 'h', 'e', 'l', 'l', 'o' };
  static const uint8_t stuffed[] = { 0xAA, 0xAA, 0xAA, 0x55, 0xAA, 0xAA, 0x00, 0xAA };
  uint8_t payload[20];
  unsigned char i;

  min_init_context(&a, 0);
  min_init_context(&b, 1);

  min_send_frame(&a, 5, hello, sizeof hello);
  result_u8((uint8_t)wired[0]);
  min_send_frame(&a, 6, stuffed, sizeof stuffed);
  result_u8((uint8_t)wired[0]);
  result_sum(wire[0], wired[0]);
  min_poll(&b, wire[0], wired[0]);
  wired[0] = 0;
  result_u8(received);
  min_send_frame(&b, 7, hello, 3);
  wire[1][6] ^= 0x10;   /* corrupted on the line: its checksum fails */
  min_poll(&a, wire[1], wired[1]);
  wired[1] = 0;
  result_u8(received);

  /* The transport layer: five frames queued, one lost on the line. */
  min_transport_reset(&a, true);
  carry();
  for (i = 0; i < 5; i++) {
    unsigned char k;
    for (k = 0; k < 4 + i; k++)
      payload[k] = (uint8_t)(i * 16 + k);
    result_u8(min_queue_frame(&a, (uint8_t)(10 + i), payload, (uint8_t)(4 + i)));
  }
  result_u8(min_queue_has_space_for_frame(&a, 60));
  for (i = 0; i < 30; i++) {
    now += 10;
    if (i == 1)
      drop_next = 1;
    min_poll(&a, 0, 0);
    carry();
  }
  result_u8(received);
  result_u16(received_sum);
  result_u16(wire_sum[0]);
  result_u16(wire_sum[1]);
  result_u8(a.transport_fifo.n_frames);
  result_u8(a.transport_fifo.sn_min);
  result_u8(a.transport_fifo.sn_max);
  result_u8(b.transport_fifo.rn);
  result_u32(b.transport_fifo.sequence_mismatch_drop);
  result_u32(a.transport_fifo.spurious_acks);
  result_u32(b.transport_fifo.resets_received);
  result_u8(a.transport_fifo.n_frames_max);
  result_done();
  return 0;
}
