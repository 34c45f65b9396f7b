#include "CanvasText.h"
