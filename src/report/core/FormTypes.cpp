/*
 * Registers the class library's two window enumerations with a property registry under their
 * library names. Each one's value names are passed in the order listed, and the type the registry
 * returns is handed back to the caller.
 */
#include "FormTypes.h"

const EnumTypeInfo& FormPositionType(PropertyRegistry& registry)
{
    return registry.AddEnum(QStringLiteral("TPosition"),
                            {QStringLiteral("poDesigned"), QStringLiteral("poDefault"), QStringLiteral("poDefaultPosOnly"),
                             QStringLiteral("poDefaultSizeOnly"), QStringLiteral("poScreenCenter"),
                             QStringLiteral("poDesktopCenter"), QStringLiteral("poMainFormCenter"),
                             QStringLiteral("poOwnerFormCenter")});
}

const EnumTypeInfo& FormWindowStateType(PropertyRegistry& registry)
{
    return registry.AddEnum(QStringLiteral("TWindowState"),
                            {QStringLiteral("wsNormal"), QStringLiteral("wsMinimized"), QStringLiteral("wsMaximized")});
}
