#include "Presets.h"
