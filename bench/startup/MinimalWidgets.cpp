// The yardstick for Strativo's start-up: the least a Qt Widgets program with text on screen
// does, a window with one push button.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(373, 240);
    auto *button = new QPushButton(QStringLiteral("Exit"), &window);
    button->setGeometry(280, 192, 75, 25);
    QObject::connect(button, &QPushButton::clicked, &window, &QWidget::close);
    window.show();
    return app.exec();
}
