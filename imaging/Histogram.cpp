#include "Histogram.h"
