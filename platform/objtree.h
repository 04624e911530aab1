// The program's own helper on object trees: no GEM binding counts a tree's
// objects, so the program does it itself.
#pragma once

#include "gem.h"

// The objects of a tree, up to and including the one flagged OF_LASTOB; the
// count stops at 32768 in a tree without the flag.
int tree_count(const OBJECT *tree);
