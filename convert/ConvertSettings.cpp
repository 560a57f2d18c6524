/*
 * Gives the extern settings object its storage, initialised from its member defaults.
 */
#include "ConvertSettings.h"

ConversionSettings ConvertSettings;
