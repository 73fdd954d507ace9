#include "model/ServerEntry.h"
