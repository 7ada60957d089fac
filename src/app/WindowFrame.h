#pragma once
// Windows built from template tables. A window declares its controls as
// data (id, kind, caption, rectangle in dialog units, anchor flags) and its
// handlers as an event table of member functions; the frame creates the
// widgets, finds them by id, converts texts at the cp1251 boundary and keeps
// the anchors.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/Anchor.h"

namespace kovra {

enum class Kind {
  Label,        // static text
  Group,        // group box
  Button,       // push button
  DefButton,    // default push button (Enter)
  Check,        // check box
  Radio,        // radio button
  Edit,         // single-line edit
  Password,     // edit with hidden characters
  ReadOnlyEdit, // edit the user cannot change
  ComboList,    // drop-down list
  ComboEdit,    // editable drop-down list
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
};

// Not in the window's anchor table (0 is an entry: it follows proportionally).
constexpr int32_t kNoAnchor = -1;

struct ControlSpec {
  int id;              // -1: not addressed (labels)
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

enum class On { Clicked, TextChanged, Activated, DoubleClicked, HeaderClicked };

// One row of a window's event table.
template <class T>
struct Event {
  int id;
  On on;
  std::variant<void (T::*)(), void (T::*)(int)> handler;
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

  QWidget* host() const { return host_; }
  const WindowTemplate& tmpl() const { return tmpl_; }
  QWidget* Control(int id) const;
  template <class W>
  W* Get(int id) const { return qobject_cast<W*>(Control(id)); }

  // Texts of edits, combos and captions, as cp1251 bytes.
  std::string Text(int id) const;
  void SetText(int id, std::string_view cp1251);
  // Texts as shown (captions written in the sources).
  QString Caption(int id) const;
  void SetCaption(int id, const QString& text);

  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  void Show(int id, bool visible);
  bool IsShown(int id) const;
  void Enable(int id, bool enabled);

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

 private:
  void ConnectOne(int id, On on, std::function<void(int)> fn);
  QWidget* Create(const ControlSpec& s);

  QWidget* host_;
  const WindowTemplate& tmpl_;
  std::map<int, QWidget*> byId_;
  std::vector<ControlAnchor> anchors_;
  bool laidOut_ = false;
};

template <class T>
void WindowFrame::Connect(T* self, std::span<const Event<T>> events) {
  for (const auto& e : events) {
    std::visit(
        [&](auto fn) {
          ConnectOne(e.id, e.on, [self, fn](int arg) {
            if constexpr (std::is_invocable_v<decltype(fn), T*>) (self->*fn)();
            else (self->*fn)(arg);
          });
        },
        e.handler);
  }
}

// Applies one anchor entry to the control of the parent that has its id.
void ApplyAnchor(const ControlAnchor& a, QWidget* parent, const WinRect& newParent);

// Edits refuse characters cp1251 cannot hold, saying so where the user types.
void GuardCp1251(QLineEdit* edit);

}  // namespace kovra
