/* stateMachine, a hierarchical state machine with guards, transition
   actions and entry and exit callbacks: a door with a keypad lock run
   through a list of events; each return value, the states reached and the
   trace of callbacks kept. Some callbacks are null pointers, as the
   library allows: a transition without a guard or an action, states
   without an entry or an exit action. */
#include "stateMachine.h"
#include "result.h"

enum { EV_OPEN, EV_CLOSE, EV_LOCK, EV_UNLOCK, EV_KICK, EV_RETIRE };

static unsigned char trace[48];
static unsigned char traced;
static int failures;

static void note(unsigned char c)
{
  if (traced < sizeof trace)
    trace[traced++] = c;
}

static bool code_matches(void *condition, struct event *event)
{
  return *(int *)condition == *(int *)event->data;
}

static bool code_differs(void *condition, struct event *event)
{
  return *(int *)condition != *(int *)event->data;
}

static void entered(void *stateData, struct event *event)
{
  note(*(char *)stateData);
  note((unsigned char)('0' + event->type));
}

static void left(void *stateData, struct event *event)
{
  note((unsigned char)(*(char *)stateData + 32));
}

static bool always(void *condition, struct event *event)
{
  return true;
}

static void count_failure(void *oldData, struct event *event, void *newData)
{
  failures++;
  note('!');
}

static void moved(void *oldData, struct event *event, void *newData)
{
  note(*(char *)oldData);
  note('>');
  note(*(char *)newData);
}

static int code = 1234;
static char name_opened = 'O', name_closed = 'C', name_unlocked = 'U', name_locked = 'L', name_broken = 'E',
  name_retired = 'R';

static struct state opened, closed, unlocked, locked, broken, retired;

static struct transition opened_transitions[] = {
  { EV_CLOSE, NULL, always, moved, &closed },
};
static struct transition closed_transitions[] = {
  { EV_KICK, NULL, always, moved, &broken },
  { EV_RETIRE, NULL, NULL, NULL, &retired },
};
static struct transition unlocked_transitions[] = {
  { EV_OPEN, NULL, NULL, moved, &opened },
  { EV_LOCK, &code, code_matches, moved, &locked },
};
static struct transition locked_transitions[] = {
  { EV_UNLOCK, &code, code_matches, moved, &unlocked },
  { EV_UNLOCK, &code, code_differs, count_failure, &locked },
};

static struct state opened = { NULL, NULL, opened_transitions, 1, &name_opened, entered, left };
static struct state closed = { NULL, &unlocked, closed_transitions, 2, &name_closed, entered, left };
static struct state unlocked = { &closed, NULL, unlocked_transitions, 2, &name_unlocked, entered, left };
static struct state locked = { &closed, NULL, locked_transitions, 2, &name_locked, entered, left };
static struct state broken = { NULL, NULL, NULL, 0, &name_broken, entered, NULL };
static struct state retired = { NULL, NULL, NULL, 0, &name_retired, NULL, NULL };

static const struct { int type; int data; } script[] = {
  { EV_LOCK, 1234 },  /* no change: the door is open */
  { EV_CLOSE, 0 },    /* to closed, which enters unlocked */
  { EV_LOCK, 4321 },  /* wrong code: the guard says no */
  { EV_LOCK, 1234 },
  { EV_OPEN, 0 },     /* locked: nothing */
  { EV_UNLOCK, 1 },   /* a failure, to itself */
  { EV_UNLOCK, 2 },
  { EV_UNLOCK, 1234 },
  { EV_OPEN, 0 },
  { EV_CLOSE, 0 },
  { EV_RETIRE, 0 },   /* through the parent's transition: final */
  { EV_OPEN, 0 },
};

static unsigned char index_of(struct state *s)
{
  return s == &opened ? 1 : s == &closed ? 2 : s == &unlocked ? 3 : s == &locked ? 4 : s == &broken ? 5
    : s == &retired ? 6 : s == NULL ? 0 : 9;
}

int main(void)
{
  struct stateMachine fsm, other;
  struct event ev;
  int data;
  unsigned char i;

  stateM_init(&fsm, &opened, &broken);
  for (i = 0; i < sizeof script / sizeof script[0]; i++) {
    ev.type = script[i].type;
    data = script[i].data;
    ev.data = &data;
    result_u8((unsigned char)stateM_handleEvent(&fsm, &ev));
    result_u8(index_of(stateM_currentState(&fsm)));
  }
  result_u8(index_of(stateM_previousState(&fsm)));
  result_u8(stateM_stopped(&fsm));
  result_u8((unsigned char)failures);

  /* A second machine kicked into its error state; arguments missing. */
  stateM_init(&other, &locked, &broken);
  ev.type = EV_KICK;
  result_u8((unsigned char)stateM_handleEvent(&other, &ev));
  result_u8(index_of(stateM_currentState(&other)));
  result_u8((unsigned char)stateM_handleEvent(NULL, &ev));
  result_u8((unsigned char)stateM_handleEvent(&other, NULL));
  stateM_init(&other, NULL, &broken);
  result_u8((unsigned char)stateM_handleEvent(&other, &ev));

  result_u8(traced);
  result_sum(trace, traced);
  result_u8(trace[0]);
  result_u8(trace[1]);
  result_u8(trace[2]);
  result_done();
  return 0;
}
