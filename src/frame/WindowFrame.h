#pragma once
// Windows built from template tables. A window declares its controls as
// data (id, kind, caption, rectangle in dialog units, anchor flags, style)
// and its handlers as an event table of member functions; the frame creates
// the widgets, finds them by id, converts texts at the cp1251 boundary and
// keeps the anchors.
//
// The frame is strict: a duplicate id, an event row whose control is missing
// or cannot send that notice, or a text read from a control that has none
// throws FrameError with the id, at once.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frame/anchor.h"
#include "frame/list_entry.h"
#include "frame/scroll_action.h"

class QButtonGroup;

namespace kovra {

struct FrameError : std::logic_error {
  using std::logic_error::logic_error;
};

enum class Kind {
  Label,        // static text
  Group,        // group box
  Button,       // push button
  DefButton,    // default push button (Enter)
  Check,        // check box
  Check3,       // three-state check box: clear 0, checked 1, indeterminate 2
  Radio,        // radio button; kGroupStart begins a group, later radios join it
  Edit,         // single-line edit
  Password,     // edit with hidden characters
  ReadOnlyEdit, // edit the user cannot change
  MultiEdit,    // multi-line edit (CR LF in texts, see line_ends.h)
  ListBox,      // list of texts with one selection
  ComboList,    // drop-down list (kSorted: entries kept in order)
  ComboEdit,    // editable drop-down list (kSorted likewise)
  VScroll,      // vertical scroll bar
  Custom,       // made by the control's factory
};

// Dialog units, as the system measures dialog templates.
struct DlgRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct ControlSpec;
using ControlFactory = QWidget* (*)(QWidget* parent, const ControlSpec& control);

enum Style : unsigned {
  kNone = 0,
  kHidden = 1,       // created hidden
  kDisabled = 2,
  kAlignRight = 4,   // text to the right (labels, buttons)
  kAlignLeft = 8,    // button caption to the left
  kFlat = 16,        // button without a frame
  kGroupStart = 32,  // radio: the first of a group
  kSorted = 64,      // combo: entries inserted in sorted order
};

// Not in the window's anchor table (0 is an entry: it follows proportionally).
constexpr int32_t kNoAnchor = -1;

struct ControlSpec {
  int id;              // -1: not addressed (labels, group boxes)
  Kind kind;
  const char* text;    // caption, UTF-8
  DlgRect rect;
  int32_t anchor = kNoAnchor;  // ANCHOR_* flags
  unsigned style = kNone;
  ControlFactory factory = nullptr;
};

struct WindowTemplate {
  int templateId;
  const char* caption;  // UTF-8
  int width, height;    // dialog units
  std::span<const ControlSpec> controls;
};

// The dialog font: one explicit font so layouts are the same everywhere.
QFont DialogFont();
// Pixels of one dialog unit across and down for the dialog font.
struct DialogBase {
  int x, y;  // average character width, character height
};
DialogBase DialogBaseUnits();
QRect DlgToPixels(const DlgRect& r);
QSize DlgToPixels(int w, int h);

// Notices a control sends.
enum class On {
  Clicked,           // buttons, check boxes, radio buttons
  TextChanged,       // edits and editable combos: also when the program writes the text
  Activated,         // combo selection by the user; the handler's int is the index
  DoubleClicked,     // a row of a list (its int is the row)
  HeaderClicked,     // a list's column heading (its int is the column)
  SelectionChanged,  // tree or list box: also when the program selects
  Scrolled,          // scroll bar: handler (ScrollAction, position)
  Entered,           // Enter in a single-line edit (a scanner ends its code with it)
};

// What a scroll bar was asked to do (frame/scroll_action.h); the handler's
// position is where its thumb is now.

// Handlers of families of controls (ids id … id + count - 1).
template <class T>
struct ByRow {               // told the row: control id − first id
  void (T::*fn)(int row);
};
template <class T>
struct Which {               // told the control's id
  void (T::*fn)(int id);
};

template <class T>
using Handler = std::variant<void (T::*)(), void (T::*)(int), ByRow<T>, Which<T>,
                             void (T::*)(ScrollAction, int)>;

// One row of a window's event table; count > 1 makes it a family.
template <class T>
struct Event {
  int id;
  On on;
  Handler<T> handler;
  int count = 1;
};

// What a connected control hands the frame when it fires.
struct Fired {
  int id;
  int value = 0;  // index, column, row or scroll position
  ScrollAction action = ScrollAction::Thumb;
};

// Relays a custom control's int signal to a handler.
class FrameRelay : public QObject {
  Q_OBJECT
 public:
  FrameRelay(QObject* parent, std::function<void(int)> fn) : QObject(parent), fn_(std::move(fn)) {}
 public slots:
  void fire(int arg) { fn_(arg); }

 private:
  std::function<void(int)> fn_;
};

class WindowFrame {
 public:
  WindowFrame(QWidget* host, const WindowTemplate& t);
  ~WindowFrame();
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;

  QWidget* host() const { return host_; }
  const WindowTemplate& tmpl() const { return tmpl_; }
  // The template's size in pixels: below it, anchored controls would overlap.
  QSize TemplateSize() const { return DlgToPixels(tmpl_.width, tmpl_.height); }
  // The control of an id; FrameError when the table has none.
  QWidget* Control(int id) const;
  bool Has(int id) const { return byId_.count(id) != 0; }
  // The control as W; FrameError when it is missing or of another class.
  template <class W>
  W* Get(int id) const {
    W* w = qobject_cast<W*>(Control(id));
    if (!w) Fail(id, "is not a " + std::string(W::staticMetaObject.className()));
    return w;
  }

  // Texts of edits, combos and captions, as cp1251 bytes. Multi-line edits
  // give CR LF line ends, and the exact text last written while the user has
  // not changed it.
  std::string Text(int id) const;
  void SetText(int id, std::string_view cp1251);
  // Captions written in the sources (labels, buttons, group boxes).
  QString Caption(int id) const;
  void SetCaption(int id, const QString& text);

  // Check boxes and radio buttons.
  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  // Three-state: 0 clear, 1 checked, 2 indeterminate.
  int CheckState(int id) const;
  void SetCheckState(int id, int state);
  // The radio group of any of its buttons: index of the checked one in table
  // order, -1 when none is; -1 clears the group.
  int RadioIndex(int id) const;
  void SetRadioIndex(int id, int index);

  // Combo boxes and list boxes. Keys are 64-bit values that stay with their
  // entries whatever order the entries take.
  void ResetContent(int id);
  // Appends, or inserts in order for a sorted combo; returns the index.
  int AddString(int id, std::string_view cp1251, int64_t key = 0);
  // The whole content at once, as ResetContent and AddString for each entry
  // in turn would leave it, without a model change per entry: a list of all
  // patients holds tens of thousands.
  void SetEntries(int id, std::vector<ListEntry> entries);
  int Count(int id) const;
  std::string ItemText(int id, int index) const;
  int64_t ItemKey(int id, int index) const;
  // -1: none selected; selecting -1 clears the selection.
  int Selection(int id) const;
  void SetSelection(int id, int index);
  // Selects the first entry whose text begins with prefix (letter case
  // ignored, cp1251); returns its index or -1 (the selection is then kept).
  int SelectPrefix(int id, std::string_view cp1251Prefix);

  // Scroll bars.
  void SetScrollRange(int id, int lo, int hi);
  int ScrollPos(int id) const;
  void SetScrollPos(int id, int pos);

  // What the user can change in these controls (texts, selections, checks,
  // list entries), to tell later whether they changed anything.
  std::vector<QString> State(std::span<const int> ids) const;

  // Screen readers and UI automation find a control by this name. The frame
  // names every control itself: by its caption, or a field by the label
  // beside or above it (its buddy), else by its group's caption; a label's
  // new caption renames its field.
  void SetAccessibleName(int id, const QString& name);
  QString AccessibleName(int id) const;

  // A field whose text a search will not use as the user meant it: a
  // tinted background and the reason as its tooltip; an empty reason clears
  // the mark. The text stays as typed, and nothing is stopped.
  void MarkField(int id, const QString& reason);
  QString FieldMark(int id) const;

  void Show(int id, bool visible);
  bool IsShown(int id) const;
  void Enable(int id, bool enabled);
  // Edits and multi-line edits: the text stays readable and selectable, but
  // the user cannot change it.
  void SetReadOnly(int id, bool readOnly);
  bool IsReadOnly(int id) const;

  // Captures the anchor entries of the controls that have flags, in table
  // order, against the host's current client rectangle; marks laid out.
  void CaptureAnchors();
  // Moves the anchored controls for the new client size (ignored until laid out).
  void ApplyAnchors(int width, int height);
  bool laidOut() const { return laidOut_; }
  const std::vector<ControlAnchor>& anchors() const { return anchors_; }

  // Connects the event table to the window's member functions.
  template <class T>
  void Connect(T* self, std::span<const Event<T>> events);

  [[noreturn]] void Fail(int id, const std::string& what) const;

 private:
  void ConnectOne(int id, On on, bool scrollHandler, std::function<void(const Fired&)> fn);
  QWidget* Create(const ControlSpec& s);
  void NameControls(const std::vector<QWidget*>& created);
  void PlaceInGroup(const ControlSpec& s, QWidget* radio);
  QButtonGroup* GroupOf(int id) const;

  QWidget* host_;
  const WindowTemplate& tmpl_;
  std::map<int, QWidget*> byId_;
  std::map<int, QButtonGroup*> groupOf_;
  std::map<int, QString> groupNames_;  // the caption of the group box around a control
  QButtonGroup* openGroup_ = nullptr;
  bool lastWasRadio_ = false;
  std::vector<ControlAnchor> anchors_;
  bool laidOut_ = false;
};

template <class T>
void WindowFrame::Connect(T* self, std::span<const Event<T>> events) {
  for (const auto& e : events) {
    if (e.count < 1) Fail(e.id, "has an event family of " + std::to_string(e.count) + " controls");
    const bool scroll = std::holds_alternative<void (T::*)(ScrollAction, int)>(e.handler);
    for (int k = 0; k < e.count; ++k) {
      const int first = e.id;
      ConnectOne(e.id + k, e.on, scroll, [self, first, h = e.handler](const Fired& f) {
        std::visit(
            [&](auto fn) {
              using F = decltype(fn);
              if constexpr (std::is_same_v<F, void (T::*)()>) (self->*fn)();
              else if constexpr (std::is_same_v<F, void (T::*)(int)>) (self->*fn)(f.value);
              else if constexpr (std::is_same_v<F, ByRow<T>>) (self->*fn.fn)(f.id - first);
              else if constexpr (std::is_same_v<F, Which<T>>) (self->*fn.fn)(f.id);
              else (self->*fn)(f.action, f.value);
            },
            h);
      });
    }
  }
}

// Applies one anchor entry to the control of the parent that has its id.
void ApplyAnchor(const ControlAnchor& a, QWidget* parent, const WinRect& newParent);

}  // namespace kovra
