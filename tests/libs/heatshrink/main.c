/* heatshrink, LZSS compression with static buffers: a text block
   compressed in small pieces, then decompressed in small pieces; the
   compressed size and bytes, and the round trip, checked. */
#include "heatshrink_encoder.h"
#include "heatshrink_decoder.h"
#include <string.h>
#include "result.h"

/* Repeated phrases, a long run of 'a' and a repeating "ab" give the encoder back-references to
   find; the closing NUL is never compressed, since both loops stop at sizeof text - 1. */
static const char text[] =
  "Sensor 1: 21.5 C, 48 %RH; sensor 2: 21.7 C, 47 %RH; sensor 3: 21.5 C, 48 %RH; "
  "sensor 4: 22.0 C, 45 %RH; all sensors report; all sensors report; all sensors report. "
  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabababababababab!";

static heatshrink_encoder hse;
static heatshrink_decoder hsd;
static uint8_t packed[256];
/* One byte longer than the decompressed text, which carries no NUL. */
static uint8_t unpacked[sizeof text];

static size_t compress(void)
{
  size_t in = 0, n, got = 0, total = sizeof text - 1;
  uint8_t piece[20];
  heatshrink_encoder_reset(&hse);
  while (in < total) {
    /* Takes at most 20 bytes a round: with 23 left, chunk is 20, then 3. */
    size_t chunk = total - in < 20 ? total - in : 20;
    memcpy(piece, text + in, chunk);
    /* The sink may take fewer than chunk bytes, so in advances only by n and the rest is copied
       again in the next round. */
    if (heatshrink_encoder_sink(&hse, piece, chunk, &n) < 0)
      return 0;
    in += n;
    /* A poll that fills all 7 bytes may have more waiting, so polling stops only at a shorter one. */
    do {
      if (heatshrink_encoder_poll(&hse, packed + got, 7, &n) < 0)
        return 0;
      got += n;
    } while (n == 7);
  }
  /* Finish flushes what the encoder still holds, and each MORE answer is drained by another poll. */
  while (heatshrink_encoder_finish(&hse) == HSER_FINISH_MORE) {
    heatshrink_encoder_poll(&hse, packed + got, 7, &n);
    got += n;
  }
  return got;
}

static size_t decompress(size_t size)
{
  size_t in = 0, n, got = 0;
  HSD_poll_res p;
  heatshrink_decoder_reset(&hsd);
  /* Each round offers everything from packed + in, and whatever the sink refuses is offered again
     next round. */
  while (in < size) {
    if (heatshrink_decoder_sink(&hsd, packed + in, size - in, &n) < 0)
      return 0;
    in += n;
    do {
      p = heatshrink_decoder_poll(&hsd, unpacked + got, 16, &n);
      got += n;
    } while (p == HSDR_POLL_MORE);
  }
  while (heatshrink_decoder_finish(&hsd) == HSDR_FINISH_MORE) {
    heatshrink_decoder_poll(&hsd, unpacked + got, 16, &n);
    got += n;
  }
  return got;
}

int main(void)
{
  size_t size, back;
  size = compress();
  result_u16((unsigned)size);
  result_sum(packed, (unsigned)size);
  result_u8(packed[0]);
  result_u8(packed[1]);
  result_u8(packed[2]);
  back = decompress(size);
  result_u16((unsigned)back);
  result_u8(back == sizeof text - 1 && memcmp(unpacked, text, back) == 0);
  result_sum(unpacked, (unsigned)back);
  result_done();
  return 0;
}
