#include "BitmapImage.h"
