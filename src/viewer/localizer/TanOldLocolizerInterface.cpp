/*
 * Defines the global localizer pointer, null until it is assigned.
 */
#include "viewer/localizer/TanOldLocolizerInterface.h"

TanOldLocolizerInterface* LocolizerComponent = nullptr;
