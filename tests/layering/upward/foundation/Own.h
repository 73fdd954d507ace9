#include "foundation/Thread.h"
