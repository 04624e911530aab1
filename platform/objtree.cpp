// The count of a tree's objects, from the flag GEM marks its last one with.
// No state.
#include "platform/objtree.h"

int tree_count(const OBJECT *tree) {
  int n = 0;
  while (n < 32767 && !(tree[n].ob_flags & OF_LASTOB)) ++n;
  return n + 1;
}
