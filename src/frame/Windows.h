#pragma once
// Base classes of the program's windows, each built from its template table:
// a dialog (modal, or resizable with anchors), a page of the main window,
// and a modeless window.
#include <QDialog>
#include <QResizeEvent>

#include "frame/UnsavedWork.h"
#include "frame/WindowFrame.h"

namespace kovra {

// Anchors apply once the window captured them (ui.CaptureAnchors()); a
// dialog that never captures keeps its controls where the template put them.
class Dialog : public QDialog {
 public:
  // Below its template's size a dialog would hide or cut its controls.
  Dialog(QWidget* parent, const WindowTemplate& t) : QDialog(parent), ui(this, t) { setMinimumSize(ui.TemplateSize()); }
  WindowFrame ui;

  // Esc, "Cancel" and the close box end here. A dialog that holds unsaved
  // work asks first: Yes saves (its save closes it), No drops the changes,
  // Cancel stays.
  void reject() override {
    if (auto* work = dynamic_cast<UnsavedWork*>(this)) {
      const Settled s = SettleUnsavedWork(this, *work);
      if (s == Settled::kStay || s == Settled::kSaved) return;
    }
    QDialog::reject();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    ui.ApplyAnchors(width(), height());
    OnSize();
  }
  // After the anchors moved the controls.
  virtual void OnSize() {}
};

// A child page of the main window. Its anchors are captured at once, against
// its template size, and applied on every size change.
class Page : public QWidget {
 public:
  Page(QWidget* parent, const WindowTemplate& t) : QWidget(parent), ui(this, t) {
    ui.CaptureAnchors();
  }
  WindowFrame ui;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    ui.ApplyAnchors(width(), height());
    OnSize();
  }
  virtual void OnSize() {}
};

// A window shown without blocking its opener. The opener owns it, so it
// closes with the opener; closing it destroys it. Several may be open. It
// stays above its opener's window: X11 window managers keep only windows of
// a dialog's type above the window they are transient for.
class ModelessWindow : public Dialog {
 public:
  ModelessWindow(QWidget* owner, const WindowTemplate& t) : Dialog(owner, t) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
  }
  void Open() {
    if (openingCancelled_) {
      deleteLater();
      return;
    }
    show();
    raise();
  }

 protected:
  // The user cancelled a read the window needs: Open() shows nothing, and
  // the window goes.
  void CancelOpening() { openingCancelled_ = true; }

 private:
  bool openingCancelled_ = false;
};

}  // namespace kovra
