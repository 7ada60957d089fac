/*
 * Settles a write whose outcome is in doubt: SettleWrite picks out the doubtful return codes, and
 * SettleLostCommit reads the server back through the caller's check and tells the user in one
 * message.
 */
#include "frame/LostCommit.h"

#include "db/dblog.h"
#include "db/login_context.h"
#include "db/statement.h"
#include "frame/SaveWork.h"
#include "frame/Seams.h"

namespace kovra {

Landed SettleLostCommit(QWidget* parent, const std::function<Landed(MYSQL*)>& check) {
  // Read back on the worker too: the server may still be slow to answer.
  Landed landed = Landed::Unknown;
  // The return value is not needed: with no connection the check never runs and landed keeps its
  // Unknown. Quiet holds back the notice of a reopened connection, so the verdict below is the one
  // message shown.
  RunSave(parent, [&](MYSQL* c) {
    landed = check(c);
    return 0;
  }, Restored::Quiet);
  static const char kCut[] = "Связь с сервером базы данных прервалась в момент записи. ";
  switch (landed) {
    case Landed::Yes:
      LogLine("The interrupted write is on the server");
      MessageBox(parent, QString::fromUtf8(kCut) + "Запись проверена на сервере: изменения сохранены.");
      break;
    case Landed::No:
      LogLine("The interrupted write is not on the server");
      MessageBox(parent, QString::fromUtf8(kCut) +
                             "Запись проверена на сервере: изменения не сохранены.\n"
                             "Они остались на экране: сохраните их еще раз.");
      break;
    case Landed::Unknown:
      LogLine("Whether the interrupted write is on the server could not be read");
      MessageBox(parent, QString::fromUtf8(kCut) +
                             "Проверить, сохранены ли изменения, не удалось: сервер недоступен.\n"
                             "Изменения остались на экране. Когда связь восстановится, сохраните их еще раз "
                             "(повторная запись не создаст второй записи) или загрузите запись заново и "
                             "сравните с тем, что вводили.");
      break;
  }
  return landed;
}

int SettleWrite(QWidget* parent, int rc, bool repeated, const std::function<Landed(MYSQL*)>& check,
                bool& unknown) {
  unknown = false;
  constexpr unsigned kDuplicateKey = 1062;
  // A repeated first save that meets error 1062 may have collided with its own earlier row, so it
  // is checked like a lost commit. With repeated false the same 1062 goes back to the caller as an
  // ordinary failure.
  if (rc != 0 && repeated && LastFailedStatementError() == kDuplicateKey) rc = kCommitUnknown;
  if (rc != kCommitUnknown) return rc;
  const Landed landed = SettleLostCommit(parent, check);
  unknown = landed == Landed::Unknown;
  // No and Unknown both return kCommitUnknown; the caller tells them apart by `unknown`.
  return landed == Landed::Yes ? 0 : kCommitUnknown;
}

}  // namespace kovra
