#include "ucPrintEngine.h"
