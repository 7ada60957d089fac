#pragma once
// The main window's tab strip: tabs on top, pages shown in the area below,
// which the main window computes with DisplayArea.
#include <QTabBar>
#include <QWidget>

namespace kovra {

class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent);
  QTabBar* bar() const { return bar_; }
  // The area below the tabs, in the parent's coordinates.
  QRect DisplayArea() const;

 signals:
  void selected(int index);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QTabBar* bar_;
};

}  // namespace kovra
