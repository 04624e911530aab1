// The program's entry: the application module runs the whole life.
#include "app/revazi.h"

int main() { return revazi::run(); }
