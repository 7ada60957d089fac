#pragma once
// Base classes of the program's windows: a modal dialog and a page, each
// built from its template table.
#include <QDialog>
#include <QResizeEvent>

#include "app/WindowFrame.h"

namespace kovra {

class Dialog : public QDialog {
 public:
  Dialog(QWidget* parent, const WindowTemplate& t) : QDialog(parent), ui(this, t) {}
  WindowFrame ui;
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

}  // namespace kovra
