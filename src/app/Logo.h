#pragma once
// The splash form shown while the main window is being created.

#include <QWidget>

class TfLogo : public QWidget {
public:
    TfLogo();

protected:
    void paintEvent(QPaintEvent* event) override;
};
