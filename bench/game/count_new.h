// The benchmark binary replaces the global allocation functions with
// counting ones (in count_new.cpp, a unit of its own so that no call is
// inlined against its replacement).
#pragma once

// Heap allocations made through operator new since the program started.
long allocations_so_far();
