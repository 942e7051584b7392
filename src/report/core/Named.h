#pragma once

// Windows find their widgets and actions by object name, and so do the tests: each is named as
// it is made, through this one helper.

#include <QObject>
#include <QString>

// The object, its object name set to `name` (Latin-1).
template <class T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
