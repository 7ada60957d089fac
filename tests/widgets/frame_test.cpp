/*
 * Checks that a dialog built from a constant table gets the right geometry, texts and events, and
 * that message boxes, file dialogs and modal dialogs can be answered by a test without a user.
 * Probe counts the events that the table kEvents routes to it. The second test works on the global
 * queues and records of seams, so it resets them at both ends.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Seams.h"
#include "app/Windows.h"
#include "config/cp1251.h"

namespace kovra {
namespace {

class Probe : public Dialog {
 public:
  explicit Probe(const WindowTemplate& t) : Dialog(nullptr, t) {}
  void OnGo() { ++clicks; }
  void OnText() { ++edits; }
  int clicks = 0, edits = 0;
};

const ControlSpec kControls[] = {
    {-1, Kind::Label, "Подпись", {4, 4, 40, 8}},
    {10, Kind::Edit, "", {4, 16, 80, 12}},
    {11, Kind::Button, "Пуск", {90, 16, 40, 14}, kNoAnchor, kHidden},
    {12, Kind::Check, "флаг", {4, 32, 60, 10}},
};
const WindowTemplate kTemplate{1, "Проба", 140, 50, kControls};
const Event<Probe> kEvents[] = {{11, On::Clicked, &Probe::OnGo}, {10, On::TextChanged, &Probe::OnText}};

TEST(WindowFrame, ControlsFromTheTable) {
  Probe p(kTemplate);
  // Must come before the writes and the click below, or the counters would miss them.
  p.ui.Connect<Probe>(&p, kEvents);
  const DialogBase base = DialogBaseUnits();
  QFontMetrics fm(DialogFont());
  EXPECT_EQ(base.y, fm.height());
  EXPECT_EQ(p.size(), QSize(140 * base.x / 4, 50 * base.y / 8));
  // Both edges are converted and then subtracted: the control spans 4 to 84 units across, so with
  // base.x 7 it is 147 - 7 = 140 pixels wide.
  EXPECT_EQ(p.ui.Control(10)->geometry(), QRect(4 * base.x / 4, 16 * base.y / 8, 84 * base.x / 4 - 4 * base.x / 4,
                                                28 * base.y / 8 - 16 * base.y / 8));
  EXPECT_EQ(p.windowTitle(), "Проба");
  EXPECT_EQ(p.ui.Control(99), nullptr);

  // Texts cross the cp1251 boundary both ways.
  p.ui.SetText(10, Cp("Ёж «№1»"));
  EXPECT_EQ(p.ui.Get<QLineEdit>(10)->text(), "Ёж «№1»");
  EXPECT_EQ(p.ui.Text(10), Cp("Ёж «№1»"));
  EXPECT_EQ(p.edits, 1);  // a program's write is a change too

  // The test does not show the dialog itself, so IsShown must tell the control's own state;
  // QWidget::isVisible also needs a visible parent.
  EXPECT_FALSE(p.ui.IsShown(11));
  p.ui.Show(11, true);
  EXPECT_TRUE(p.ui.IsShown(11));
  p.ui.SetCaption(11, "Стоп");
  EXPECT_EQ(p.ui.Caption(11), "Стоп");
  // Comes before the button is disabled, as click() does nothing on a disabled one.
  p.ui.Get<QPushButton>(11)->click();
  EXPECT_EQ(p.clicks, 1);
  p.ui.Enable(11, false);
  EXPECT_FALSE(p.ui.Control(11)->isEnabled());
  p.ui.SetChecked(12, true);
  EXPECT_TRUE(p.ui.Checked(12));
}

TEST(Seams, AnswersAreQueuedAndEverythingShownIsRecorded) {
  seams::Reset();
  seams::AnswerMessage(IDYES);
  // Takes the only queued answer, so the next box falls back to IDCANCEL and is counted as
  // unanswered.
  EXPECT_EQ(MessageBox(nullptr, "Вопрос?", MsgButtons::YesNo), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Ещё?", MsgButtons::YesNoCancel, "Заголовок"), IDCANCEL);  // nobody answered
  ASSERT_EQ(seams::Messages().size(), 2u);
  EXPECT_EQ(seams::Messages()[0].title, "Kovra");
  EXPECT_EQ(seams::Messages()[1].title, "Заголовок");
  EXPECT_EQ(seams::Unanswered().size(), 1u);

  // Answers are used in order: the first gets the filter's extension added, the empty one stands
  // for a cancelled dialog.
  seams::AnswerFile("/tmp/report");
  seams::AnswerFile("");
  FileFilter txt{"Текстовые файлы (*.txt)", "txt"};
  EXPECT_EQ(SaveFileName(nullptr, "Сохранить", txt, "Отчёт.txt"), "/tmp/report.txt");
  EXPECT_EQ(OpenFileName(nullptr, "Открыть", txt), "");
  ASSERT_EQ(seams::FileRequests().size(), 2u);
  EXPECT_TRUE(seams::FileRequests()[0].save);
  EXPECT_EQ(seams::FileRequests()[0].initialName, "Отчёт.txt");

  Probe p(kTemplate);
  EXPECT_EQ(RunModal(p), QDialog::Rejected);  // no driver: cancelled, recorded, never blocks
  ASSERT_EQ(seams::UnexpectedModals().size(), 1u);
  seams::DriveModal([](QDialog& d) { d.accept(); });
  EXPECT_EQ(RunModal(p), QDialog::Accepted);
  seams::Reset();
}

}  // namespace
}  // namespace kovra
