// Widget tests run real widgets on Qt's offscreen platform, set up as the
// program sets itself up, with the seams answering in advance.
#include <gtest/gtest.h>

#include <QApplication>

#include "frame/Seams.h"
#include "app/UiSetup.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kovra::SetupApplication(app);
  kovra::seams::SetTestMode(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
