/* The operand of -> may be an array: it decays to a pointer to its first
   element, in code and in the address constants of static initialisers. */
struct item {
	int a, b;
	char name[3];
};

struct item items[2] = {{1, 2, "xy"}, {3, 4, "zw"}};
struct item grid[2][2] = {{{5, 6, "ab"}, {7, 8, "cd"}}, {{9, 10, "ef"}, {11, 12, "gh"}}};
struct item *const ends[2] = {items, grid[1]};

int *pb = &items->b;
int *pa = &(items + 1)->a;
char *pn = &items->name[1];
int *pg = &grid[1]->b;
struct item *ps = &*items;

volatile int r[12];

void main(void)
{
	struct item local[2];
	static struct item *const keep = items;

	local->a = 13;
	(local + 1)->b = 14;
	r[0] = *pb;
	r[1] = *pa;
	r[2] = *pn;
	r[3] = *pg;
	r[4] = items->a + grid[1]->a + (*grid)->b;
	r[5] = local->a;
	r[6] = local[1].b;
	r[7] = sizeof items->name;
	r[8] = items->name[0] + keep->name[1];
	r[9] = ps->b;
	r[10] = ends[1]->b;
	r[11] = grid[0][1].name[0] == (grid[0] + 1)->name[0];
	for (;;)
		continue;
}
