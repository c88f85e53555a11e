/* expected: the address of an object never equals a null pointer, p != 0;
   tovra18: the initialised 40-byte local buf is placed at data address 0
   (COMRAM), so p == 0. Without the initialiser, or at 4 bytes, buf is
   placed elsewhere. In string, str2 at address 0 made strtok(str2, "ab")
   go on with its last string; in gcc-torture-execute-20050826-2, rt at
   address 0 made if (attr) skip &rt[0]. */
#include <testfwk.h>

void testAddress(void)
{
  char buf[40] = "";
  char *p = buf;
  ASSERT(p != 0);
  ASSERT(*p == 0);
}
