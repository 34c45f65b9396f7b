#include "Stretch.h"
