#pragma once
// The class library's window enumerations, shared by the report's dialog pages and the forms
// that scripts build: both publish `Position` and `WindowState`, and the property registry
// holds one type of each name.

#include "report/core/PropertyRegistry.h"

// "TPosition": poDesigned ... poOwnerFormCenter.
const EnumTypeInfo& FormPositionType(PropertyRegistry& registry);

// "TWindowState": wsNormal, wsMinimized, wsMaximized.
const EnumTypeInfo& FormWindowStateType(PropertyRegistry& registry);
