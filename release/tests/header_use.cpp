// The same program compiled as C++ (see header_use.c).
#include "header_use.c"
