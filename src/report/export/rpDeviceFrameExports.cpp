/*
 * Builds the four export filters and gives each the device frame's settings when it is
 * constructed.
 */
#include "rpDeviceFrameExports.h"

#include "rpExportDefaults.h"

TrpDeviceFrameExports::TrpDeviceFrameExports()
{
    ApplyDeviceFrameSettings(Pdf);
    ApplyDeviceFrameSettings(Html);
    ApplyDeviceFrameSettings(Xls);
    ApplyDeviceFrameSettings(Rtf);
}
