#include "ucPrintItems.h"
