#pragma once

#include <cstddef>

// The texts the device frame prints or shows about its exchanges with the instrument, each
// defined here once. A "Format" is a printf format for FormatText.
namespace app {

// Read all and write all
inline constexpr const char* kReadAllText = "Считывание данных";
inline constexpr const char* kWriteAllText = "Запись данных";
inline constexpr const char* kAllWrittenText = "Все выбранные параметры установлены";

// The archive clear button of the settings page and what its writes report.
inline constexpr const char* kClearArchiveText = "Очистить";
inline constexpr const char* kCancelClearText = "Отменить";
inline constexpr const char* kClearActivatedText = "Очистка архива активирована";
inline constexpr const char* kClearCancelledText = "Очистка архива отменена";

// A write of the instrument's clock: its confirmation, then the date and time it was set to
// ("dd.mm.yyyy hh:mm:ss"), so that the console shows what the instrument now keeps.
inline constexpr const char* kClockSetFormat = "%s: часы прибора установлены на %s";

// Diagnostics of the measuring channels. The instrument's own reference code of 0 and a code
// far beyond any temperature are faults of the instrument's data, not of the program.
inline constexpr const char* kZeroCpuReferenceText =
    "Температура процессора не вычислена: опорный код (регистр 30477) равен 0";
inline constexpr const char* kDiagnosticRangeText = "Значение диагностики вне допустимого диапазона";

// What a spin box or a date or time picker of a page says at the field when it does not take
// what the user typed (the parameter's name; the limits, or the form of a date or time).
inline constexpr const char* kWholeNumberRefusedFormat = "Параметр \"%s\" принимает целые числа от %s до %s";
inline constexpr const char* kDateRefusedFormat = "Параметр \"%s\" принимает дату в виде %s";
inline constexpr const char* kTimeRefusedFormat = "Параметр \"%s\" принимает время в виде %s";
inline constexpr const char* kDateWithYearFormText = "ДД.ММ.ГГГГ";
inline constexpr const char* kDateFormText = "ДД.ММ";
inline constexpr const char* kTimeWithSecondsFormText = "ЧЧ:ММ:СС";
inline constexpr const char* kTimeFormText = "ЧЧ:ММ";

// Unit captions: energy in Gcal or GJ, pressure in MPa or kgf/cm².
inline constexpr const char* kGcalText = "Гкал";
inline constexpr const char* kGJText = "ГДж";
inline constexpr const char* kMPaText = "МПа";
inline constexpr const char* kKgfText = "кгс/см²";

// Data and configuration files: the file dialogs' filters and suffixes, and what the file
// commands ask and print. Formats take the file's full name.
inline constexpr const char* kDataFileFilterText = "Файл данных (*.daxdat);;Все файлы (*)";
inline constexpr const char* kDataFileSuffixText = "daxdat";
inline constexpr const char* kConfigFileFilterText = "Файл конфигурации (*.zivaze);;Все файлы (*)";
inline constexpr const char* kConfigFileSuffixText = "zivaze";
inline constexpr const char* kAttentionText = "Внимание";
inline constexpr const char* kAutoRequestOnLoadText =
    "При включенном режиме автозапроса\r\nзагруженные данные могут быть искажены.\r\n\r\n"
    "Отключить режим автозапроса ?";
inline constexpr const char* kFileLoadedFormat = "Файл %s загружен";
inline constexpr const char* kFileSavedFormat = "Файл %s сохранен";
// A data file that cannot be read is named with the reason; it changes nothing, so the pages
// still show the values they showed, which the box says: taken for the file's, they mislead.
inline constexpr const char* kFileNotLoadedFormat = "Файл %s не загружен: %s"; // file, reason
inline constexpr const char* kEarlierValuesKeptText = "На страницах остались прежние значения";

inline constexpr const char* kConfigSavedFormat = "Файл конфигурации %s сохранен";
inline constexpr size_t kMaxConfigBaseName = 14; // bytes of the base name in Windows-1251
inline constexpr const char* kConfigNameTooLongText = "Имя файла конфигурации должно иметь длину не более 14 символов";
// A read all that ends after a load would replace what was loaded.
inline constexpr const char* kOpenDuringReadAllText = "Идет считывание параметров: файл данных не открыт";
// A load during write all would put values nobody validated into what the pages show.
inline constexpr const char* kOpenDuringWriteAllText = "Идет запись параметров: файл данных не открыт";
// While read all runs the images are half new and the records old: no state to save.
inline constexpr const char* kSaveDuringReadAllText = "Идет считывание параметров: файл данных не сохранен";
// After a read all that failed or was stopped the images are new and the records old.
inline constexpr const char* kSaveAfterUnfinishedReadAllText =
    "Считывание параметров не завершено: файл данных не сохранен";
// A configuration saved while read all runs stores the pages' older values over what the read
// has just put into the setup image, and the end of the read then shows those on the pages.
inline constexpr const char* kConfigDuringReadAllText = "Идет считывание параметров: файл конфигурации не сохранен";

} // namespace app
