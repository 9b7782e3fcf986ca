// Window lookup, text and messages.
#include <korrin_Korrin.h>

#include "bridge_conventions.h"
