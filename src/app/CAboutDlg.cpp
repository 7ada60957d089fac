/*
 * Builds the About box from a control table: the template gives the base dialog its controls,
 * MakeIcon supplies the picture, and the event table ties OK to closing.
 */
#include "app/CAboutDlg.h"

#include <QLabel>

#include "app/UiSetup.h"

namespace kovra {
namespace {

QWidget* MakeIcon(QWidget* parent, const ControlSpec&) {
  auto* l = new QLabel(parent);
  l->setPixmap(AppIcon().pixmap(32, 32));
  return l;
}

const ControlSpec kControls[] = {
    {-1, Kind::Custom, "", {11, 14, 21, 20}, kNoAnchor, kNone, &MakeIcon},
    {-1, Kind::Label, "Kovra, Version 1.0", {40, 14, 119, 8}},
    {1, Kind::DefButton, "OK", {113, 41, 50, 14}},
};
const WindowTemplate kTemplate{100, "About Kovra", 170, 62, kControls};
const Event<CAboutDlg> kEvents[] = {{1, On::Clicked, &CAboutDlg::OnOK}};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(parent, kTemplate) {
  ui.Connect<CAboutDlg>(this, kEvents);
  // Pins the size the window has once the base is built, so it cannot be resized.
  setFixedSize(size());
}

}  // namespace kovra
