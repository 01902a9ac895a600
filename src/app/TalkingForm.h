#pragma once
// The base of the organizer's small dialogs (password, search, archive list):
// right to left, the caption of a button said when it gets the focus, and
// FormActivate run each time the dialog is shown.

#include <QDialog>
#include <functional>

class QBoxLayout;
class QPushButton;

class TTalkingForm : public QDialog {
    Q_OBJECT
public:
    using Speaker = std::function<void(const QString&)>;

protected:
    TTalkingForm(const QString& name, const QString& caption, Speaker sayButton, QWidget* parent);

    // "تاييد" and "انصراف" in a row at the end of layout; Cancel (and
    // Escape) rejects the dialog, OK is the default button.
    void AddButtons(QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

    virtual void FormActivate() = 0;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Speaker sayButton_;
};
