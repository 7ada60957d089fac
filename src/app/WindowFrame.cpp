/*
 * Turns a window's template table into Qt widgets and serves them by control id. The constructor
 * converts dialog units to pixels, creates each control under the host and records it in byId_,
 * which the getters, setters and event connections look up. Texts cross between cp1251 bytes and
 * QString in Text and SetText, while Caption and SetCaption stay in QString. CaptureAnchors must
 * run before ApplyAnchors has any effect, and the size the host has at that moment is the
 * reference for later moves.
 */
#include "app/WindowFrame.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QValidator>

#include "app/UiText.h"
#include "config/cp1251.h"

namespace kovra {

QFont DialogFont() {
  QFont f(QStringLiteral("Liberation Sans"));
  // Pixels, not points, so the dialog units measured from this font do not depend on the screen's
  // DPI.
  f.setPixelSize(12);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

DialogBase DialogBaseUnits() {
  static const DialogBase base = [] {
    QFontMetrics fm(DialogFont());
    // As the system computes it: the rounded average width of A-Z and a-z.
    int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // There are 52 letters, so cx / 26 is twice the average, and adding 1 before halving rounds
    // it. For cx = 338: 13, then 14, then 7, from an average of 6.5.
    return DialogBase{(cx / 26 + 1) / 2, fm.height()};
  }();
  return base;
}

// Converts the edges and subtracts, so controls that touch in dialog units touch in pixels. With
// b.x = 7, x = 1 and w = 1 the edges are 1 and 3, a width of 2, and a neighbour at x = 2 starts at
// 3; converting w alone would give 1 and leave a gap.
QRect DlgToPixels(const DlgRect& r) {
  const DialogBase b = DialogBaseUnits();
  int left = r.x * b.x / 4, top = r.y * b.y / 8;
  int right = (r.x + r.w) * b.x / 4, bottom = (r.y + r.h) * b.y / 8;
  return QRect(left, top, right - left, bottom - top);
}

QSize DlgToPixels(int w, int h) {
  const DialogBase b = DialogBaseUnits();
  return QSize(w * b.x / 4, h * b.y / 8);
}

namespace {

class Cp1251Validator : public QValidator {
 public:
  using QValidator::QValidator;
  // Invalid makes the line edit drop the change, so the refused character never appears. The
  // message also stays in a property of the edit.
  State validate(QString& input, int&) const override {
    std::string bad = FirstNonCp1251(input.toStdString());
    if (bad.empty()) return Acceptable;
    auto* edit = qobject_cast<QWidget*>(parent());
    QString msg = QStringLiteral("Символ «%1» нельзя сохранить: база данных хранит тексты в "
                                 "кодировке Windows-1251.")
                      .arg(QString::fromStdString(bad));
    if (edit) {
      edit->setProperty("kovraRefused", msg);
      QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), msg, edit);
    }
    return Invalid;
  }
};

QString Utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

}  // namespace

// The edit as parent both owns the validator and tells it where to show the tooltip.
void GuardCp1251(QLineEdit* edit) { edit->setValidator(new Cp1251Validator(edit)); }

// Keeps a reference to the template, so the table must outlive the frame; CaptureAnchors reads it
// again.
WindowFrame::WindowFrame(QWidget* host, const WindowTemplate& t) : host_(host), tmpl_(t) {
  host_->setFont(DialogFont());
  if (t.caption) host_->setWindowTitle(Utf8(t.caption));
  host_->resize(DlgToPixels(t.width, t.height));
  // Qt's default tab order follows creation, so the order of the rows matters.
  for (const ControlSpec& s : t.controls) {
    QWidget* w = Create(s);
    w->setGeometry(DlgToPixels(s.rect));
    w->setProperty("kovraId", s.id);
    if (s.style & kDisabled) w->setEnabled(false);
    if (s.style & kHidden) w->hide();
    if (s.id != -1) byId_[s.id] = w;
  }
}

QWidget* WindowFrame::Create(const ControlSpec& s) {
  QString text = Utf8(s.text);
  switch (s.kind) {
    case Kind::Label: {
      auto* l = new QLabel(text, host_);
      l->setAlignment(((s.style & kAlignRight) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      return l;
    }
    case Kind::Group: return new QGroupBox(text, host_);
    case Kind::Button:
    case Kind::DefButton: {
      auto* b = new QPushButton(text, host_);
      // In a dialog push buttons are auto-default, and a focused one would take Enter from the
      // DefButton.
      b->setAutoDefault(false);
      if (s.kind == Kind::DefButton) b->setDefault(true);
      if (s.style & kFlat) b->setFlat(true);
      if (s.style & (kAlignLeft | kAlignRight))
        b->setStyleSheet(QStringLiteral("text-align: %1; padding: 0 3px;")
                             .arg((s.style & kAlignLeft) ? "left" : "right"));
      return b;
    }
    case Kind::Check: return new QCheckBox(text, host_);
    case Kind::Radio: return new QRadioButton(text, host_);
    case Kind::Edit:
    case Kind::Password:
    case Kind::ReadOnlyEdit: {
      auto* e = new QLineEdit(host_);
      GuardCp1251(e);
      if (s.kind == Kind::Password) e->setEchoMode(QLineEdit::Password);
      if (s.kind == Kind::ReadOnlyEdit) e->setReadOnly(true);
      return e;
    }
    case Kind::ComboList:
    case Kind::ComboEdit: {
      auto* c = new QComboBox(host_);
      if (s.kind == Kind::ComboEdit) {
        c->setEditable(true);
        // Otherwise Enter would add the typed text to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        GuardCp1251(c->lineEdit());
      }
      return c;
    }
    // A Custom row must have a factory, and the widget must be a direct child of the host for
    // ApplyAnchor to find it.
    case Kind::Custom: return s.factory(host_, s);
  }
  return new QWidget(host_);
}

QWidget* WindowFrame::Control(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

std::string WindowFrame::Text(int id) const {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return ToCpOrEmpty(e->text());
  if (auto* c = qobject_cast<QComboBox*>(w)) return ToCpOrEmpty(c->currentText());
  return ToCpOrEmpty(Caption(id));
}

// A combo that is not editable falls through to SetCaption, which has no case for combos, so its
// choice stays as it is.
void WindowFrame::SetText(int id, std::string_view cp1251) {
  QWidget* w = Control(id);
  QString t = FromCp(cp1251);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(t);
  else SetCaption(id, t);
}

QString WindowFrame::Caption(int id) const {
  QWidget* w = Control(id);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

void WindowFrame::SetCaption(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
}

bool WindowFrame::Checked(int id) const {
  auto* b = Get<QAbstractButton>(id);
  return b && b->isChecked();
}

void WindowFrame::SetChecked(int id, bool on) {
  if (auto* b = Get<QAbstractButton>(id)) b->setChecked(on);
}

void WindowFrame::Show(int id, bool visible) {
  if (QWidget* w = Control(id)) w->setVisible(visible);
}

bool WindowFrame::IsShown(int id) const {
  QWidget* w = Control(id);
  // isHidden looks at the control's own state, so a control counts as shown even while its window
  // or page is not on screen.
  return w && !w->isHidden();
}

void WindowFrame::Enable(int id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void WindowFrame::CaptureAnchors() {
  anchors_.clear();
  const QRect client = host_->rect();
  for (const ControlSpec& s : tmpl_.controls) {
    if (s.anchor == kNoAnchor) continue;
    ControlAnchor a;
    a.flags = s.anchor;
    a.parentLeft = 0, a.parentTop = 0, a.parentRight = client.width(), a.parentBottom = client.height();
    if (QWidget* w = Control(s.id)) {
      const QRect g = w->geometry();
      // Right and bottom lie one past the last pixel; QRect::right() would be one less.
      a.left = g.x(), a.top = g.y(), a.right = g.x() + g.width(), a.bottom = g.y() + g.height();
      a.id = s.id;
    }
    anchors_.push_back(a);
  }
  laidOut_ = true;
}

void WindowFrame::ApplyAnchors(int width, int height) {
  if (!laidOut_) return;
  // Starts from the captured rectangles each time, not the current ones, so rounding does not add
  // up over many resizes.
  for (const ControlAnchor& a : anchors_) ApplyAnchor(a, host_, WinRect{0, 0, width, height});
}

void ApplyAnchor(const ControlAnchor& a, QWidget* parent, const WinRect& newParent) {
  // A widget without the kovraId property reads as 0, so id 0 would match the wrong child.
  if (a.id == 0) return;
  WinRect r = AnchoredRect(a, newParent);
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w->property("kovraId").toInt() == a.id) {
      w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
      w->update();
      return;
    }
  }
}

// A missing control, or one of a kind that lacks the event, is passed over silently. The host is
// the context of the connections, so they end with it. TextChanged also fires when the program
// sets the text; Activated only when the user picks an entry.
void WindowFrame::ConnectOne(int id, On on, std::function<void(int)> fn) {
  QWidget* w = Control(id);
  switch (on) {
    case On::Clicked:
      if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, host_, [fn] { fn(0); });
      break;
    case On::TextChanged:
      if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, host_, [fn] { fn(0); });
      else if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::editTextChanged, host_, [fn] { fn(0); });
      break;
    case On::Activated:
      if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::activated, host_, [fn](int i) { fn(i); });
      break;
    case On::DoubleClicked:
    case On::HeaderClicked: {
      // Custom controls announce these with signals named after the event.
      const char* sig = on == On::DoubleClicked ? "rowDoubleClicked(int)" : "headerClicked(int)";
      if (w && w->metaObject()->indexOfSignal(sig) >= 0) {
        auto* relay = new FrameRelay(host_, std::move(fn));
        // The "2" is the prefix the SIGNAL macro adds, needed because the signal's name is chosen
        // at run time.
        QObject::connect(w, QByteArray("2") + sig, relay, SLOT(fire(int)));
      }
      break;
    }
  }
}

}  // namespace kovra
