/* tiny-AES-c, AES-128: the FIPS-197 example block in ECB (expect
   69c4e0d86a7b0430d8cdb78070b4c55a), a 48-byte message in CBC and in CTR,
   each decrypted back. */
#include "aes.h"
#include <string.h>
#include "result.h"

/* Runs AES-128 with one key over a single block in ECB and over a three-block message in CBC and
   CTR, and reports the ciphertexts, checksums and round-trip checks. */
static const uint8_t key[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
static const uint8_t iv[16] = { 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc,
                                0xfd, 0xfe, 0xff };
static const char message[49] = "Attack at dawn; bring the spare keys and a map..";
static struct AES_ctx ctx;
static uint8_t buf[48];

int main(void)
{
  unsigned char i;
  /* The plaintext is 00 11 22 ... ff. */
  for (i = 0; i < 16; i++)
    buf[i] = (uint8_t)(i * 0x11);
  AES_init_ctx(&ctx, key);
  AES_ECB_encrypt(&ctx, buf);
  for (i = 0; i < 16; i++)
    result_u8(buf[i]);
  AES_ECB_decrypt(&ctx, buf);
  result_u8(buf[15]);
  /* Last byte of the 176-byte AES-128 key schedule. */
  result_u8(ctx.RoundKey[175]);

  /* Copies 48 bytes, three whole blocks, leaving out the terminating NUL. */
  memcpy(buf, message, 48);
  AES_init_ctx_iv(&ctx, key, iv);
  AES_CBC_encrypt_buffer(&ctx, buf, 48);
  result_sum(buf, 48);
  result_u8(buf[47]);
  /* The IV is set again so that decryption starts from the same chain value. */
  AES_ctx_set_iv(&ctx, iv);
  AES_CBC_decrypt_buffer(&ctx, buf, 48);
  result_u8(memcmp(buf, message, 48) == 0);

  AES_ctx_set_iv(&ctx, iv);
  /* 45 is not a multiple of 16, so the last 3 bytes stay plaintext; a second pass from the same IV
     restores the rest. */
  AES_CTR_xcrypt_buffer(&ctx, buf, 45);
  result_sum(buf, 48);
  result_u8(buf[44]);
  result_u8(ctx.Iv[15]);
  AES_ctx_set_iv(&ctx, iv);
  AES_CTR_xcrypt_buffer(&ctx, buf, 45);
  result_u8(memcmp(buf, message, 48) == 0);
  result_done();
  return 0;
}
