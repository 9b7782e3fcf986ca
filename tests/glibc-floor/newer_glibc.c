#include <stdlib.h>

// arc4random came with glibc 2.36.
unsigned floorNewerGlibc(void) { return arc4random(); }
