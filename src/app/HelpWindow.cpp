/*
 * Shows an HTML help page in a right-to-left dialog: Load reads the file as UTF-8 into the
 * browser, and Text returns the page's plain text so it can be read aloud.
 */
#include "HelpWindow.h"

#include "Texts.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
constexpr QSize kHelpSize(700, 560);
} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(Texts::HelpCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    browser_->setOpenExternalLinks(false);
    resize(kHelpSize);
}

bool THelpWindow::Load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The search path is set before the HTML so that relative images and links resolve against the
    // page's own folder.
    browser_->setSearchPaths({QFileInfo(file).absolutePath()});
    browser_->setHtml(QString::fromUtf8(file.readAll()));
    return true;
}

QString THelpWindow::Text() const {
    return browser_->toPlainText();
}
