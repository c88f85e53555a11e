/* QP-nano's configuration file, which the application gives: events with a
   16-bit parameter, one tick rate with 16-bit periodic time events. */
#ifndef QPN_CONF_H
#define QPN_CONF_H
#define Q_PARAM_SIZE 2U
#define QF_TIMEEVT_CTR_SIZE 2U
#define QF_TIMEEVT_PERIODIC
#define QF_MAX_TICK_RATE 1U
#endif
