#include "Gray.h"
