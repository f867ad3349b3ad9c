/*
 * Generates the entry point that creates and runs the WxSamefold object.
 */
#include "app/WxSamefold.h"

wxIMPLEMENT_APP(WxSamefold);
