// Modes, pages, display start, split screen, clip rectangle and text mode.
#pragma once

#include "modex/modex.h"
