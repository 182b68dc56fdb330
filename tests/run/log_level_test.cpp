/*
 * Checks which system log level LogLineLevel gives a log line, judged from nothing but its text. A
 * single table pairs CP866 lines with the level expected, covering failures and stops as errors
 * and the normal steps of a run as information. The function needs no fake host and no open log,
 * so the cases don't depend on their order.
 */
#include "run/log_level.h"

#include <gtest/gtest.h>

#include "text/cp866.h"

namespace kalvrex {
namespace {

using platform::SystemLogLevel;

TEST(LogLineLevelTest, FailuresAndStopsAreErrorsProgressIsNot) {
  // The same words fall on either side: "не найден." is an error, yet "не найден: A.HDR оставлен."
  // is progress, and "оставлен: архив" is an error again. A change that looks for one word alone
  // breaks one of these rows.
  struct Case {
    std::string_view line;
    SystemLogLevel level;
  } cases[] = {
      {"ERROR : Недопустимое имя файла : a*b"_cp, SystemLogLevel::kError},
      {"ERROR :Не могу создать file_id.diz"_cp, SystemLogLevel::kError},
      {"ERROR: Hе могу откpыть file_id.diz пpи создании files.bbs"_cp, SystemLogLevel::kError},
      {"Ошибка : не найден файл конфигурации kalvrex.cfg"_cp, SystemLogLevel::kError},
      {"Не могу удалить NEWS.TXT - возможно отсутствует. (все сделано раньше?)"_cp,
       SystemLogLevel::kError},
      {"Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит."_cp, SystemLogLevel::kError},
      {"Файл NEWS.TXT оставлен: архив NEWS.RAR уже есть."_cp, SystemLogLevel::kError},
      {"Файл TOOLS.ZIP оставлен: архиватор вернул код 9."_cp, SystemLogLevel::kError},
      {"Файл A.TXT не найден и нет в архиве A.RAR"_cp, SystemLogLevel::kError},
      {"Команда arj прервана: работала дольше 3600 сек."_cp, SystemLogLevel::kError},
      {"Файл /? не найден."_cp, SystemLogLevel::kError},
      // A header left for a later run is how a node waits for a file.
      {"Файл A.TXT не найден: A.HDR оставлен."_cp, SystemLogLevel::kInfo},
      {"Файл A.TXT еще принимается: A.HDR оставлен."_cp, SystemLogLevel::kInfo},
      {"Ищем hdr файлы в каталоге : D:\\IN\\"_cp, SystemLogLevel::kInfo},
      {"В файлах конфигурации не найдено путей для файлов из разных эх."_cp, SystemLogLevel::kInfo},
      {"Файл A.ZIP уже содержит file_id.diz - пропущен."_cp, SystemLogLevel::kInfo},
      {"Архивирование файлa \"A.TXT\" в файл : A.RAR"_cp, SystemLogLevel::kInfo},
      {"Файл A.TXT: прерванная работа закончена."_cp, SystemLogLevel::kInfo},
      {"Работа успешно завершена."_cp, SystemLogLevel::kInfo},
      // A network name that reads like an error word does not make one.
      {"Записываю в files.bbs описание файла ERROR.TXT"_cp, SystemLogLevel::kInfo},
  };
  // The line is printed on a mismatch, as the level alone would not tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(LogLineLevel(c.line), c.level) << c.line;
}

}  // namespace
}  // namespace kalvrex
