#pragma once

#include <QString>

namespace ReportServices {

// The program's name as its windows show it ("Dax Конфигуратор"), the title of the questions
// every window asks alike (whether a file that exists may be replaced) and of a box given no
// title; the application's name until the program gives its own. Empty gives the application's
// name back.
QString ProgramCaption();
void SetProgramCaption(const QString& caption);

} // namespace ReportServices
