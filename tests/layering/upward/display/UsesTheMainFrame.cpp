#include "shell/CMainFrame.h"
