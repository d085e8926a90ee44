#include "setup/Rules.h"
