/* lwgps's options file, which the user gives: every statement parsed,
   satellite details, the status callback, distance and bearing. */
#ifndef LWGPS_OPTS_HDR_H
#define LWGPS_OPTS_HDR_H
#define LWGPS_CFG_DOUBLE 1
#define LWGPS_CFG_STATUS 1
#define LWGPS_CFG_STATEMENT_GPGSV_SAT_DET 1
#define LWGPS_CFG_STATEMENT_PUBX 1
#define LWGPS_CFG_STATEMENT_PUBX_TIME 1
#define LWESP_CFG_DISTANCE_BEARING 1
#endif
