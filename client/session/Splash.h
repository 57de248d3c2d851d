#pragma once
// The splash window shown while the main window is created: the program's icon and its name.
#include <QWidget>

class TSplashWindow : public QWidget {
public:
    TSplashWindow();
};
