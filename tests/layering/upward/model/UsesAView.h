#include "display/CPane.h"
