/*
 * Compile-time string constants for the report settings dialog: the captions of its group boxes
 * and labels, the item lists its combo boxes offer, and the button texts. Being inline constexpr,
 * each pointer has one definition shared by every file that includes the header, so no source file
 * has to define them.
 */
#pragma once

// The report settings dialog's texts, each defined here once (UTF-8).
namespace devreportui {

inline constexpr const char* kCaptionText = "Параметры отчета";
inline constexpr const char* kReportKindBoxText = "Тип  отчета";   // two blanks, as the dialog has always shown it
// Four report kinds; std::size(kReportKinds) gives the count from the initialiser, so adding or
// dropping an entry needs no separate count.
inline constexpr const char* kReportKinds[] = {"Архив за выбранный интервал", "Журнал НС", "Журнал оператора",
                                               "Настроечные параметры"};
// Four systems, the last covering parameters common to all of them; its size likewise comes from
// the initialiser.
inline constexpr const char* kReportSystems[] = {"ТС1 (Система теплоснабжения 1)", "ТС2 (Система теплоснабжения 2)",
                                                 "ХВС (Система холодного водоснабжения)", "Общие параметры"};
inline constexpr const char* kIntervalBoxText = "Интервал";
inline constexpr const char* kFromLabelText = "С";
inline constexpr const char* kToLabelText = "по";
inline constexpr const char* kWholePeriodHintText = "Весь период";
inline constexpr const char* kDataBoxText = "Данные в отчете";
inline constexpr const char* kChanelMText = "Каналы массы M";
inline constexpr const char* kChanelVText = "Каналы объема V";
inline constexpr const char* kChanelPText = "Каналы давления P";
inline constexpr const char* kTotalValuesText = "Итоговые значения";
inline constexpr const char* kHourArchiveText = "Часовые значения";
inline constexpr const char* kNotStaffInfoText = "Коды НС";
inline constexpr const char* kConsumerLabelText = "Потребитель";
inline constexpr const char* kSupplierLabelText = "Поставщик";
inline constexpr const char* kSystemBoxText = "Системные НС";
inline constexpr const char* kHardwareNSText = "Аппаратные НС";
inline constexpr const char* kModeFlagsText = "Флаги режимов";
inline constexpr const char* kPageBoxText = "Параметры страницы";
inline constexpr const char* kOrientationLabelText = "Ориентация листа";
// Two entries: portrait first, then landscape.
inline constexpr const char* kOrientations[] = {"Портретная", "Альбомная"};
inline constexpr const char* kPrintOnPreviousPageText = "Продолжать отчет на предыдущей странице";
// The only text here in plain Latin letters; the others are Cyrillic and depend on the source
// being read as UTF-8.
inline constexpr const char* kOkText = "OK";
inline constexpr const char* kCancelText = "Отмена";
// The font the dialog is laid out for; the report font resolver finds its installed stand-in.
inline constexpr const char* kFontNameText = "Tahoma";

} // namespace devreportui
