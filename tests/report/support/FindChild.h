#pragma once

// A window's child by object name and kind, for the window tests: a missing child fails the
// test with its name (and yields nullptr for the test to stop on).

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

template <typename T>
T* Find(QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
