/*
 * Holds shared message texts as UTF-8 char arrays, which a window turns into a QString with
 * fromUtf8 before showing them.
 */
#pragma once
// Message texts that several windows show (UTF-8).
namespace kovra::msg {

inline constexpr char kNoUserData[] = "Не удается получить данные по пользователю";
// The plural of the text above; the patients page picks between the two by the user's role when
// its first read gets no connection.
inline constexpr char kNoUsersData[] = "Не удается получить данные по пользователям";
inline constexpr char kNoPatientData[] = "Не удается получить данные по пациенту";
inline constexpr char kNoAnalysisData[] = "Не удается получить данные по анализам";
inline constexpr char kNotWritten[] = "Не удается записать изменения в БД";
inline constexpr char kNotDeleted[] = "Не удается удалить запись";
inline constexpr char kNoDocument[] = "Документ не выбран";
inline constexpr char kCannotOpenFile[] = "Не удается открыть файл";
// The line break puts the question on a line of its own.
inline constexpr char kAnalysesChanged[] = "Данные анализов изменены.\nСохранить данные?";
inline constexpr char kNewRecordMode[] =
    "Вы находитесь в режиме создания новой записи\nДля создания еще одной новой  записи надо сохранить текущую";
inline constexpr char kNoRightToCreate[] = "Недостаточно прав для создания нового образца";
inline constexpr char kNoClipboard[] = "Cannot open the Clipboard";

}  // namespace kovra::msg
