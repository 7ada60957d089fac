#include "app/TabStrip.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

namespace kovra {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  // As a tab control does: a click on a tab takes the focus, and the arrow
  // keys then step from tab to tab.
  bar_->setFocusPolicy(Qt::StrongFocus);
  connect(bar_, &QTabBar::currentChanged, this, &TabStrip::selected);
}

QRect TabStrip::DisplayArea() const {
  const int top = bar_->count() ? bar_->sizeHint().height() : 0;
  QRect r(0, top, width(), height() - top);
  return r.adjusted(3, 3, -3, -3).translated(pos());
}

void TabStrip::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  const int top = bar_->count() ? bar_->sizeHint().height() - 1 : 0;
  opt.rect = QRect(0, top, width(), height() - top);
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}

}  // namespace kovra
