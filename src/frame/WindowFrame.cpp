/*
 * Builds a window's widgets from a template table and then gives the rest of the program access to
 * them by integer id. Construction creates each widget in table order, registers it in byId_, puts
 * radio buttons into groups and finally derives accessible names from captions and geometry. Later
 * calls look the widget up through Control, branch on its Qt class with qobject_cast and end in
 * Fail, which throws, when the class does not fit. Anchoring takes two steps: CaptureAnchors
 * records the laid-out geometry, and until it has run ApplyAnchors does nothing. ConnectOne turns
 * Qt signals into Fired records for the handlers of the event table.
 */
#include "frame/WindowFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

#include "config/cp1251.h"
#include "frame/CWComboBox.h"
#include "frame/Cp1251Guard.h"
#include "frame/MultiLineEdit.h"
#include "frame/TriStateCheck.h"
#include "frame/UiText.h"
#include "frame/dialog_units.h"

namespace kovra {

QFont DialogFont() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(12);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

// Measured once, on the first call, and kept for the life of the process. QFontMetrics needs the
// GUI application object, so nothing may ask for a layout size before that exists.
DialogBase DialogBaseUnits() {
  static const DialogBase base = [] {
    QFontMetrics fm(DialogFont());
    int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBase{AverageCharWidth(letters), fm.height()};
  }();
  return base;
}

QRect DlgToPixels(const DlgRect& r) {
  const DialogBase b = DialogBaseUnits();
  const PixelEdges e = DialogRectToPixels(r.x, r.y, r.w, r.h, b.x, b.y);
  // Built from position and size because QRect's own right and bottom lie one pixel inside the
  // edges used here.
  return QRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
}

QSize DlgToPixels(int w, int h) {
  const QRect r = DlgToPixels(DlgRect{0, 0, w, h});
  return r.size();
}

namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

// A field the user cannot change looks it: the dialog's face behind the text.
void ShowReadOnly(QWidget* field, bool readOnly) {
  // An empty palette drops the field's own colours, so it inherits the normal ones again.
  // MarkField relies on this to remove its tint.
  if (!readOnly) return field->setPalette(QPalette());
  QPalette p = field->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  field->setPalette(p);
}

std::string Describe(int id) { return "control " + std::to_string(id); }

// A caption as a name: no mnemonic marks, no trailing colon or mask star.
QString NameOf(QString caption) {
  caption.remove('&');
  caption = caption.trimmed();
  // The marks may come in a mixed run, so they are cut one at a time: "&Name: *" has become "Name:
  // *" here, then loses the star, the space and the colon and ends as "Name".
  while (!caption.isEmpty() && (caption.endsWith(':') || caption.endsWith('*') || caption.endsWith(' ')))
    caption.chop(1);
  return caption;
}

// The kinds that take their accessible name from a label or group box nearby. The remaining kinds
// are named by their own text first.
bool IsField(Kind k) {
  switch (k) {
    case Kind::Edit: case Kind::Password: case Kind::ReadOnlyEdit: case Kind::MultiEdit: case Kind::ListBox:
    case Kind::ComboList: case Kind::ComboEdit: case Kind::VScroll: case Kind::Custom:
      return true;
    default:
      return false;
  }
}

// Strict, so ranges that merely touch do not overlap: 0 to 10 and 10 to 20 give 10 > 10, which is
// false.
bool Overlap(int a0, int a1, int b0, int b1) { return std::min(a1, b1) > std::max(a0, b0); }

// The label that names a field: the nearest one on its line (its middle
// within the field's height: a label of the line above may touch the
// field's top) to its left, else the nearest one just above it. -1 for none.
bool OnLineBefore(const DlgRect& r, const DlgRect& f) {
  // In dialog units. A label at x 7, y 9, 40 wide and 8 high has its middle at 13 and ends at 47;
  // for a field at x 50, y 7, 12 high, 13 lies within 7 to 19 and the gap is 3, so it matches. A
  // label box may run up to 4 units into the field.
  const int middle = r.y + r.h / 2, gap = f.x - (r.x + r.w);
  return middle >= f.y && middle <= f.y + f.h && r.x < f.x && gap >= -4 && gap <= 60;
}

// Two passes over the table: labels on the field's line first, labels above it only if the first
// pass found none. Labels whose text is empty once the marks are stripped do not count, and of two
// equally near ones the earlier in the table wins.
int LabelFor(std::span<const ControlSpec> controls, const ControlSpec& field) {
  const DlgRect& f = field.rect;
  int best = -1, bestGap = 0;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& l = controls[i];
    if (l.kind != Kind::Label || NameOf(Utf8(l.text)).isEmpty()) continue;
    const DlgRect& r = l.rect;
    if (!OnLineBefore(r, f)) continue;
    const int gap = f.x - (r.x + r.w);
    if (best < 0 || gap < bestGap) best = static_cast<int>(i), bestGap = gap;
  }
  if (best >= 0) return best;
  // A label above names a field only when it names none on its own line.
  auto namesItsLine = [&](const ControlSpec& l) {
    // It is enough that the label stands before some field on its line, even if that field has a
    // nearer label. This keeps the label of one row from also naming an unlabelled field in the
    // row below.
    return std::any_of(controls.begin(), controls.end(),
                       [&](const ControlSpec& g) { return IsField(g.kind) && OnLineBefore(l.rect, g.rect); });
  };
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& l = controls[i];
    if (l.kind != Kind::Label || NameOf(Utf8(l.text)).isEmpty() || namesItsLine(l)) continue;
    const DlgRect& r = l.rect;
    const int gap = f.y - (r.y + r.h);
    // The label must end between 2 units below the field's top and 8 units above it, and share
    // some width with the field. best is still -1 when this loop starts, so bestGap is set afresh
    // by the first match.
    if (gap < -2 || gap > 8 || !Overlap(r.x, r.x + r.w, f.x, f.x + f.w)) continue;
    if (best < 0 || gap < bestGap) best = static_cast<int>(i), bestGap = gap;
  }
  return best;
}

// The group box around a control, for a field no label names.
int GroupAround(std::span<const ControlSpec> controls, const ControlSpec& field) {
  // The field must lie wholly inside, shared edges included, and the first match in table order
  // wins, so with nested boxes the order of the table decides. A captioned group box also encloses
  // itself.
  const DlgRect& f = field.rect;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& g = controls[i];
    const DlgRect& r = g.rect;
    if (g.kind == Kind::Group && g.text && *g.text && r.x <= f.x && r.y <= f.y && r.x + r.w >= f.x + f.w &&
        r.y + r.h >= f.y + f.h)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// The frame keeps a reference to the template and not a copy, so the template and its control
// table must outlive the frame. The widgets become children of the host, which owns them.
WindowFrame::WindowFrame(QWidget* host, const WindowTemplate& t) : host_(host), tmpl_(t) {
  host_->setFont(DialogFont());
  if (t.caption) host_->setWindowTitle(Utf8(t.caption));
  host_->resize(DlgToPixels(t.width, t.height));
  std::vector<QWidget*> created;
  created.reserve(t.controls.size());
  for (const ControlSpec& s : t.controls) {
    // Checked before the widget is created. The id -1 may repeat, because such controls are never
    // entered in byId_.
    if (s.id != -1 && byId_.count(s.id))
      Fail(s.id, "appears twice in template " + std::to_string(t.templateId));
    QWidget* w = Create(s);
    w->setGeometry(DlgToPixels(s.rect));
    // ApplyAnchor has no access to byId_ and finds the widget among the host's children by this
    // property.
    w->setProperty("kovraId", s.id);
    if (s.style & kDisabled) w->setEnabled(false);
    if (s.style & kHidden) w->hide();
    if (s.id != -1) byId_[s.id] = w;
    const bool radio = s.kind == Kind::Radio;
    if (radio) PlaceInGroup(s, w);
    // A control of another kind ends the run of radio buttons: after a label in between, the next
    // radio button needs kGroupStart again.
    lastWasRadio_ = radio;
    // Kept for controls with id -1 too, so that index i here is index i in the template's table.
    // NameControls depends on that.
    created.push_back(w);
  }
  // Runs after the loop because a field's label or group box may come later in the table than the
  // field.
  NameControls(created);
}

WindowFrame::~WindowFrame() = default;

// Since this never returns, functions with a result can end in it without a return statement.
void WindowFrame::Fail(int id, const std::string& what) const {
  throw FrameError("window " + std::to_string(tmpl_.templateId) + ": " + Describe(id) + " " + what);
}

void WindowFrame::PlaceInGroup(const ControlSpec& s, QWidget* radio) {
  if (s.style & kGroupStart) {
    openGroup_ = new QButtonGroup(host_);
    openGroup_->setExclusive(true);
  } else if (!openGroup_ || !lastWasRadio_) {
    Fail(s.id, "is a radio button outside any group (give the first of its group kGroupStart)");
  }
  if (s.id == -1) Fail(s.id, "is a radio button without an id");
  // The button's id within the group is the number of buttons already there, so a group counts 0,
  // 1, 2 in table order. RadioIndex and SetRadioIndex use these ids directly as indexes.
  openGroup_->addButton(static_cast<QAbstractButton*>(radio), static_cast<int>(openGroup_->buttons().size()));
  groupOf_[s.id] = openGroup_;
}

// Makes the bare widget for a kind, with the settings special to that kind. Geometry, id, and the
// hidden and disabled flags are applied by the constructor for all kinds alike.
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
      // In a dialog, Qt makes push buttons auto-default, and one with the focus would then take
      // Enter away from the DefButton.
      b->setAutoDefault(false);
      if (s.kind == Kind::DefButton) b->setDefault(true);
      if (s.style & kFlat) b->setFlat(true);
      // Set through a style sheet because QPushButton has no alignment property. With both flags
      // given, left wins.
      if (s.style & (kAlignLeft | kAlignRight))
        b->setStyleSheet(QStringLiteral("text-align: %1; padding: 0 3px;")
                             .arg((s.style & kAlignLeft) ? "left" : "right"));
      return b;
    }
    case Kind::Check: return new QCheckBox(text, host_);
    case Kind::Check3: return new TriStateCheck(text, host_);
    case Kind::Radio: {
      auto* r = new QRadioButton(text, host_);
      r->setAutoExclusive(false);  // its group decides
      return r;
    }
    case Kind::Edit:
    case Kind::Password:
    case Kind::ReadOnlyEdit: {
      auto* e = new QLineEdit(host_);
      GuardCp1251(e);
      // Never Qt's silent cut at 32767 characters: a text too long for its
      // column is refused, saying so, where it is stored.
      e->setMaxLength(std::numeric_limits<int>::max());
      if (s.kind == Kind::Password) e->setEchoMode(QLineEdit::Password);
      if (s.kind == Kind::ReadOnlyEdit) {
        e->setReadOnly(true);
        ShowReadOnly(e, true);
      }
      return e;
    }
    case Kind::MultiEdit: return new MultiLineEdit(host_);
    case Kind::ListBox: {
      auto* l = new QListWidget(host_);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      return l;
    }
    case Kind::ComboList:
    case Kind::ComboEdit: {
      // Fixed lists and editable ones share this class because AddString, SetEntries and ItemKey
      // reach a combo's keyed entries through it.
      auto* c = new CWComboBox(host_, (s.style & kSorted) != 0);
      c->setMaxVisibleItems(20);
      if (s.kind == Kind::ComboEdit) {
        c->setEditable(true);
        // Otherwise pressing Enter in the edit part would add the typed text to the list as an
        // entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        // Has to follow setEditable, since a combo box has no line edit before that.
        GuardCp1251(c->lineEdit());
      }
      return c;
    }
    case Kind::VScroll: {
      auto* b = new QScrollBar(Qt::Vertical, host_);
      b->setSingleStep(1);
      b->setPageStep(10);
      return b;
    }
    case Kind::Custom:
      // The constructor uses the returned widget at once, so a factory has to return one and
      // should parent it to the host it is given.
      if (!s.factory) Fail(s.id, "is a custom control without a factory");
      return s.factory(host_, s);
  }
  Fail(s.id, "has an unknown kind");
}

void WindowFrame::NameControls(const std::vector<QWidget*>& created) {
  const std::span<const ControlSpec> specs = tmpl_.controls;
  for (size_t i = 0; i < specs.size(); ++i) {
    const ControlSpec& s = specs[i];
    QWidget* w = created[i];
    // A control without a caption of its own (a radio button the code
    // lists name later) keeps its group's name until it has one.
    const int group = GroupAround(specs, s);
    // Remembered by id so that SetCaption can fall back on it later. Controls with id -1 share one
    // entry, which is enough because it is read again only within this same turn of the loop.
    if (group >= 0) groupNames_[s.id] = NameOf(Utf8(specs[static_cast<size_t>(group)].text));
    if (!IsField(s.kind)) {
      const QString own = NameOf(Utf8(s.text));
      w->setAccessibleName(own.isEmpty() && group >= 0 ? groupNames_[s.id] : own);
      continue;
    }
    if (const int label = LabelFor(specs, s); label >= 0) {
      // The first field to claim a label becomes its buddy and takes the focus from its mnemonic.
      // Further fields with the same label get the same name, but a later SetCaption renames just
      // the buddy.
      if (auto* l = qobject_cast<QLabel*>(created[static_cast<size_t>(label)]); l && !l->buddy()) l->setBuddy(w);
      w->setAccessibleName(NameOf(Utf8(specs[static_cast<size_t>(label)].text)));
    } else if (group >= 0) {
      w->setAccessibleName(groupNames_[s.id]);
    }
  }
}

void WindowFrame::SetAccessibleName(int id, const QString& name) { Control(id)->setAccessibleName(name); }

QString WindowFrame::AccessibleName(int id) const { return Control(id)->accessibleName(); }

// Gives one string per id, in the order of ids, so two results for the same ids can be compared
// element by element.
std::vector<QString> WindowFrame::State(std::span<const int> ids) const {
  std::vector<QString> out;
  out.reserve(ids.size());
  for (int id : ids) {
    QWidget* w = Control(id);
    if (auto* m = qobject_cast<MultiLineEdit*>(w)) out.push_back(m->toPlainText());
    else if (auto* e = qobject_cast<QLineEdit*>(w)) out.push_back(e->text());
    else if (auto* c = qobject_cast<QComboBox*>(w)) out.push_back(QString::number(c->currentIndex()) + '|' + c->currentText());
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->isChecked() ? "1" : "0");
    else if (auto* l = qobject_cast<QListWidget*>(w)) {
      QString all;
      // The line end after each text keeps a list with one empty row ("\n") distinct from an empty
      // list ("").
      for (int r = 0; r < l->count(); ++r) all += l->item(r)->text() + '\n';
      out.push_back(all);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
      QString path;
      // Walks from the current item up to the root, putting each name in front: item B under A
      // gives "B\" and then "A\B\". Without a current item the path is empty.
      for (QTreeWidgetItem* i = t->currentItem(); i; i = i->parent()) path.prepend(i->text(0) + '\\');
      out.push_back(path);
    } else {
      Fail(id, "holds nothing a user changes");
    }
  }
  return out;
}

// The lookup behind the by-id calls. The id -1 is never registered, so asking for it fails like an
// unknown id.
QWidget* WindowFrame::Control(int id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) Fail(id, "is not in the template");
  return it->second;
}

std::string WindowFrame::Text(int id) const {
  QWidget* w = Control(id);
  QString text;
  // Returns early because a multi-line edit supplies its stored bytes itself and needs no
  // conversion here.
  if (auto* m = qobject_cast<MultiLineEdit*>(w)) return m->StoredText();
  if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
  else if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  else Fail(id, "has no text");
  std::optional<std::string> cp = ToCp(text);
  // Refused rather than replaced, so the caller does not store a text that differs from what is on
  // the screen.
  if (!cp) Fail(id, "holds a character cp1251 cannot hold");
  return *cp;
}

void WindowFrame::SetText(int id, std::string_view cp1251) {
  QWidget* w = Control(id);
  if (auto* m = qobject_cast<MultiLineEdit*>(w)) return m->SetStoredText(cp1251);
  const QString t = FromCp(cp1251);
  // setText emits textChanged, so a handler connected for TextChanged also runs for this write.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(t);
  else if (qobject_cast<QComboBox*>(w)) Fail(id, "is a drop-down list: select an entry instead of writing a text");
  else SetCaption(id, t);
}

// Returns the text as the widget holds it, mnemonic marks included and without a detour through
// cp1251.
QString WindowFrame::Caption(int id) const {
  QWidget* w = Control(id);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  Fail(id, "has no caption");
}

void WindowFrame::SetCaption(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
    // The field was named after this label by NameControls, so its name has to follow the new
    // caption.
    if (QWidget* field = l->buddy()) field->setAccessibleName(NameOf(text));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
  else Fail(id, "has no caption");
  const QString name = NameOf(text);
  // A caption that strips to nothing leaves the control with the name of the group box around it,
  // if it has one, as when the window was built.
  auto group = groupNames_.find(id);
  w->setAccessibleName(name.isEmpty() && group != groupNames_.end() ? group->second : name);
}

bool WindowFrame::Checked(int id) const { return Get<QAbstractButton>(id)->isChecked(); }

void WindowFrame::SetChecked(int id, bool on) {
  auto* b = Get<QAbstractButton>(id);
  // An exclusive group ignores a request to uncheck its checked button, so exclusivity is lifted
  // for that one change and then restored.
  if (QButtonGroup* g = GroupOf(id); g && !on && b->isChecked()) {
    g->setExclusive(false);
    b->setChecked(false);
    g->setExclusive(true);
    return;
  }
  b->setChecked(on);
}

int WindowFrame::CheckState(int id) const {
  switch (Get<QCheckBox>(id)->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
  }
  return 0;
}

void WindowFrame::SetCheckState(int id, int state) {
  auto* c = Get<QCheckBox>(id);
  // QCheckBox itself would accept the partial state and become three-state, so the refusal has to
  // happen here. Values other than 1 and 2 clear the box.
  if (state == 2 && !c->isTristate()) Fail(id, "is not a three-state check box");
  c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

QButtonGroup* WindowFrame::GroupOf(int id) const {
  auto it = groupOf_.find(id);
  return it == groupOf_.end() ? nullptr : it->second;
}

int WindowFrame::RadioIndex(int id) const {
  // Called for its exception alone: an id missing from the template is reported as such and not as
  // "not a radio button".
  Control(id);
  QButtonGroup* g = GroupOf(id);
  if (!g) Fail(id, "is not a radio button");
  return g->checkedId();
}

void WindowFrame::SetRadioIndex(int id, int index) {
  Control(id);
  QButtonGroup* g = GroupOf(id);
  if (!g) Fail(id, "is not a radio button");
  // No button has the id -1 or one past the end, so such an index falls through to clearing. In a
  // group of three, 1 checks the second button, while -1 and 3 leave none checked.
  if (QAbstractButton* b = g->button(index)) {
    b->setChecked(true);
    return;
  }
  // None selected: an exclusive group does not let its checked button go.
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

void WindowFrame::ResetContent(int id) {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) c->clear();
  else if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
  else Fail(id, "is neither a combo box nor a list box");
}

int WindowFrame::AddString(int id, std::string_view cp1251, int64_t key) {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<CWComboBox*>(w)) return c->AddEntry(cp1251, key);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // Giving the list as parent appends the item and hands over its ownership, hence count - 1 as
    // its index.
    auto* item = new QListWidgetItem(FromCp(cp1251), l);
    item->setData(Qt::UserRole, QVariant::fromValue<qint64>(key));
    return l->count() - 1;
  }
  Fail(id, "cannot take entries");
}

void WindowFrame::SetEntries(int id, std::vector<ListEntry> entries) {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<CWComboBox*>(w)) return c->SetEntries(std::move(entries));
  // Tested before the content is cleared: a combo box of another class would pass ResetContent and
  // lose its entries before AddString refused it.
  if (!qobject_cast<QListWidget*>(w)) Fail(id, "cannot take entries");
  ResetContent(id);
  for (const ListEntry& e : entries) AddString(id, e.text, e.key);
}

int WindowFrame::Count(int id) const {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
  Fail(id, "has no entries");
}

std::string WindowFrame::ItemText(int id, int index) const {
  QWidget* w = Control(id);
  QString text;
  if (auto* c = qobject_cast<QComboBox*>(w)) text = c->itemText(index);
  else if (auto* l = qobject_cast<QListWidget*>(w)) text = l->item(index) ? l->item(index)->text() : QString();
  else Fail(id, "has no entries");
  return ToCpOrEmpty(text);  // entries come from cp1251 texts
}

int64_t WindowFrame::ItemKey(int id, int index) const {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<CWComboBox*>(w)) return c->key(index);
  if (auto* l = qobject_cast<QListWidget*>(w))
    return l->item(index) ? l->item(index)->data(Qt::UserRole).toLongLong() : 0;
  Fail(id, "has no keyed entries");
}

int WindowFrame::Selection(int id) const {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // Reads the selection and not the current row, because Qt keeps them apart and a row can be
    // current without being selected.
    const QList<QListWidgetItem*> sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.front());
  }
  Fail(id, "has no selection");
}

void WindowFrame::SetSelection(int id, int index) {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    if (index >= 0 && index < l->count()) {
      l->setCurrentRow(index);
    } else {
      // Selection and current row are separate states, so both are reset. Otherwise keyboard
      // movement would go on from the old row.
      l->clearSelection();
      l->setCurrentRow(-1);
    }
  } else {
    Fail(id, "has no selection");
  }
}

int WindowFrame::SelectPrefix(int id, std::string_view prefix) {
  auto* c = Get<QComboBox>(id);
  for (int i = 0; i < c->count(); ++i) {
    const std::string text = ToCpOrEmpty(c->itemText(i));
    // The length test keeps entries shorter than the prefix from matching. Both sides are cp1251,
    // one byte per character, so the prefix "ab" is compared with exactly the first two letters of
    // "Abc".
    if (text.size() >= prefix.size() && CompareIgnoringCase(std::string_view(text).substr(0, prefix.size()), prefix) == 0) {
      c->setCurrentIndex(i);
      return i;
    }
  }
  return -1;
}

void WindowFrame::SetScrollRange(int id, int lo, int hi) { Get<QScrollBar>(id)->setRange(lo, hi); }

int WindowFrame::ScrollPos(int id) const { return Get<QScrollBar>(id)->value(); }

// The program's move is no request from the user: it reports nothing.
void WindowFrame::SetScrollPos(int id, int pos) {
  auto* b = Get<QScrollBar>(id);
  const QSignalBlocker quiet(b);
  // The scroll bar clamps the position to its range, so ScrollPos may then return another value
  // than pos.
  b->setValue(pos);
}

void WindowFrame::Show(int id, bool visible) { Control(id)->setVisible(visible); }

// Asks for the control's own hidden flag. isVisible would also be false while the host window is
// not on the screen.
bool WindowFrame::IsShown(int id) const { return !Control(id)->isHidden(); }

void WindowFrame::MarkField(int id, const QString& reason) {
  QWidget* w = Control(id);
  auto* e = qobject_cast<QLineEdit*>(w);
  if (!e) Fail(id, "is not an edit field");
  // A field never marked has no such property and reads as empty, so clearing it again ends here
  // without touching its palette.
  if (w->property("kovraMark").toString() == reason) return;
  w->setProperty("kovraMark", reason);
  w->setToolTip(reason);
  // Puts back the plain or read-only background first. For an empty reason that is the whole job;
  // otherwise the tint goes on top.
  ShowReadOnly(w, e->isReadOnly());
  if (reason.isEmpty()) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Base, QColor(255, 232, 170));
  w->setPalette(p);
}

QString WindowFrame::FieldMark(int id) const { return Control(id)->property("kovraMark").toString(); }

void WindowFrame::Enable(int id, bool enabled) { Control(id)->setEnabled(enabled); }

void WindowFrame::SetReadOnly(int id, bool readOnly) {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(readOnly);
  else Fail(id, "is not an edit field");
  ShowReadOnly(w, readOnly);
}

bool WindowFrame::IsReadOnly(int id) const {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->isReadOnly();
  Fail(id, "is not an edit field");
}

void WindowFrame::CaptureAnchors() {
  anchors_.clear();
  const QRect client = host_->rect();
  for (const ControlSpec& s : tmpl_.controls) {
    if (s.anchor == kNoAnchor) continue;
    // ApplyAnchor finds its widget by id, so an anchored control without one could not be moved.
    if (s.id == -1) Fail(s.id, "has anchor flags but no id");
    ControlAnchor a;
    a.flags = s.anchor;
    a.parentLeft = 0, a.parentTop = 0, a.parentRight = client.width(), a.parentBottom = client.height();
    const QRect g = Control(s.id)->geometry();
    // Right and bottom are exclusive edges: x 10 and width 30 give 40, where QRect::right would
    // give 39. ApplyAnchor gets the width back by plain subtraction.
    a.left = g.x(), a.top = g.y(), a.right = g.x() + g.width(), a.bottom = g.y() + g.height();
    a.id = s.id;
    anchors_.push_back(a);
  }
  laidOut_ = true;
}

void WindowFrame::ApplyAnchors(int width, int height) {
  if (!laidOut_) return;
  // Each resize is computed from the captured rectangles and not from the current positions, so
  // rounding does not add up over many resizes.
  for (const ControlAnchor& a : anchors_) ApplyAnchor(a, host_, WinRect{0, 0, width, height});
}

void ApplyAnchor(const ControlAnchor& a, QWidget* parent, const WinRect& newParent) {
  // A child without the kovraId property reads as 0 below, so an entry with id 0 could move a
  // widget that is not its control.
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

namespace {

ScrollAction ActionOf(int qtAction) {
  switch (qtAction) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollAction::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollAction::LineDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollAction::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollAction::PageDown;
    case QAbstractSlider::SliderToMinimum: return ScrollAction::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollAction::Bottom;
    // Dragging the thumb arrives here, as does an action without a case above.
    default: return ScrollAction::Thumb;
  }
}

}  // namespace

// Each connection uses the host as its context object, so Qt drops it when the host is destroyed.
// fn carries the window object's pointer, which has to stay valid as long as the host can send
// signals.
void WindowFrame::ConnectOne(int id, On on, bool scrollHandler, std::function<void(const Fired&)> fn) {
  QWidget* w = Control(id);
  // Checked both ways, so a mismatch between notice and handler type shows when the table is
  // connected and not when the control first fires.
  if ((on == On::Scrolled) != scrollHandler)
    Fail(id, on == On::Scrolled ? "has a scroll notice whose handler does not take (ScrollAction, int)"
                                : "has a scroll handler for a notice that is not Scrolled");
  auto cannot = [&](const char* notice) { Fail(id, std::string("cannot send ") + notice); };
  switch (on) {
    case On::Clicked:
      if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, host_, [fn, id] { fn({id}); });
      else cannot("Clicked");
      break;
    case On::TextChanged:
      if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, host_, [fn, id] { fn({id}); });
      else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        QObject::connect(c, &QComboBox::editTextChanged, host_, [fn, id] { fn({id}); });
      else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        QObject::connect(m, &QPlainTextEdit::textChanged, host_, [fn, id] { fn({id}); });
      else cannot("TextChanged");
      break;
    case On::Entered:
      if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::returnPressed, host_, [fn, id] { fn({id}); });
      else cannot("Entered");
      break;
    case On::Activated:
      if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::activated, host_, [fn, id](int i) { fn({id, i}); });
      else cannot("Activated");
      break;
    case On::SelectionChanged:
      if (auto* t = qobject_cast<QTreeWidget*>(w))
        QObject::connect(t, &QTreeWidget::currentItemChanged, host_, [fn, id] { fn({id}); });
      else if (auto* l = qobject_cast<QListWidget*>(w))
        // A click moves the current row before it selects it: the handler
        // would read the previous selection. The selection's own notice
        // comes after both, for clicks and keys alike.
        QObject::connect(l, &QListWidget::itemSelectionChanged, host_, [fn, id, l] {
          const QList<QListWidgetItem*> sel = l->selectedItems();
          fn({id, sel.isEmpty() ? -1 : l->row(sel.front())});
        });
      else cannot("SelectionChanged");
      break;
    case On::Scrolled:
      if (auto* b = qobject_cast<QScrollBar*>(w))
        QObject::connect(b, &QScrollBar::actionTriggered, host_,
                         [fn, id, b](int action) { fn({id, b->sliderPosition(), ActionOf(action)}); });
      else cannot("Scrolled");
      break;
    case On::DoubleClicked:
    case On::HeaderClicked: {
      // Custom lists announce these with signals named after the event.
      const char* sig = on == On::DoubleClicked ? "rowDoubleClicked(int)" : "headerClicked(int)";
      // The class of a custom list is not known here, so its signal is looked up by name at run
      // time. The text must match Qt's normalized form, without spaces.
      if (w->metaObject()->indexOfSignal(sig) < 0) cannot(on == On::DoubleClicked ? "DoubleClicked" : "HeaderClicked");
      // The leading "2" is what Qt's SIGNAL macro puts before a signature, and the string form of
      // connect expects it.
      const QByteArray signature = QByteArray("2") + sig;
      // That form of connect needs a real slot and cannot take a lambda, so a relay object
      // forwards the int. It is a child of the host and is deleted with it.
      QObject::connect(w, signature.constData(), new FrameRelay(host_, [fn, id](int v) { fn({id, v}); }),
                       SLOT(fire(int)));
      break;
    }
  }
}

}  // namespace kovra
