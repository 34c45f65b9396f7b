#include "Convolve.h"
