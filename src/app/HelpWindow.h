#pragma once
// The program's help page in a window of its own, for desktops that have no
// handler for web pages: the page is shown and its text is read aloud.

#include <QDialog>
#include <string>

class QTextBrowser;

class THelpWindow : public QDialog {
public:
    explicit THelpWindow(QWidget* parent);
    // Loads the page at path (an HTML file); false when it cannot be read.
    bool Load(const std::string& path);
    // The page's text, as it is read aloud.
    QString Text() const;

private:
    QTextBrowser* browser_;
};
