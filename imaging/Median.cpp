#include "Median.h"
