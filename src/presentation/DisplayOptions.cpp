/*
 * Stores the display options as integer values under one registry key, reads them back, and maps a
 * separator mode to its decimal character.
 */
#include "DisplayOptions.h"

#include "platform/RegistryStore.h"

void DisplayOptions::Load(platform::RegistryStore& store)
{
    // When the key is missing and cannot be created, loading stops and every field keeps its
    // current value.
    if (!store.KeyExists(kRegistryKey) && !store.CreateKey(kRegistryKey))
        return;
    AccuracyCounters = store.ReadInteger(kRegistryKey, "AccuracyCounters", 0) != 0;
    ShowNotStaffQT = store.ReadInteger(kRegistryKey, "ShowNotStaffQT", 0) != 0;
    // The three mode values are taken as read, with no range check; DecimalSeparatorOfMode treats
    // any unknown mode as the system mode.
    CommaSeparator = store.ReadInteger(kRegistryKey, "CommaSeparator", 0);
    TimeFormat = store.ReadInteger(kRegistryKey, "TimeFormat", 0);
    BitsFormat = store.ReadInteger(kRegistryKey, "BitsFormat", 0);
}

void DisplayOptions::Save(platform::RegistryStore& store) const
{
    store.WriteInteger(kRegistryKey, "AccuracyCounters", AccuracyCounters ? 1 : 0);
    store.WriteInteger(kRegistryKey, "ShowNotStaffQT", ShowNotStaffQT ? 1 : 0);
    store.WriteInteger(kRegistryKey, "CommaSeparator", CommaSeparator);
    store.WriteInteger(kRegistryKey, "TimeFormat", TimeFormat);
    store.WriteInteger(kRegistryKey, "BitsFormat", BitsFormat);
}

char DecimalSeparatorOfMode(int32_t mode, char systemSeparator)
{
    switch (mode) {
    case kCommaSeparatorMode:
        return ',';
    case kPointSeparatorMode:
        return '.';
    default:
        return systemSeparator;
    }
}
