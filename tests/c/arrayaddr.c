/* The address of an array points to the whole array: its size is the
   array's, a step over it passes the whole array, and what it points to is
   the array again, indexed as one. Arrays that are globals, autos, members,
   rows of larger arrays, in program memory and of unknown size; the
   pointers in static initialisers, arguments, results, conditionals,
   comparisons and steps. */
volatile unsigned char r[69];
/* Each use of k is a read of a volatile, made when the program runs; it is 1 throughout, so &m[0]
   + k is the second row and !k is 0. */
volatile unsigned char k = 1;

char a[4] = {1, 2, 3, 4};
char m[3][4] = {{10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}};
char c3[2][3][4];
long la[3] = {100000L, 200000L, 300000L};
/* The expected results take this struct as six bytes with no gap, an int of two: one past arr is
   k's address (r[22]) and three of them span 18 (r[35], r[63]). */
struct S {
	char arr[4];
	int k;
} s = {{5, 6, 7, 8}, 9}, sa[3] = {{{40, 41, 42, 43}, 44}, {{50, 51, 52, 53}, 54}, {{60, 61, 62, 63}, 64}};
const char rom_a[4] = {70, 71, 72, 73};
const char rom_m[2][3] = {{80, 81, 82}, {83, 84, 85}};
extern char ext[];

char (*pa)[4] = &a;
char (*pm1)[4] = &m[1];
/* One past the whole of a, in a static initialiser: endp - a is 4 (r[14]). */
char *endp = (char *)(&a + 1);
char (*pm)[4] = m;
const char (*prom)[3] = &rom_m[1];
/* ext is of unknown size here and takes its three elements further down. */
char (*pe)[] = &ext;
struct S (*ps)[3] = &sa;
char (*psa)[4] = &sa[2].arr;
char (*rows[3])[4] = {&m[2], &m[1], &m[0]};
struct holder {
	char (*p)[4];
	const char (*q)[3];
} h = {&m[1], rom_m};
typedef char row_t[4];
row_t t = {110, 111, 112, 113};
row_t *pt = &t;
char big[2][300];
long (*pl)[3] = &la;

char ext[3] = {90, 91, 92};

unsigned char take(char (*p)[4], unsigned char i)
{
	/* Both operands name the same element, so the result is twice it: take(&m[1], 2) is 2 * 22 =
	   44. */
	return (*p)[i] + p[0][i];
}

/* q is a pointer: &q is the address of that pointer. */
unsigned char param(char q[4])
{
	/* q was declared an array but is a pointer, so &q has type char ** and param(a) gives 2 + 3 +
	   1. */
	char **qq = &q;
	return (*&q)[1] + (*qq)[2] + (&q[0] == q);
}

/* The rows through a pointer to each in turn, to one past the last. */
unsigned char sum_rows(char (*first)[4], char (*end)[4], unsigned char col)
{
	unsigned char sum = 0;
	/* Each step passes one row of four, and &m[3], one past the last row, may be compared but not
	   read. */
	for (; first != end; first++)
		sum += first[0][col];
	return sum;
}

/* Rows in program memory or in RAM, through one pointer. */
const char (*pp)[3];
/* Data in RAM, reached through the same pointer type as rom_m once cast. */
char ram_m[2][3] = {{1, 2, 3}, {4, 5, 6}};

unsigned char get(const char (*p)[3], unsigned char i)
{
	/* The second row of what p points to: get(rom_m, 0) is rom_m[1][0] = 83. */
	return p[1][i];
}

/* A function returning a pointer to a row of four: row(1)[0][1] is m[1][1] = 21. */
char (*row(unsigned char i))[4]
{
	return &m[i];
}

void main(void)
{
	char loc[2][4];
	char (*p)[4];
	struct S *sp = &sa[1];
	unsigned char i;

	/* loc[i][j] becomes 100 + 4 * i + j, so loc[1] holds 104 to 107. */
	for (i = 0; i < 8; i++)
		loc[i / 4][i % 4] = (char)(i + 100);
	/* c3[x][y][z] becomes 12 * x + 4 * y + z, so c3[1][2][3] is 23 (r[36]). */
	for (i = 0; i < 24; i++)
		c3[i / 12][i / 4 % 3][i % 4] = (char)i;

	r[0] = sizeof *&a;                        /* 4 */
	r[1] = sizeof *&m;                        /* 12 */
	r[2] = sizeof *&m[1];                     /* 4 */
	r[3] = sizeof **&m;                       /* 4 */
	r[4] = (*(&m[0] + 1))[0];                 /* m[1][0] = 20 */
	/* The step is one whole row, four bytes, taken before the cast, so this reads m[1][0]. */
	r[5] = *(char *)(&m[0] + k);              /* 20 */
	r[6] = (*&a)[1];                          /* 2 */
	r[7] = (&m[0] + 1) == &m[1];              /* 1 */
	r[8] = &a[4] == (char *)(&a + 1);         /* 1 */
	r[9] = (void *)&a == (void *)a;           /* 1 */
	r[10] = take(&m[1], 2);                   /* 44 */
	r[11] = take(loc + k, 3);                 /* 2 * 107 = 214 */
	r[12] = (*pa)[2] + pa[0][3];              /* 7 */
	r[13] = pm1[0][1] + pm1[1][0];            /* 21 + 30 = 51 */
	r[14] = endp - a;                         /* 4 */
	p = pm;
	p++;
	r[15] = (*p)[3];                          /* 23 */
	r[16] = p[1][2];                          /* 32 */
	/* p goes from m + 1 to m + 2; the decrement below brings it back to m + 1, one row from m. */
	p += k;
	r[17] = **p;                              /* 30 */
	--p;
	r[18] = (char)(p - m);                    /* 1 */
	r[19] = (char)(&m[2] - &m[0]);            /* 2 */
	r[20] = &m[k + 1] > &m[k];                /* 1 */
	r[21] = sizeof *&s.arr + (*&s.arr)[2];    /* 4 + 7 */
	r[22] = (char *)(&sa[0].arr + 1) == (char *)&sa[0].k; /* 1 */
	r[23] = (*&sp->arr)[3] + sizeof *&sp->arr; /* 53 + 4 */
	r[24] = *(&*a + 1) + *(&a[0] + 2);        /* 2 + 3 */
	/* The step over la passes all three longs of four bytes each. */
	r[25] = (char)((char *)(&la + 1) - (char *)la); /* 12 */
	r[26] = (char)((*&la)[k] / 1000);         /* 200 */
	r[27] = sizeof *&rom_a + (*&rom_a)[3];    /* 4 + 73 */
	r[28] = (*(&rom_m[0] + k))[2];            /* 85 */
	r[29] = prom[0][1];                       /* 84 */
	r[30] = (*pe)[1] + (*&ext)[2];            /* 91 + 92 */
	r[31] = (char *)&ext == ext;              /* 1 */
	r[32] = param(a);                         /* 2 + 3 + 1 */
	r[33] = row(k)[0][1] + (*row(2))[3];      /* 21 + 33 */
	r[34] = (*(k ? &m[2] : &m[0]))[1];        /* 31 */
	r[35] = (*ps)[1].k + sizeof *ps;          /* 54 + 18 */
	r[36] = sizeof *&c3[1] + (*(&c3[0] + 1))[2][3]; /* 12 + 23 */
	r[37] = (&c3[1][0] + 2)[0][1];            /* c3[1][2][1] = 21 */
	r[38] = (char)(&c3[1][2] - &c3[0][0]);    /* 5 */
	r[39] = (*(char (*)[4])a)[3];             /* 4 */
	pa++;
	r[40] = (char)((char *)pa - a);           /* 4 */
	pa -= 1;
	r[41] = (*pa)[0];                         /* 1 */
	r[42] = sizeof(&a) == sizeof(&a[0]);      /* 1 */
	r[43] = (char *)&m == &m[0][0];           /* 1 */
	r[44] = (*(&m + 0))[2][1];                /* 31 */
	r[45] = sizeof *&loc[1] + (*&loc[k])[1];  /* 4 + 105 */
	r[46] = (*psa)[1] + (*rows[k])[2];        /* 61 + 22 */
	r[47] = (*h.p)[3] + h.q[1][2];            /* 23 + 85 */
	r[48] = (*pt)[2] + sizeof *pt;            /* 112 + 4 */
	big[1][299] = 77;
	r[49] = (*(&big[0] + k))[299];            /* 77 */
	/* A row of big is 300 bytes, more than a char holds, so the distance is divided by 3 to fit. */
	r[50] = (char)(((char *)(&big[0] + 1) - big[0]) / 3); /* 100 */
	r[51] = (char)((*pl)[2] / 1000);          /* 300 & 255 = 44 */
	r[52] = sum_rows(&m[0], &m[3], 1);        /* 11 + 21 + 31 = 63 */
	r[53] = sum_rows(m + k, &m[0] + 3, 3);    /* 23 + 33 = 56 */
	{
		/* A static block-scope pointer, set once from an address constant. */
		static char (*sp2)[4] = &m[2];
		char (*lp)[4] = &loc[1];
		const char (*rp)[3] = rom_m;
		char *q, n = 0;
		r[54] = (*sp2)[3] + (*lp)[2];         /* 33 + 106 */
		/* rp moves three bytes, from rom_m[0] to rom_m[1]. */
		rp++;
		r[55] = (*rp)[0];                     /* 83 */
		/* a is walked to &a + 1, one past its end: 1 + 2 + 3 + 4. */
		for (q = a; q != (char *)(&a + 1); q++)
			n += *q;
		r[56] = n;                            /* 10 */
		r[57] = (*&*pa)[3] + (&*pa)[0][2];   /* 4 + 3 */
		/* 0 is a null pointer constant here, so the conditional has the type of &a. */
		r[58] = (k ? &a : 0) != 0;            /* 1 */
		r[59] = (*(char (*)[4])(void *)&m[1])[1]; /* 21 */
		r[60] = (&m)[0][1][2];                /* 22 */
		r[61] = (char)((char *)(&a + 1) - &a[0]); /* 4 */
		r[62] = (*&sa)[2].k + (*&sa)[1].arr[2]; /* 64 + 52 */
		r[63] = (char)((char *)(&sa + 1) - (char *)sa); /* 18 */
	}
	{
		const char (*lp)[3];
		/* With k at 1 the row in program memory is taken, so pp reads rom_m. */
		pp = k ? &rom_m[0] : (const char (*)[3])&ram_m[0];
		r[64] = (*pp)[1] + pp[1][2];          /* 81 + 85 */
		/* !k is 0, so lp reads ram_m: ram_m[0][1] + ram_m[1][2] is 2 + 6. */
		lp = !k ? &rom_m[0] : (const char (*)[3])&ram_m[0];
		r[65] = (*lp)[1] + lp[1][2];          /* 2 + 6 */
		r[66] = get(rom_m, 0) + get((const char (*)[3])ram_m, 2); /* 83 + 6 */
		r[67] = get(&rom_m[0], 1);            /* 84 */
		/* *pp is a row of three bytes, *&rom_m the whole array of six. */
		r[68] = (char)(sizeof *pp + sizeof *&rom_m); /* 3 + 6 */
	}
	/* main never returns; it spins here once r is filled. */
	for (;;)
		continue;
}
