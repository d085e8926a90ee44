#include "vcl/LineText.h"
