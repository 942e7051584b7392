#pragma once

// The texts the report windows' start-up shows itself, each defined here once; a "Format" is a
// format for FormatText (report/core/Formats.h).
namespace desktoptexts {

// The title of the box in which help says why it shows nothing, in every window of every
// program alike: what the user asked for.
inline constexpr const char* kHelpCaption = "Справка";
// Help: a topic asked for (by the main window or a report window) whose page the help folder
// lacks; the format takes the topic's name.
inline constexpr const char* kHelpTopicMissingFormat = "Раздел справки «%s» не найден в папке справки";
// Help asked for where no help folder is found; the format takes the folders looked in.
inline constexpr const char* kHelpFolderMissingFormat = "Справка не найдена: её страницы ищутся в папке %s";
// Joins the folders looked in.
inline constexpr const char* kFoldersOr = " или ";

} // namespace desktoptexts
