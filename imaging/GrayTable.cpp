#include "GrayTable.h"
