#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Runs `action` on the next modal window of type W once it is shown and active; a window the
// action leaves open is closed with `reject`, and the test fails. The timer belongs to the
// driver, so it never fires after the test.
template<class W>
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(W &)> action)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            W *window = nullptr;
            for (int i = 0; i < 500 && !window; ++i) {
                window = qobject_cast<W *>(QApplication::activeModalWidget());
                if (!window)
                    QTest::qWait(10);
            }
            if (!window) {
                ADD_FAILURE() << "no modal window opened";
                return;
            }
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window)) {
                ADD_FAILURE() << "the modal window did not become active";
                window->reject();
                return;
            }
            ran = true;
            action(*window);
            if (window->isVisible()) {
                ADD_FAILURE() << "the modal window is still open";
                window->reject();
            }
        });
        m_timer.start(0);
    }

    bool ran = false;

private:
    QTimer m_timer;
};

// Answers the next message box with `button`, noting its text.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button)
        : m_driver([this, button](QMessageBox &box) {
              text = box.text();
              icon = box.icon();
              buttons = box.standardButtons();
              box.button(button) ? box.button(button)->click() : box.reject();
          })
    {}

    bool shown() const { return m_driver.ran; }

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    ModalDriver<QMessageBox> m_driver;
};
