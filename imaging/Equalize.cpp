#include "Equalize.h"
