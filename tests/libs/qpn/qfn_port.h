/* QP-nano's port for a chip it has none for, as a user writes it: the
   cooperative QV-nano kernel, interrupts left alone (the test posts no
   events from interrupts). */
#ifndef QFN_PORT_H
#define QFN_PORT_H
#define QF_INT_DISABLE() ((void)0)
#define QF_INT_ENABLE() ((void)0)
#define QV_CPU_SLEEP() ((void)0)
#include <stdint.h>
#include <stdbool.h>
#include "qepn.h"
#include "qfn.h"
#include "qvn.h"
#endif
