#pragma once
// "История": the changes of one patient, sample, analysis or user as the
// server's audit trail keeps them, newest first, read-only. Self-contained:
// it reads the trail itself, through the logged-in user's connection, so
// the server decides whether the user may see it.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/Windows.h"
#include "pages/shared/history_text.h"

namespace kovra {

class CWListCtrl;

class WCD_History : public Dialog {
  Q_OBJECT
 public:
  // table: "patients", "samples", "analysis" or "users"; rowId: the row's
  // ID as text (a user's login).
  WCD_History(QWidget* parent, std::string table, std::string rowId);

  enum : int { kList = 1000, kStatus = 1001, kClose = 1 };
  CWListCtrl* list() const;
  const std::vector<HistoryLine>& lines() const { return lines_; }
  // False when the trail could not be read (the status line says so).
  bool read() const { return read_; }

  void OnClose() { accept(); }

 private:
  std::vector<HistoryLine> lines_;
  bool read_ = false;
};

// Opens the history of one record over the parent (the caller asked the
// rights table first).
void ShowHistory(QWidget* parent, const std::string& table, uint64_t id);

}  // namespace kovra
