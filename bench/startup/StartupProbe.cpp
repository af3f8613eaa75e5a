// Loaded with LD_PRELOAD into any Qt program: once the program's first window has been exposed
// and painted, the process ends at once, so that its run time is its start-up to the first
// frame on screen. It changes nothing else.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace {

class FirstFrameWatcher : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                m_seen = true;
                // The exposure paints the window before the loop turns again; end after that,
                // without the program's own shutdown, which is not start-up.
                QTimer::singleShot(0, [] { std::_Exit(0); });
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installWatcher()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatcher);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)
