/*
 * A fixed-size, frameless splash widget that stays on top, centred on the primary screen when
 * there is one, and draws itself entirely in paintEvent.
 */
#include "Logo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr QSize kLogoSize(420, 220);
constexpr int kTitlePixels = 48;
} // namespace

TfLogo::TfLogo()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fLogo"));
    setFixedSize(kLogoSize);
    // With no primary screen, the widget keeps the position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// One picture: the program's name on a dark ground with a light frame.
void TfLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 40, 70));
    painter.setPen(QPen(QColor(240, 200, 80), 6));
    // The 6-pixel pen is centred on its path, so insetting by 3 keeps the whole frame inside the
    // 420 by 220 widget.
    painter.drawRect(rect().adjusted(3, 3, -3, -3));
    QFont font = painter.font();
    font.setPixelSize(kTitlePixels);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sevra 5"));
}
