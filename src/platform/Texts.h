#pragma once

// The texts the platform layer shows the user, each defined here once. Formats take their
// values in the order written (see Format).
namespace platform {

// Serial ports
inline constexpr const char* kComPortNotOpenText = "COM-порт не открыт";
inline constexpr const char* kNoAnswerText = "Прибор не отвечает";
inline constexpr const char* kComPortLostText = "COM-порт отключен";
inline constexpr const char* kBadPortSpeedFormat =
    "Недопустимая скорость порта: %d (допустимы 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)"; // baud

// Sockets: the errno value and the system's text for it (empty when it has none).
inline constexpr const char* kSocketErrorFormat = "Ошибка - %d \"%s\"";
// A host name no address was found for: no errno says that, so no number is shown with it.
inline constexpr const char* kHostNotFoundText = "Узел с таким именем не найден";
inline constexpr const char* kSocketErrorWithoutCodeFormat = "Ошибка - \"%s\"";

// Files
inline constexpr const char* kNotRegularFileText = "Файл не является обычным файлом";
// A file the system would not let be written whole: the file as the user named it, and why.
inline constexpr const char* kFileNotWrittenFormat = "Файл «%s» не записан: %s";
// Why, in the program's words, whatever language the system speaks.
inline constexpr const char* kNoSpaceText = "Нет места на устройстве";
inline constexpr const char* kFileTooLargeText = "Файл слишком велик";
inline constexpr const char* kQuotaExceededText = "Превышена дисковая квота";
inline constexpr const char* kAccessDeniedText = "Отказано в доступе";
inline constexpr const char* kNotPermittedText = "Операция не позволена";
inline constexpr const char* kReadOnlyFileSystemText = "Файловая система доступна только для чтения";
inline constexpr const char* kInputOutputErrorText = "Ошибка ввода-вывода";
inline constexpr const char* kNoSuchFolderText = "Нет такой папки";
inline constexpr const char* kNotAFolderText = "Путь к файлу проходит через то, что не является папкой";
inline constexpr const char* kIsAFolderText = "Это папка, а не файл";
inline constexpr const char* kNameTooLongText = "Слишком длинное имя файла";
inline constexpr const char* kLinkLoopText = "Слишком много символических ссылок подряд";
inline constexpr const char* kTooManyFilesText = "Открыто слишком много файлов";
inline constexpr const char* kFileBusyText = "Файл занят";
inline constexpr const char* kNoMemoryText = "Недостаточно памяти";
inline constexpr const char* kFileExistsText = "Файл уже существует";
// A code the list above lacks: the code and the system's own text for it.
inline constexpr const char* kOtherFileErrorFormat = "Ошибка %d (%s)";

// Records and dates

inline constexpr const char* kFieldOutsideDataFormat =
    "Поле данных со смещением %zu и длиной %zu выходит за пределы данных длиной %zu байт";
inline constexpr const char* kInvalidDateFormat = "Некорректная дата %02d.%02d.%d";   // day, month, year
inline constexpr const char* kInvalidTimeFormat = "Некорректное время %02d:%02d:%02d"; // hour, minute, second

} // namespace platform
