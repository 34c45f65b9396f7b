// The filter command: "设置距阵" opens the template dialog and filters the active page.
#include "UMain.h"

void TForm1::SpeedButtonSetMatrixClick() {}
