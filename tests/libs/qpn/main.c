/* QP-nano, an event-driven framework of active objects with hierarchical
   state machines: a pinger and a ponger active object under the
   cooperative QV-nano kernel exchange events with parameters, the ponger
   through nested states with entry and exit actions and a history-free
   self transition, the pinger woken by a periodic time event; the ticks
   come from the idle callback, which ends the run. The trace of every
   action is kept. */
#include "qpn.h"
#include "result.h"

/* Two active objects trade events under QV-nano. The pinger's periodic time event fires, and the
   pinger posts PING carrying its count times 100 to the ponger; the ponger answers with PONG
   carrying how many pings it has served. Entries, exits, timeouts and pongs each append a byte to
   trace through note. Ticks come only from QV_onIdle, which calls QF_tickXISR each time it runs
   and, on the call where ticks has reached 40, reports the trace and both objects' counters and
   stops. Q_onAssert reports the failing location instead and stops as well. */
Q_DEFINE_THIS_MODULE("main")

enum { PING_SIG = Q_USER_SIG, PONG_SIG, RESET_SIG };

typedef struct {
  QActive super;
  uint16_t sent;
} Pinger;

typedef struct {
  QActive super;
  uint16_t total;
  uint8_t count;
} Ponger;

static Pinger pinger;
static Ponger ponger;
static QEvt pinger_queue[4];
static QEvt ponger_queue[4];

/* Slot 0 is the null placeholder that QP-nano leaves unused, so the pinger runs at priority 1 and
   the ponger at 2; QF_init is given all three entries. */
QActiveCB const Q_ROM QF_active[] = {
  { (QActive *)0, (QEvt *)0, 0U },
  { (QActive *)&pinger, pinger_queue, Q_DIM(pinger_queue) },
  { (QActive *)&ponger, ponger_queue, Q_DIM(ponger_queue) },
};

static unsigned char trace[96];
static unsigned char traced;
static unsigned int ticks;
static unsigned int asserted;

static void note(unsigned char c)
{
  if (traced < sizeof trace)
    trace[traced++] = c;
}

static QState Pinger_initial(Pinger * const me);
static QState Pinger_active(Pinger * const me);
static QState Ponger_initial(Ponger * const me);
static QState Ponger_serving(Ponger * const me);
static QState Ponger_low(Ponger * const me);
static QState Ponger_high(Ponger * const me);

static QState Pinger_initial(Pinger * const me)
{
  me->sent = 0;
  /* Time event of rate 0: the first timeout comes after 3 ticks, then one every 2 ticks until it
     is disarmed. */
  QActive_armX(&me->super, 0U, 3U, 2U);
  note('i');
  return Q_TRAN(&Pinger_active);
}

static QState Pinger_active(Pinger * const me)
{
  QState status;
  switch (Q_SIG(me)) {
  case Q_ENTRY_SIG:
    note('A');
    status = Q_HANDLED();
    break;
  case Q_TIMEOUT_SIG:
    me->sent++;
    note('t');
    /* Parameters run 100, 200 and on up to 800, which fit the 16-bit parameter set in qpn_conf.h. */
    QACTIVE_POST((QActive *)&ponger, PING_SIG, (QParam)(me->sent * 100U));
    /* Disarming after the eighth timeout keeps the run to exactly eight pings. */
    if (me->sent == 8U)
      QActive_disarmX(&me->super, 0U);
    status = Q_HANDLED();
    break;
  case PONG_SIG:
    note((unsigned char)('0' + Q_PAR(me) % 10U));
    status = Q_HANDLED();
    break;
  default:
    status = Q_SUPER(&QHsm_top);
    break;
  }
  return status;
}

static QState Ponger_initial(Ponger * const me)
{
  me->total = 0;
  me->count = 0;
  return Q_TRAN(&Ponger_low);
}

static QState Ponger_serving(Ponger * const me)
{
  QState status;
  switch (Q_SIG(me)) {
  case Q_ENTRY_SIG:
    note('S');
    status = Q_HANDLED();
    break;
  case Q_EXIT_SIG:
    note('s');
    status = Q_HANDLED();
    break;
  case Q_INIT_SIG:
    status = Q_TRAN(&Ponger_low);
    break;
  case PING_SIG:
    me->count++;
    me->total = (uint16_t)(me->total + Q_PAR(me));
    QACTIVE_POST((QActive *)&pinger, PONG_SIG, (QParam)me->count);
    status = Q_HANDLED();
    break;
  case RESET_SIG:
    status = Q_TRAN(&Ponger_serving);
    break;
  default:
    status = Q_SUPER(&QHsm_top);
    break;
  }
  return status;
}

static QState Ponger_low(Ponger * const me)
{
  QState status;
  switch (Q_SIG(me)) {
  case Q_ENTRY_SIG:
    note('L');
    status = Q_HANDLED();
    break;
  case Q_EXIT_SIG:
    note('l');
    status = Q_HANDLED();
    break;
  case PING_SIG:
    /* Pings 100 to 300 fall through to serving, which counts them, giving count 3 and total 600;
       each ping from 400 to 800 adds only 1 and moves to high without a pong, so total ends at
       605. */
    if (Q_PAR(me) > 300U) {
      me->total = (uint16_t)(me->total + 1U);
      status = Q_TRAN(&Ponger_high);
    } else {
      status = Q_SUPER(&Ponger_serving);
    }
    break;
  default:
    status = Q_SUPER(&Ponger_serving);
    break;
  }
  return status;
}

static QState Ponger_high(Ponger * const me)
{
  QState status;
  switch (Q_SIG(me)) {
  case Q_ENTRY_SIG:
    note('H');
    /* RESET goes to the ponger's own queue and is handled in serving as a self transition: it
       exits high and serving, re-enters serving, and the initial transition lands in low again,
       tracing h s S L. */
    QACTIVE_POST((QActive *)me, RESET_SIG, 0U);
    status = Q_HANDLED();
    break;
  case Q_EXIT_SIG:
    note('h');
    status = Q_HANDLED();
    break;
  default:
    status = Q_SUPER(&Ponger_serving);
    break;
  }
  return status;
}

void QF_onStartup(void)
{
  note('>');
}

void QV_onIdle(void)
{
  /* QV calls this hook with interrupts disabled; in this port the macro does nothing. */
  QF_INT_ENABLE();
  /* result_done never returns, so the report is made once, with room left after the eighth timeout
     at tick 17. */
  if (ticks == 40U) {
    result_u8(traced);
    result_sum(trace, traced);
    result_u8(trace[0]);
    result_u8(trace[1]);
    result_u8(trace[2]);
    result_u8(trace[3]);
    result_u8(trace[10]);
    result_u16(pinger.sent);
    result_u16(ponger.total);
    result_u8(ponger.count);
    /* True only if the last reset has brought the ponger back to low. */
    result_u8(QHsm_state(&ponger.super.super) == Q_STATE_CAST(&Ponger_low));
    result_u16(asserted);
    result_done();
  }
  ticks++;
  QF_tickXISR(0U);
}

Q_NORETURN Q_onAssert(char_t const Q_ROM * const module, int_t const location)
{
  /* module is unused; only the location is reported. */
  asserted = (unsigned int)location;
  result_u16(asserted);
  result_done();
  for (;;)
    continue;
}

int main(void)
{
  QActive_ctor(&pinger.super, Q_STATE_CAST(&Pinger_initial));
  QActive_ctor(&ponger.super, Q_STATE_CAST(&Ponger_initial));
  QF_init(Q_DIM(QF_active));
  /* QF_run starts the objects and the kernel loop, and the run ends inside QV_onIdle or
     Q_onAssert. */
  return QF_run();
}
