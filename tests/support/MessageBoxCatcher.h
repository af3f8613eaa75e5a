#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Waits for the next modal message box, notes its title, text and icon, and closes it, so that
// code that shows one can run inside a test. Gives up after two seconds, or when it goes out of
// scope.
class MessageBoxCatcher
{
public:
    MessageBoxCatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (++m_ticks > 200) {
                m_timer.stop();
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_shown = true;
            m_title = box->windowTitle();
            m_text = box->text();
            m_icon = box->icon();
            box->done(QMessageBox::Ok);
            m_timer.stop();
        });
        m_timer.start();
    }

    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QMessageBox::Icon icon() const { return m_icon; }

private:
    QTimer m_timer;
    int m_ticks = 0;
    bool m_shown = false;
    QString m_title;
    QString m_text;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
};
