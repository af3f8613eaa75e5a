/*
 * Shows a local HTML help page in its own window, following links to other local .htm or .html
 * pages itself and handing any other address to the desktop. OpenHelpPage tries the desktop's
 * handler first and only then makes this window, once, under the owner.
 */
#include "HelpForm.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpForm::THelpForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Strativo Help"));
    resize(640, 560);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("Browser"));
    // The browser follows no link itself: LinkClicked decides where each one goes.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpForm::LinkClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

bool THelpForm::ShowPage(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile() || !file.isReadable())
        return false;
    m_browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    const QString title = m_browser->documentTitle();
    // An untitled page keeps the program's caption.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Strativo Help") : title);
    show();
    raise();
    activateWindow();
    return true;
}

void THelpForm::LinkClicked(const QUrl &url)
{
    // A relative link resolves against the page shown, so "b.htm" from Help/index.htm becomes
    // Help/b.htm.
    const QUrl target = m_browser->source().resolved(url);
    const QString path = target.isLocalFile() ? target.toLocalFile() : QString();
    if (path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
        m_browser->setSource(target);
        return;
    }
    if (!QDesktopServices::openUrl(target))
        QMessageBox::information(this, QStringLiteral("Strativo"),
                                 QStringLiteral("Cannot open %1.").arg(target.toString()));
}

void OpenHelpPage(const QString &fileName, QWidget *owner, THelpForm *&viewer)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return;
    // Made once and kept in the caller's pointer, so later calls reuse the same window.
    if (!viewer)
        viewer = new THelpForm(owner);
    if (!viewer->ShowPage(fileName))
        QMessageBox::information(owner, QStringLiteral("Strativo"),
                                 QStringLiteral("Cannot open the help file %1.").arg(fileName));
}
