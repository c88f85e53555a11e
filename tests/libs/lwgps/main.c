/* lwgps, an NMEA parser: GGA, RMC, GSA, GSV and u-blox PUBX sentences fed
   in pieces of odd sizes, one with a bad checksum; the status callback's
   statements, the fields parsed (positions in units of 1e-5 degree) and
   distance, bearing and a speed conversion kept. */
#include "lwgps/lwgps.h"
#include <string.h>
#include "result.h"

static const char sentences[] =
  "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76\r\n"
  "$GPGSA,A,3,10,07,05,02,29,04,08,13,,,,,1.72,1.03,1.38*0A\r\n"
  "$GPGSV,3,1,11,10,63,137,17,07,61,098,15,05,59,290,20,08,54,157,30*70\r\n"
  "$GPGSV,3,2,11,02,39,223,19,13,28,070,17,26,23,252,,04,14,186,14*79\r\n"
  "$GPGSV,3,3,11,29,09,301,24,16,09,020,,36,,,*76\r\n"
  "$GPRMC,092750.000,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*43\r\n"
  "$GPGGA,092751.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*00\r\n"
  "$PUBX,04,073731.00,091202,113851.00,1196,15D,1930035,-2660.664,43,*3C\r\n";

static lwgps_t gps;
static unsigned char statements[16];
/* Number of statements stored; it grows only with a store, so it stops at 16. */
static unsigned char seen;

static void on_statement(lwgps_statement_t res)
{
  if (seen < sizeof statements)
    statements[seen++] = (unsigned char)res;
}

/* Scales v, moves it half a unit away from zero and lets the cast to long truncate: -2.6 becomes
   -3.1 and then -3; a negative long reaches result_u32 wrapped as unsigned long. */
static void fixed(lwgps_float_t v, lwgps_float_t scale)
{
  result_u32((unsigned long)(long)(v * scale + (v < 0 ? -0.5 : 0.5)));
}

int main(void)
{
  size_t at = 0, total = sizeof sentences - 1, piece = 1;
  lwgps_float_t d, b;
  unsigned char i, sum = 0;

  result_u8(lwgps_init(&gps));
  while (at < total) {
    size_t n = total - at < piece ? total - at : piece;
    lwgps_process(&gps, sentences + at, n, on_statement);
    at += n;
    /* Piece sizes run 1, 4, 7, 3, 6, 9, 5, 8, 4 and so on, so sentences are split at changing
       points and the parser must keep its state between calls. */
    piece = piece % 7 + 3;
  }
  result_u8(seen);
  result_sum(statements, seen);
  result_u8(statements[0]);
  result_u8(statements[6]);
  /* 5321.6802 N is 53 degrees 21.6802 minutes, which is 53.361337 degrees, kept as 5336134. */
  fixed(gps.latitude, 100000.0);
  fixed(gps.longitude, 100000.0);
  fixed(gps.altitude, 10.0);
  fixed(gps.geo_sep, 10.0);
  result_u8(gps.sats_in_use);
  result_u8(gps.fix);
  result_u8(gps.hours);
  result_u8(gps.minutes);
  result_u8(gps.seconds);
  fixed(gps.dop_h, 100.0);
  fixed(gps.dop_p, 100.0);
  result_u8(gps.fix_mode);
  /* Folds the 12 ids in use into one byte as sum * 3 + id, mod 256. */
  for (i = 0; i < 12; i++)
    sum = (unsigned char)(sum * 3 + gps.satellites_ids[i]);
  result_u8(sum);
  result_u8(gps.sats_in_view);
  result_u16(gps.sats_in_view_desc[3].azimuth);
  result_u8(gps.sats_in_view_desc[11].snr);
  result_u8(gps.is_valid);
  fixed(gps.speed, 100.0);
  fixed(gps.course, 100.0);
  result_u8(gps.date);
  result_u8(gps.month);
  result_u8(gps.year);
  fixed(gps.utc_tow, 100.0);
  result_u16(gps.utc_wk);
  result_u8(gps.leap_sec);
  result_u32(gps.clk_bias);
  fixed(gps.clk_drift, 1000.0);
  result_u32(gps.tp_gran);
  result_u8(lwgps_distance_bearing(gps.latitude, gps.longitude, 48.8566, 2.3522, &d, &b));
  fixed(d, 0.01);
  fixed(b, 10.0);
  /* The RMC speed field reads 0.02, which is knots in NMEA; times 1.852 that is about 0.037 km/h,
     kept as 37. */
  fixed(lwgps_to_speed(gps.speed, LWGPS_SPEED_KPH), 1000.0);
  result_done();
  return 0;
}
